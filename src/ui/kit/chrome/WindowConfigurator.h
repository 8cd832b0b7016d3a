#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "platform/work/Clock.h"

class QPropertyAnimation;

namespace marovelle {

class WindowChrome;

// Placed once in a window's content: configures the window the first time it arrives there
// (see WindowChrome) and veils the window's own band of controls (`chrome`, the menu bar)
// while `veilChrome` is set: at once when it arrives veiled, otherwise fading out over
// 0.45 s, and in again 0.3 s after the veil is lifted.
class WindowConfigurator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool veilChrome READ veilChrome WRITE setVeilChrome NOTIFY veilChromeChanged)
    Q_PROPERTY(QQuickItem* chrome READ chrome WRITE setChrome NOTIFY chromeChanged)

public:
    static constexpr int fadeMs = 450;
    static constexpr int unveilDelayMs = 300;

    explicit WindowConfigurator(QQuickItem* parent = nullptr);
    ~WindowConfigurator() override;

    bool veilChrome() const { return m_veil; }
    void setVeilChrome(bool veil);
    QQuickItem* chrome() const { return m_chrome; }
    void setChrome(QQuickItem* chrome);

    // The opacity the band is heading for.
    double targetOpacity() const { return m_veil ? 0 : 1; }

signals:
    void veilChromeChanged();
    void chromeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void applyVeil(bool animated);

    QPointer<QQuickItem> m_chrome;
    bool m_veil = false;
    Clock* m_clock = nullptr;
    WindowChrome* m_windowChrome = nullptr;
    Clock::Handle m_pending = 0;
    QPropertyAnimation* m_fade = nullptr;
};

}  // namespace marovelle
