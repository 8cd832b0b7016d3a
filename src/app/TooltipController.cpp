#include "app/TooltipController.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

#include "app/InterfaceEvents.h"

namespace marovelle {

TooltipController::TooltipController(Clock& clock, InterfaceEvents* events, std::function<QPointF()> pointer,
                                     QObject* parent)
    : QObject(parent), m_events(events), m_clock(clock), m_pointer(std::move(pointer)) {
    if (!m_pointer)
        m_pointer = [] { return QPointF(QCursor::pos()); };
}

TooltipController::~TooltipController() {
    cancel(m_showWork);
    cancel(m_hideWork);
    stopWatcher();
    if (m_monitoring && qApp)
        qApp->removeEventFilter(this);
    delete m_panel;
}

TooltipController::State TooltipController::state() const {
    if (m_showWork)
        return State::pending;
    if (m_model.visible())
        return State::shown;
    if (m_hideWork)
        return State::fading;
    return State::idle;
}

void TooltipController::cancel(Clock::Handle& handle) {
    if (handle)
        m_clock.cancel(handle);
    handle = 0;
}

void TooltipController::show(const QString& text, const std::optional<QString>& shortcut, QQuickItem* anchor) {
    if (text.isEmpty() || !anchor)
        return;
    cancel(m_hideWork);
    cancel(m_showWork);
    m_owner = anchor;
    // A running watcher stays: it still guards the bubble of the previous anchor.
    const qint64 now = m_clock.now();
    const bool recentlyHidden = m_lastHidden && now - *m_lastHidden < recentHideMs;
    const int delay = recentlyHidden || m_model.visible() ? shortDelayMs : restDelayMs;
    QPointer<QQuickItem> target(anchor);
    m_showWork = m_clock.after(delay, [this, target, text, shortcut] {
        m_showWork = 0;
        if (!target || m_owner != target || !target->window() || !isMouseInside(target))
            return;
        present(text, shortcut, target);
        startWatcher(target);
    });
}

void TooltipController::hide(QQuickItem* anchor) {
    if (anchor && (!m_owner || m_owner != anchor))
        return;
    stopWatcher();
    cancel(m_showWork);
    if (!m_model.visible())
        return;
    m_model.setVisible(false);
    m_lastHidden = m_clock.now();
    cancel(m_hideWork);
    m_hideWork = m_clock.after(orderOutMs, [this] {
        m_hideWork = 0;
        if (!m_model.visible() && m_panel)
            m_panel->hide();
    });
}

bool TooltipController::isMouseInside(QQuickItem* view) const {
    if (!view)
        return false;
    QQuickWindow* window = view->window();
    if (!window)
        return false;
    const QRectF scene = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    const QRectF screen = scene.translated(window->mapToGlobal(QPoint(0, 0)))
                              .adjusted(-pointerSlack, -pointerSlack, pointerSlack, pointerSlack);
    return window->isVisible() && screen.contains(m_pointer());
}

TooltipController::Placement TooltipController::place(const QRectF& a, const QSizeF& size, const QRectF& v) {
    const qreal w = size.width();
    const qreal h = size.height();
    Placement p;
    qreal x = a.center().x() - w / 2;
    // 6 points of gap, less the bubble's own 4 points of shadow room.
    qreal y = a.bottom() + 6 - 4;
    if (y + h > v.bottom() - 4) {
        y = a.top() - 6 + 4 - h;
        p.above = true;
    }
    // The left edge wins when the bubble is wider than the screen.
    x = std::min(x, v.right() - w - 4);
    x = std::max(x, v.left() + 4);
    p.frame = QRectF(x, y, w, h);
    return p;
}

void TooltipController::present(const QString& text, const std::optional<QString>& shortcut, QQuickItem* anchor) {
    QQuickWindow* window = anchor->window();
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    ensurePanel(anchor);
    m_model.setText(text);
    m_model.setShortcut(shortcut);

    const QRectF a = anchor->mapRectToScene(QRectF(0, 0, anchor->width(), anchor->height()))
                         .translated(window->mapToGlobal(QPoint(0, 0)));
    QSizeF size = fallbackSize;
    if (m_panel) {
        const QSizeF fitting(m_panel->property("fittingWidth").toReal(), m_panel->property("fittingHeight").toReal());
        if (fitting.width() > 0 && fitting.height() > 0)
            size = fitting;
    }
    const Placement p = place(a, size, screen->availableGeometry());
    m_model.setAbove(p.above);
    m_frame = p.frame;
    if (m_panel) {
        m_panel->setGeometry(p.frame.toAlignedRect());
        if (!m_panel->isVisible())
            m_panel->show();
    }
    m_model.setVisible(true);
}

void TooltipController::startWatcher(QQuickItem* anchor) {
    stopWatcher();
    QPointer<QQuickItem> target(anchor);
    m_watcher = m_clock.every(watcherIntervalMs, [this, target] {
        if (!target || !isMouseInside(target))
            hide();
    });
}

void TooltipController::stopWatcher() {
    cancel(m_watcher);
}

void TooltipController::ensurePanel(QQuickItem* anchor) {
    if (!m_monitoring && qApp) {
        // Whatever the user does next hides the bubble; the event itself goes on.
        m_monitoring = true;
        qApp->installEventFilter(this);
        if (auto* gui = qobject_cast<QGuiApplication*>(qApp)) {
            connect(gui, &QGuiApplication::focusWindowChanged, this, [this] { hide(); });
            connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s != Qt::ApplicationActive)
                    hide();
            });
        }
        if (m_events) {
            connect(m_events, &InterfaceEvents::menuOpening, this, [this] { hide(); });
            connect(m_events, &InterfaceEvents::sheetBeginning, this, [this] { hide(); });
        }
    }
    if (m_panel)
        return;
    QQmlEngine* engine = qmlEngine(anchor);
    if (!engine)
        return;  // an anchor outside QML: placed without a bubble of its own size
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/TooltipPanel.qml")));
    if (!component.isReady()) {
        qWarning("Tooltip panel: %s", qPrintable(component.errorString()));
        return;
    }
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&m_model))}});
    m_panel = qobject_cast<QQuickWindow*>(made);
    if (!m_panel) {
        qWarning("Tooltip panel: %s", qPrintable(component.errorString()));
        delete made;
        return;
    }
    QQmlEngine::setObjectOwnership(m_panel, QQmlEngine::CppOwnership);
    // The engine that built it may go away before this process-wide controller does.
    connect(engine, &QObject::destroyed, this, [this] { delete m_panel; });
}

bool TooltipController::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            hide();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::Wheel:
        hide();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace marovelle
