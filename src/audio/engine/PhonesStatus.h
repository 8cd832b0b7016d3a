#pragma once

#include "audio/output/AudioTransport.h"
#include "audio/output/HeadphoneRouting.h"

#include <optional>

namespace marovelle {

// What the headphone (cue) output of the DJ engine is doing.
struct PhonesStatus {
    enum class State { off, unset, ready, active, pending, missing, failed };

    HeadphoneRouting routing = HeadphoneRouting::off;
    State state = State::off;
    AudioTransport transport;
    std::optional<int> pair;  // first channel of the phones pair, counted from 0

    bool operator==(const PhonesStatus&) const = default;
};

} // namespace marovelle
