#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace marovelle {

// Carries audio from a stream running on one device clock to a stream on another.
// The writer runs on the clock device's callback, the reader on the follower's. The reader
// resamples by the nominal rate ratio times a small correction that holds the ring's fill at
// its target: when the follower's clock runs fast the fill sinks and it reads slower, and the
// other way round. The correction is bounded (±0.5 %, far beyond real crystal drift), so pitch
// never audibly moves. An empty ring gives silence and is primed again to the target.
// write and read never lock or allocate; one writer thread and one reader thread.
class ClockBridge {
public:
    ClockBridge(int channels, double writerRate, double readerRate, std::uint32_t targetFrames);

    ClockBridge(const ClockBridge&) = delete;
    ClockBridge& operator=(const ClockBridge&) = delete;

    // Takes `frames` frames of `channels()` samples from `in`, whose frames are `stride` apart.
    // Frames that do not fit are dropped and counted.
    void write(const float* in, int stride, std::uint32_t frames);
    // Fills `frames` interleaved frames of `channels()` samples.
    void read(float* out, std::uint32_t frames);

    int channels() const { return channels_; }
    std::uint32_t targetFrames() const { return target_; }
    // Frames waiting in the ring (exact on either end, approximate elsewhere).
    std::int64_t fill() const;
    // The correction the reader applies now (ratio − 1).
    double correction() const { return correction_.load(std::memory_order_relaxed); }
    std::uint64_t dropouts() const { return dropouts_.load(std::memory_order_relaxed); }
    std::uint64_t overflows() const { return overflows_.load(std::memory_order_relaxed); }

    static constexpr double maxCorrection = 0.005;
    static constexpr double gain = 0.005;

private:
    const int channels_;
    const double nominalStep_;  // writer frames per reader frame
    const std::uint32_t target_;
    const std::int64_t capacity_;
    std::vector<float> ring_;
    alignas(64) std::atomic<std::int64_t> written_{0};
    alignas(64) std::atomic<std::int64_t> consumed_{0};
    // Reader state.
    double phase_ = 0;  // fraction between the frame at consumed_ and the next
    double smoothedFill_ = -1;
    bool priming_ = true;
    std::atomic<double> correction_{0};
    std::atomic<std::uint64_t> dropouts_{0};
    std::atomic<std::uint64_t> overflows_{0};
};

}  // namespace marovelle
