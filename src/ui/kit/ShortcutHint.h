#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace marovelle {

// A help text split into its label and the keyboard shortcut it names at its end in
// parentheses ("Einstellungen (⌘,)"), for the tooltip that shows them apart.
class ShortcutHint {
    Q_GADGET
    QML_VALUE_TYPE(shortcutHint)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString shortcut READ shortcutText CONSTANT)

public:
    QString label;
    std::optional<QString> shortcut;

    QString shortcutText() const { return shortcut.value_or(QString()); }
    bool operator==(const ShortcutHint&) const = default;
};

// Texts without a recognisable shortcut come back whole, without one.
ShortcutHint splitShortcutHint(const QString& help);

// QML's way to the rule.
class ShortcutHints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE marovelle::ShortcutHint split(const QString& help) const { return splitShortcutHint(help); }
};

}  // namespace marovelle
