#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace marovelle {

// What the master output of the DJ engine is doing.
struct MasterStatus {
    enum class State { system, chosen, fallback, returnPending };

    State state = State::system;
    std::optional<std::uint32_t> deviceID;
    QString deviceName;
    int pair = 0;               // first channel of the master pair, counted from 0
    bool pairFellBack = false;  // the chosen pair was unusable
    bool mapFailed = false;     // the device did not take the channel map
    double sampleRate = 0;
    bool limiter = false;       // limiter active
    bool mono = false;

    bool operator==(const MasterStatus&) const = default;
};

} // namespace marovelle
