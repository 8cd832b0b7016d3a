#pragma once

#include "audio/core/Biquad.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace marovelle {

// A deck's modulation effect: one of seven, driven by a cycle that can lock to the beat grid.
// A change of effect or a re-trigger fades the running one out before the new one starts.
struct BeatEffects {
    enum class Kind : int { none = 0, flanger = 1, phaser = 2, crush = 3, gate = 4, chorus = 5, tremolo = 6, autopan = 7 };
    static constexpr std::array<Kind, 8> allKinds{Kind::none, Kind::flanger, Kind::phaser, Kind::crush,
                                                  Kind::gate, Kind::chorus,  Kind::tremolo, Kind::autopan};
    static std::optional<Kind> kindFromRaw(int raw);

    static constexpr int kDelayLength = 8192;
    static constexpr int kPhaserSections = 6;

    std::array<float, kDelayLength> delayL{};
    std::array<float, kDelayLength> delayR{};
    int writeIndex = 0;
    std::array<Biquad, kPhaserSections> allPassL{};
    std::array<Biquad, kPhaserSections> allPassR{};
    float feedbackL = 0;
    float feedbackR = 0;
    float heldL = 0;
    float heldR = 0;
    std::int64_t holdCount = 0;
    std::int64_t modulationSample = 0;
    double phase = 0;
    float wet = 0;
    Kind activeKind = Kind::none;
    bool needsRestart = false;
    double sampleRate;
    float wetStep;

    explicit BeatEffects(double deckSampleRate);

    // In place on one stereo block. `restart`: triggered anew since the previous block.
    // `cyclePosition`: grid position in cycles when quantized (non-finite counts as none).
    // `period`: cycle length in seconds.
    void process(std::span<float> left, std::span<float> right, Kind kind, bool restart,
                 std::optional<double> cyclePosition, double depth, double period);

    // Sets up a clean state for `kind`; the mix is left as it is.
    void restart(Kind kind);

private:
    float tap(const std::array<float, kDelayLength>& line, double delay) const;
    void setPhaserFrequency(double frequency);
};

} // namespace marovelle
