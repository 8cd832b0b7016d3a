#pragma once

#include <array>
#include <optional>

#include "audio/stems/StemAudio.h"

namespace marovelle {

// How a deck's four stems are mixed, with what solo and mute need to come back to.
struct StemMixState {
    using Gains = std::array<float, 4>;

    Gains gains{1, 1, 1, 1};            // what plays, 0…1 per part
    std::optional<StemAudio::Part> solo;
    Gains remembered{1, 1, 1, 1};       // each part's last gain above 0
    std::optional<Gains> beforeSolo;    // the gains when the solo began

    // A whole new mix; ends any solo.
    void replaceGains(Gains next);  // by value: the saved mix it restores is cleared here
    // One part's gain; a solo of another part ends first, back to the gains before it.
    void setGain(StemAudio::Part part, float gain);
    // Solos the part, or ends its solo when it is the soloed one.
    void toggleSolo(StemAudio::Part part);

    bool operator==(const StemMixState&) const = default;
};

}  // namespace marovelle
