#include "audio/deck/DeckControls.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

std::optional<DeckControls::Key> DeckControls::key(B2BParameter parameter) {
    const int code = static_cast<int>(parameter.operator B2BParameter::Value());
    if (code < 0 || code > static_cast<int>(Key::fxDepth))
        return std::nullopt;
    return static_cast<Key>(code);
}

double& DeckControls::slot(Key key) {
    switch (key) {
    case Key::pitch: return m_pitch;
    case Key::volume: return m_volume;
    case Key::trim: return m_trim;
    case Key::eqHigh: return m_eqHigh;
    case Key::eqMid: return m_eqMid;
    case Key::eqLow: return m_eqLow;
    case Key::filter: return m_filter;
    case Key::echo: return m_echo;
    case Key::reverb: return m_reverb;
    case Key::fxDepth: return m_fxDepth;
    }
    return m_pitch;
}

double DeckControls::value(Key key) const { return const_cast<DeckControls*>(this)->slot(key); }

void DeckControls::set(Key key, double value) {
    if (!std::isfinite(value))
        return;
    switch (key) {
    case Key::volume:
        value = std::clamp(value, 0.0, 1.0);
        break;
    case Key::trim:
    case Key::eqHigh:
    case Key::eqMid:
    case Key::eqLow:
    case Key::filter:
        value = std::clamp(value, -1.0, 1.0);
        break;
    default:
        break;
    }
    slot(key) = value;
    emit changed();
    didSet(key);
}

void DeckControls::didSet(Key key) {
    if (onB2BParameter)
        onB2BParameter(parameter(key), value(key));
    const auto run = [](const std::function<void()>& hook) {
        if (hook)
            hook();
    };
    switch (key) {
    case Key::pitch: run(onRate); break;
    case Key::volume:
    case Key::trim: run(onGain); break;
    case Key::eqHigh:
    case Key::eqMid:
    case Key::eqLow: run(onEQ); break;
    case Key::filter: run(onFilter); break;
    case Key::echo:
    case Key::reverb:
    case Key::fxDepth: run(onEffects); break;
    }
}

void DeckControls::resetAmbience(bool includingEQ) {
    if (forwardAmbienceReset && forwardAmbienceReset(includingEQ))
        return;
    if (includingEQ)
        for (const Key key : {Key::eqHigh, Key::eqMid, Key::eqLow, Key::filter})
            set(key, 0);
    set(Key::echo, 0);
    set(Key::reverb, 0);
    if (onAmbienceReset)
        onAmbienceReset();
}

}  // namespace marovelle
