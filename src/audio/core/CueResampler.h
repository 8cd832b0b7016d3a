#pragma once

#include "audio/core/CueBus.h"

#include <cstdint>
#include <memory>
#include <span>

namespace marovelle {

// Fixed-ratio converter of the blended cue buses to the headphone output's rate (4-point
// Catmull-Rom). No drift correction: surplus input fills the buses, missing input is silence.
class CueResampler {
public:
    static constexpr int kBlockFrames = 1024;

    // ratio = input frames per output frame (source rate / output rate).
    explicit CueResampler(double ratio);

    CueResampler(const CueResampler&) = delete;
    CueResampler& operator=(const CueResampler&) = delete;

    // Render thread. Adds n output frames of c × cue + s × main over all buses into left/right.
    void fill(std::span<CueBus* const> buses, float c, float s, float* left, float* right, int n);

    double ratio() const { return ratio_; }
    std::int64_t capacity() const { return capacity_; }
    double position() const { return position_; }

    static float catmullRom(float y0, float y1, float y2, float y3, float t) {
        const float m1 = (y2 - y0) * 0.5f;
        const float m2 = (y3 - y1) * 0.5f;
        const float d = y1 - y2;
        const float a = 2.0f * d + m1 + m2;
        const float b2 = d + m1 + a;
        return y1 + t * (m1 + t * (a * t - b2));
    }

    struct Frame {
        float left = 0, right = 0;
    };
    // The stereo frame at the fractional position `head` of interleaved 16-bit `samples`, in
    // sample units; frames up to head + 2 must be readable.
    static Frame frameAt(const std::int16_t* samples, double head) {
        const auto i = static_cast<std::int64_t>(head);
        const auto t = static_cast<float>(head - static_cast<double>(i));
        const std::int64_t before = i > 0 ? i - 1 : 0;
        const auto at = [samples](std::int64_t frame, int channel) {
            return static_cast<float>(samples[2 * frame + channel]);
        };
        return {catmullRom(at(before, 0), at(i, 0), at(i + 1, 0), at(i + 2, 0), t),
                catmullRom(at(before, 1), at(i, 1), at(i + 1, 1), at(i + 2, 1), t)};
    }

private:
    const double ratio_;
    const std::int64_t capacity_;
    const std::unique_ptr<float[]> inputL_, inputR_;
    double position_ = 1.0;
};

} // namespace marovelle
