#include "audio/midi/CrowdControllerSignal.h"

namespace marovelle {

CrowdControllerSignal::CrowdControllerSignal(std::function<double()> now, QObject* parent)
    : QObject(parent), m_now(std::move(now)) {}

std::optional<std::uint8_t> CrowdControllerSignal::mask(double now) {
    if (!m_subscribed) {
        m_subscribed = true;
        emit subscribe();
    }
    return m_lights.mask(now);
}

}  // namespace marovelle
