#include "ui/kit/chrome/WindowChrome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

// Frames include the window manager's border; the window is sized by what lies inside it.
void setFrame(QWindow* window, const QRect& frame) {
    const QMargins margins = window->frameMargins();
    window->setFramePosition(frame.topLeft());
    window->resize(frame.size().shrunkBy(margins));
}

}  // namespace

bool WindowChrome::offerTopInset(double inset) {
    if (m_resizing || !std::isfinite(inset) || inset <= 0 || std::abs(inset - m_topInset) <= 0.5)
        return false;
    m_topInset = inset;
    emit topInsetChanged();
    return true;
}

std::optional<QRect> WindowChrome::enlargedFrame(const QRect& frame, const QRect& visible) {
    const int w = std::min(std::max(frame.width(), minimumWidth), visible.width());
    const int h = std::min(std::max(frame.height(), minimumHeight), visible.height());
    if (frame.width() >= w && frame.height() >= h)
        return std::nullopt;
    // Centred on the old centre: half pixels count.
    const double midX = frame.x() + frame.width() / 2.0;
    const int x = std::max(visible.left(), std::min(int(std::lround(midX - w / 2.0)), visible.right() + 1 - w));
    const int y = std::max(visible.top(), std::min(frame.top(), visible.bottom() + 1 - h));
    return QRect(x, y, w, h);
}

std::optional<QRect> WindowChrome::clampedFrame(const QRect& frame, const QRect& visible) {
    if (visible.width() <= 0)
        return std::nullopt;
    const int w = std::min(frame.width(), visible.width());
    const int h = std::min(frame.height(), visible.height());
    const int x = std::min(visible.right() + 1 - w, std::max(frame.left(), visible.left()));
    const int y = std::min(visible.bottom() + 1 - h, std::max(frame.top(), visible.top()));
    if (std::abs(x - frame.x()) <= 1 && std::abs(y - frame.y()) <= 1 && std::abs(w - frame.width()) <= 1 &&
        std::abs(h - frame.height()) <= 1)
        return std::nullopt;
    return QRect(x, y, w, h);
}

QScreen* WindowChrome::screenShowing(const QRect& frame, const QList<QScreen*>& screens) {
    QScreen* best = nullptr;
    qint64 bestArea = -1;
    for (QScreen* screen : screens) {
        const QRect overlap = frame.intersected(screen->geometry());
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

bool WindowChrome::isConfigured(QWindow* window) const {
    return std::ranges::any_of(m_configured, [window](const QPointer<QWindow>& w) { return w == window; });
}

void WindowChrome::configureOnce(QWindow* window, QSettings& defaults) {
    if (!window || isConfigured(window))
        return;
    m_configured.removeAll(nullptr);
    m_configured.append(window);
    // The one-time enlargement, once per user: a window too small for the sidebar grows.
    if (!defaults.value(QLatin1String(enlargedKey)).toBool()) {
        if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
            defaults.setValue(QLatin1String(enlargedKey), true);
            if (const auto frame = enlargedFrame(window->frameGeometry(), screen->availableGeometry()))
                setFrame(window, *frame);
        }
    }
    if (!m_watchingScreens) {
        m_watchingScreens = true;
        QPointer<QWindow> first(window);
        const auto refit = [this, first] {
            QTimer::singleShot(0, this, [this, first] {
                if (first)
                    clampToScreen(first);
            });
        };
        connect(qGuiApp, &QGuiApplication::screenAdded, this, refit);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, refit);
        for (QScreen* screen : QGuiApplication::screens())
            connect(screen, &QScreen::availableGeometryChanged, this, refit);
    }
    clampToScreen(window);
}

void WindowChrome::clampToScreen(QWindow* window) {
    if (!window || m_resizing || window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect frame = window->frameGeometry();
    QScreen* screen = window->screen();
    if (!screen)
        screen = screenShowing(frame, QGuiApplication::screens());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (const auto fitted = clampedFrame(frame, screen->availableGeometry()))
        setFrame(window, *fitted);
}

}  // namespace marovelle
