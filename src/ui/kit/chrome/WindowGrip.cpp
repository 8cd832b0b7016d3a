#include "ui/kit/chrome/WindowGrip.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include "audio/engine/Feedback.h"
#include "text/TextLookup.h"

namespace marovelle {

WindowGrip::WindowGrip(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::LeftButton); }

QList<QQuickItem*> WindowGrip::occupied() const {
    QList<QQuickItem*> items;
    for (const auto& item : m_occupied)
        if (item)
            items << item;
    return items;
}

void WindowGrip::setOccupied(const QList<QQuickItem*>& items) {
    m_occupied.clear();
    for (QQuickItem* item : items)
        m_occupied << item;
    emit occupiedChanged();
}

QString WindowGrip::toolTip() const {
    return localizedText(QStringLiteral("Doppelklick: Vollbild an oder aus · Ziehen verschiebt das Fenster"));
}

bool WindowGrip::contains(const QPointF& point) const {
    if (!QQuickItem::contains(point))
        return false;
    for (const auto& item : m_occupied)
        if (item && item->isVisible() && item->mapRectToItem(this, item->boundingRect()).contains(point))
            return false;
    return true;
}

void WindowGrip::toggleFullScreen(QWindow* window) {
    if (!window)
        return;
    if (window->windowStates() & Qt::WindowFullScreen)
        window->showNormal();
    else
        window->showFullScreen();
}

void WindowGrip::mousePressEvent(QMouseEvent* event) {
    QQuickWindow* w = window();
    // In full screen a single click does nothing.
    if (w && !(w->windowStates() & Qt::WindowFullScreen))
        w->startSystemMove();
    event->accept();
}

void WindowGrip::mouseDoubleClickEvent(QMouseEvent* event) {
    QWindow* w = window();
    if (!w)
        w = QGuiApplication::focusWindow();
    if (!w)
        return;
    Feedback::play(Feedback::Kind::press);
    ++m_toggles;
    toggleFullScreen(w);
    event->accept();
}

}  // namespace marovelle
