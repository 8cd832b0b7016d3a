#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/TooltipControllerModel.h"
#include "platform/work/Clock.h"
#include "ui/kit/TooltipPresenter.h"

class QQuickWindow;

namespace marovelle {

class InterfaceEvents;

// The one custom tooltip of the process: at most one bubble at a time, in a floating
// window that never takes focus or the mouse. A request shows after a short rest of
// the pointer on its anchor; leaving the anchor, clicking, typing, scrolling, opening a
// menu or a sheet, or switching away hides it.
class TooltipController : public QObject, public TooltipPresenter {
    Q_OBJECT
public:
    using Model = TooltipControllerModel;
    enum class State { idle, pending, shown, fading };

    // Where the bubble goes for an anchor (screen coordinates, y downwards).
    struct Placement {
        QRectF frame;
        bool above = false;
        bool operator==(const Placement&) const = default;
    };

    static constexpr int shortDelayMs = 20;
    static constexpr int restDelayMs = 180;
    static constexpr int recentHideMs = 600;
    static constexpr int watcherIntervalMs = 80;
    static constexpr int fadeOutMs = 120;
    static constexpr int orderOutMs = 150;
    static constexpr qreal pointerSlack = 2;
    static constexpr QSizeF fallbackSize{120, 34};

    // `events` announces menus and sheets, which hide the bubble. `pointer` gives the
    // pointer's screen position (the desktop's cursor by default).
    TooltipController(Clock& clock, InterfaceEvents* events, std::function<QPointF()> pointer = {},
                      QObject* parent = nullptr);
    ~TooltipController() override;

    // Requests the tooltip for `anchor`; an empty text changes nothing.
    void show(const QString& text, const std::optional<QString>& shortcut, QQuickItem* anchor) override;
    // Hides the tooltip; with an anchor only while that anchor is the owner.
    void hide(QQuickItem* anchor = nullptr) override;

    Model& model() { return m_model; }
    State state() const;
    QQuickItem* owner() const { return m_owner; }
    QQuickWindow* panel() const { return m_panel; }
    // The frame the bubble was last placed at.
    QRectF frame() const { return m_frame; }

    bool isMouseInside(QQuickItem* view) const;
    static Placement place(const QRectF& anchor, const QSizeF& size, const QRectF& visibleFrame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(const QString& text, const std::optional<QString>& shortcut, QQuickItem* anchor);
    void startWatcher(QQuickItem* anchor);
    void stopWatcher();
    void ensurePanel(QQuickItem* anchor);
    void cancel(Clock::Handle& handle);

    QPointer<InterfaceEvents> m_events;
    Clock& m_clock;
    std::function<QPointF()> m_pointer;
    Model m_model;
    QPointer<QQuickWindow> m_panel;
    QPointer<QQuickItem> m_owner;
    Clock::Handle m_showWork = 0;
    Clock::Handle m_hideWork = 0;
    Clock::Handle m_watcher = 0;
    std::optional<qint64> m_lastHidden;  // none: the distant past
    bool m_monitoring = false;
    QRectF m_frame;
};

}  // namespace marovelle
