#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace marovelle {

// A discrete event for a deck's render core, applied at the start of the next render callback.
// Positions and offsets are seconds. The pointers stay valid until a later command that
// replaces them has been applied (the snapshot's serial tells).
struct DeckCommand {
    enum class Kind : std::uint8_t {
        load = 0,
        unload = 1,
        play = 2,           // flag: also move to value
        pause = 3,
        jump = 4,
        correctPhase = 5,   // value: signed offset
        setLoop = 6,        // value start, value2 end; flag: go to the start
        clearLoop = 7,
        beginSlip = 8,
        endSlip = 9,        // flag: return to the slip position
        preview = 10,
        setStems = 11,
        stemMix = 12,
    };
    static std::optional<Kind> kindFromRaw(int raw) {
        if (raw < 0 || raw > 12)
            return std::nullopt;
        return static_cast<Kind>(raw);
    }

    Kind kind = Kind::pause;
    std::uint64_t serial = 0;
    double value = 0;
    double value2 = 0;
    bool flag = false;
    const std::int16_t* samples = nullptr;          // load: interleaved stereo
    const std::atomic<std::int64_t>* decoded = nullptr;  // load: frames decoded so far
    const std::atomic<int>* complete = nullptr;     // load: 1 once decoding ended
    double trackRate = 0;                           // load: ≤ 0 means the output rate
    const float* stems = nullptr;                   // setStems: 4 stems × (L, R) per frame
    std::int64_t stemFrames = 0;
    std::array<float, 4> stemGains{1, 1, 1, 1};     // stemMix

    // Commands that move the playhead; at most two per callback are applied (one under load).
    bool movesPlayhead() const {
        switch (kind) {
        case Kind::jump:
        case Kind::correctPhase:
            return true;
        case Kind::play:
        case Kind::setLoop:
        case Kind::endSlip:
            return flag;
        default:
            return false;
        }
    }
};

} // namespace marovelle
