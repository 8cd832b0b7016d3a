#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace marovelle {

// What the tooltip bubble shows; the controller sets it, the bubble observes it.
class TooltipControllerModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TooltipModel)
    QML_UNCREATABLE("The tooltip controller owns its model.")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString shortcut READ shortcutText NOTIFY shortcutChanged)
    // One key cap per entry; empty without a shortcut.
    Q_PROPERTY(QStringList keys READ keys NOTIFY shortcutChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool above READ above NOTIFY aboveChanged)

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    std::optional<QString> shortcut() const { return m_shortcut; }
    QString shortcutText() const { return m_shortcut.value_or(QString()); }
    QStringList keys() const;
    bool visible() const { return m_visible; }
    bool above() const { return m_above; }

    void setText(const QString& text);
    void setShortcut(const std::optional<QString>& shortcut);
    void setVisible(bool visible);
    void setAbove(bool above);

    // The key caps of a shortcut text: leading modifier symbols (⌘ ⇧ ⌥ ⌃) one by one,
    // everything from the first other character on as one key.
    static QStringList shortcutKeys(const QString& shortcut);

signals:
    void textChanged();
    void shortcutChanged();
    void visibleChanged();
    void aboveChanged();

private:
    QString m_text;
    std::optional<QString> m_shortcut;
    bool m_visible = false;
    bool m_above = false;
};

}  // namespace marovelle
