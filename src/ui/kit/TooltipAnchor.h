#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

class TooltipPresenter;

// A view's tooltip, attached to the item it describes: `TooltipModifier.text` and the
// optional `TooltipModifier.shortcut` ("⌘,"). Entering the item asks the window's
// presenter (the "tooltipController" its QML context holds, the application's one) for
// the bubble; leaving the window or going away hides it. Clicks and drags reach the item
// untouched.
class TooltipAnchor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString shortcut READ shortcut WRITE setShortcut NOTIFY shortcutChanged)

public:
    explicit TooltipAnchor(QObject* attachee);
    ~TooltipAnchor() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString shortcut() const { return m_shortcut; }
    void setShortcut(const QString& shortcut);

    QQuickItem* view() const { return m_view; }

signals:
    void textChanged();
    void shortcutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entered();
    TooltipPresenter* presenter();

    QPointer<QQuickItem> m_view;
    QPointer<QObject> m_controller;  // the presenter, as the object that may go away
    QString m_text;
    QString m_shortcut;
};

// The attaching type QML views name.
class TooltipModifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TooltipModifier is used as an attached property.")
    QML_ATTACHED(TooltipAnchor)

public:
    static TooltipAnchor* qmlAttachedProperties(QObject* object) { return new TooltipAnchor(object); }
};

}  // namespace marovelle
