#include "ui/kit/TooltipAnchor.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QEvent>
#include <QQuickWindow>

#include "ui/kit/TooltipPresenter.h"

namespace marovelle {

TooltipAnchor::TooltipAnchor(QObject* attachee) : QObject(attachee), m_view(qobject_cast<QQuickItem*>(attachee)) {
    if (!m_view)
        return;
    // Hover reaches the item also through its children; an event filter leaves the
    // item's own handling of every event as it is.
    m_view->setAcceptHoverEvents(true);
    m_view->installEventFilter(this);
    connect(m_view, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (!window && m_controller)
            presenter()->hide(m_view);
    });
}

TooltipAnchor::~TooltipAnchor() {
    if (m_view && m_controller)
        presenter()->hide(m_view);
}

TooltipPresenter* TooltipAnchor::presenter() {
    if (!m_controller && m_view) {
        if (QQmlContext* context = qmlContext(m_view)) {
            QObject* object = context->contextProperty(QStringLiteral("tooltipController")).value<QObject*>();
            if (dynamic_cast<TooltipPresenter*>(object))
                m_controller = object;
        }
    }
    return m_controller ? dynamic_cast<TooltipPresenter*>(m_controller.data()) : nullptr;
}

void TooltipAnchor::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    // Screen readers hear the help text as the item's hint.
    if (m_view) {
        QQmlProperty hint(m_view, QStringLiteral("Accessible.description"), qmlContext(m_view));
        if (hint.isValid())
            hint.write(m_text);
    }
    emit textChanged();
}

void TooltipAnchor::setShortcut(const QString& shortcut) {
    if (m_shortcut == shortcut)
        return;
    m_shortcut = shortcut;
    emit shortcutChanged();
}

void TooltipAnchor::entered() {
    TooltipPresenter* bubbles = presenter();
    if (!m_view || !bubbles)
        return;
    bubbles->show(m_text, m_shortcut.isEmpty() ? std::nullopt : std::optional<QString>(m_shortcut), m_view);
}

bool TooltipAnchor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::HoverEnter)
        entered();
    return false;
}

}  // namespace marovelle
