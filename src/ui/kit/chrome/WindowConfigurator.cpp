#include "ui/kit/chrome/WindowConfigurator.h"

#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QSettings>

#include "ui/kit/KitServices.h"
#include "ui/kit/chrome/WindowChrome.h"

namespace marovelle {

WindowConfigurator::WindowConfigurator(QQuickItem* parent) : QQuickItem(parent) {}

WindowConfigurator::~WindowConfigurator() {
    if (m_clock && m_pending)
        m_clock->cancel(m_pending);
}

void WindowConfigurator::setChrome(QQuickItem* chrome) {
    if (chrome == m_chrome)
        return;
    m_chrome = chrome;
    emit chromeChanged();
    applyVeil(false);
}

void WindowConfigurator::setVeilChrome(bool veil) {
    if (veil == m_veil)
        return;
    m_veil = veil;
    emit veilChromeChanged();
    applyVeil(window() != nullptr);
}

void WindowConfigurator::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange || !data.window)
        return;
    if (KitServices* services = KitServices::of(this)) {
        m_clock = &services->clock();
        m_windowChrome = &services->windowChrome();
        // Configured once it is on screen: the platform places a window as it shows it.
        QPointer<QQuickWindow> window(data.window);
        const auto configure = [this, window] {
            if (!window || !window->isVisible() || !m_windowChrome)
                return;
            QSettings defaults;
            m_windowChrome->configureOnce(window, defaults);
        };
        if (data.window->isVisible())
            configure();
        else
            connect(data.window, &QWindow::visibleChanged, this, configure, Qt::SingleShotConnection);
    }
    applyVeil(false);
}

void WindowConfigurator::applyVeil(bool animated) {
    if (!m_chrome)
        return;
    const double target = targetOpacity();
    if (m_clock && m_pending) {
        m_clock->cancel(m_pending);
        m_pending = 0;
    }
    if (m_fade)
        m_fade->stop();
    if (m_chrome->opacity() == target)
        return;
    if (!animated || !m_clock) {
        m_chrome->setOpacity(target);
        return;
    }
    if (!m_fade) {
        m_fade = new QPropertyAnimation(this);
        m_fade->setPropertyName("opacity");
        m_fade->setDuration(fadeMs);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
    }
    QPointer<QQuickItem> band = m_chrome;
    const auto fade = [this, band, target] {
        m_pending = 0;
        if (!band)
            return;
        m_fade->setTargetObject(band);
        m_fade->setStartValue(band->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    };
    if (target < 1)
        fade();
    else
        m_pending = m_clock->after(unveilDelayMs, fade);
}

}  // namespace marovelle
