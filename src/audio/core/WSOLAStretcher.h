#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace marovelle {

// Tempo change without pitch change: overlapping segments, each placed where it continues the
// previous one's tail best, cross-faded together. Every output frame carries the source position
// it stands for, so the playhead stays exact while stretching.
//
// All buffers are sized at construction; feeding, producing and draining only do arithmetic.
class WSOLAStretcher {
public:
    enum class Economy : int { full = 0, coarse = 1, natural = 2 };
    static std::optional<Economy> economyFromRaw(int raw);

    explicit WSOLAStretcher(double sampleRate);

    // Segment geometry in frames.
    const int sequence;
    const int overlap;
    const int seek;
    const int inputCapacity;
    const int outputCapacity;
    int hop() const { return sequence - overlap; }

    double ratio = 1;  // input frames consumed per output frame
    Economy economy = Economy::full;

    std::vector<float> inputL, inputR, inputMono;
    std::vector<double> inputPosition;
    int inputCount = 0;

    std::vector<float> outputL, outputR;
    std::vector<double> outputPosition;
    int outputStart = 0;
    int outputEnd = 0;

    std::vector<float> midL, midR, midMono, reference, window;
    bool hasMid = false;
    double analysisOffset = 0;
    int naturalOffset = 0;

    // Frames that must be buffered before the next segment can be made.
    int requiredInput() const;

    // Frames the caller should append now (left, right and positions at index `inputCount`), or 0.
    int inputWanted() const;
    // Accounts for `frames` frames the caller wrote after `inputCount`.
    void commitInput(int frames);

    // Makes one segment of hop frames; false when input or output room is lacking (nothing changes).
    bool produceSegment();

    // Copies up to the spans' length of produced frames out; returns how many.
    std::size_t drain(std::span<float> left, std::span<float> right, std::span<double> positions);

    // At every discontinuity of the source, so nothing from before it is cross-faded in.
    void reset();

    // Exposed for tests: the searched start for the next segment and the transient scan.
    int searchOffset(int step, bool finePass, int lowerBound);
    std::optional<int> findTransient(int lo, int hi) const;

private:
    int chooseOffset();
    int windowLow() const;
    int windowHigh() const;
    float score(int position) const;
};

} // namespace marovelle
