#pragma once

#include "audio/core/DeckCommand.h"
#include "audio/core/DeckCore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace marovelle::test {

// Decoded audio as a deck reads it: 16-bit interleaved stereo with its decode counters.
struct DeckTestTrack {
    std::vector<std::int16_t> samples;
    std::atomic<std::int64_t> decoded{0};
    std::atomic<int> complete{1};

    DeckTestTrack(std::int64_t frames, const std::function<std::int16_t(std::int64_t, int)>& sample)
        : samples(static_cast<std::size_t>(2 * frames + 8), 0) {
        for (std::int64_t i = 0; i < frames; ++i) {
            samples[static_cast<std::size_t>(2 * i)] = sample(i, 0);
            samples[static_cast<std::size_t>(2 * i + 1)] = sample(i, 1);
        }
        decoded = frames;
    }

    DeckCommand loadCommand(double start = 0, double trackRate = 0) const {
        DeckCommand c;
        c.kind = DeckCommand::Kind::load;
        c.value = start;
        c.samples = samples.data();
        c.decoded = &decoded;
        c.complete = &complete;
        c.trackRate = trackRate;
        return c;
    }
};

inline constexpr float kDeckSampleFactor = 3.4251974e-5f;

inline DeckCommand deckCommand(DeckCommand::Kind kind, double value = 0, bool flag = false, double value2 = 0) {
    DeckCommand c;
    c.kind = kind;
    c.value = value;
    c.flag = flag;
    c.value2 = value2;
    return c;
}

} // namespace marovelle::test
