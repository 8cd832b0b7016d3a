#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "audio/midi/CrowdLights.h"

namespace marovelle {

// Feeds the crowd lights from a hosted live room's crowd pulses. The live room service sits
// above this layer: the application forwards its pulses to `energy`, `peak` and `drop` once
// the first mask is asked for (`subscribe`). Main thread.
class CrowdControllerSignal : public QObject {
    Q_OBJECT
public:
    // `now` is the clock the masks are asked on (seconds).
    explicit CrowdControllerSignal(std::function<double()> now, QObject* parent = nullptr);

    const CrowdLights& lights() const { return m_lights; }
    // Subscribes on the first call, then answers for `now`.
    std::optional<std::uint8_t> mask(double now);

    void energy(double value) { m_lights.applyEnergy(value, m_now()); }
    void peak() { m_lights.applyPeak(m_now()); }
    void drop() { m_lights.applyDrop(m_now()); }

signals:
    // The first mask was asked for: the pulses are wanted from now on.
    void subscribe();

private:
    std::function<double()> m_now;
    CrowdLights m_lights;
    bool m_subscribed = false;
};

}  // namespace marovelle
