#include "ui/kit/chrome/WindowCloseGuard.h"

#include <QEvent>
#include <QQuickWindow>

namespace marovelle {

WindowCloseGuard::WindowCloseGuard(QQuickItem* parent) : QQuickItem(parent) {
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
}

WindowCloseGuard::~WindowCloseGuard() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowCloseGuard::setShouldCloseFunction(const QJSValue& function) {
    m_function = function;
    emit shouldCloseChanged();
    install(window());
}

bool WindowCloseGuard::decide() {
    if (shouldClose)
        return shouldClose();
    if (m_function.isCallable()) {
        const QJSValue answer = m_function.call();
        return answer.isError() || answer.isUndefined() || answer.toBool();
    }
    return true;
}

void WindowCloseGuard::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        install(data.window);
}

void WindowCloseGuard::install(QQuickWindow* window) {
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // A filter sees the close before the window's own handlers; installed once per window.
    if (window)
        window->installEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close && !decide()) {
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace marovelle
