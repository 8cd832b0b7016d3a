#include "audio/stems/StemMixState.h"

#include <algorithm>

namespace marovelle {

namespace {

std::size_t lane(StemAudio::Part part) { return static_cast<std::size_t>(part); }

}  // namespace

void StemMixState::replaceGains(Gains next) {
    gains = next;
    solo.reset();
    beforeSolo.reset();
    for (std::size_t i = 0; i < next.size(); ++i)
        if (next[i] > 0)
            remembered[i] = next[i];
}

void StemMixState::setGain(StemAudio::Part part, float gain) {
    if (solo && *solo != part && beforeSolo)
        replaceGains(*beforeSolo);
    gains[lane(part)] = gain;
    if (gain > 0)
        remembered[lane(part)] = gain;
    if (solo && *solo == part && beforeSolo)
        (*beforeSolo)[lane(part)] = gain;
}

void StemMixState::toggleSolo(StemAudio::Part part) {
    if (solo && *solo == part && beforeSolo) {
        replaceGains(*beforeSolo);
        return;
    }
    const Gains base = beforeSolo ? *beforeSolo : gains;
    beforeSolo = base;
    solo = part;
    for (std::size_t i = 0; i < gains.size(); ++i)
        gains[i] = i == lane(part) ? std::max(base[i], remembered[i]) : 0.0f;
}

}  // namespace marovelle
