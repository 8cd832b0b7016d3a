#pragma once

#include "audio/core/B2BAudioCapture.h"
#include "audio/core/RealtimeValue.h"

#include <cstdint>
#include <memory>

namespace marovelle {

// The master point of the back-to-back monitor: a transparent effect node after the limiter that
// copies what passes through into its capture. The engine's render graph runs it like any other
// node: render resources first (main thread), then `render` on the output's render thread.
class B2BMasterCaptureUnit {
public:
    static constexpr int kMaxFrames = 8192;
    // Node status codes, as the graph's other effect nodes report them.
    static constexpr int kTooManyFrames = -10874;
    static constexpr int kFormatNotSupported = -10868;

    // The identity the engine creates the node under.
    struct Description {
        std::uint32_t type = 0;
        std::uint32_t subtype = 0;
        std::uint32_t manufacturer = 0;
        const char* name = "";
        int version = 0;
    };
    static const Description description;

    struct Format {
        double sampleRate = 48000;
        int channels = 2;
        bool interleaved = false;
        bool float32 = true;
        bool operator==(const Format&) const = default;
    };

    // One render call's time stamp; `hostTime` counts only when `hostTimeValid` is set.
    struct TimeStamp {
        bool hostTimeValid = false;
        std::uint64_t hostTime = 0;
    };

    // Fills the given buffers (one per channel) with `frames` frames of the node's input;
    // a non-zero status ends the render with that status.
    using PullInput = int (*)(void* context, int frames, float* const* buffers, int bufferCount);

    B2BMasterCaptureUnit();
    B2BMasterCaptureUnit(const B2BMasterCaptureUnit&) = delete;
    B2BMasterCaptureUnit& operator=(const B2BMasterCaptureUnit&) = delete;

    static constexpr bool canProcessInPlace() { return true; }

    // Main thread, before the first render: stereo, deinterleaved 32-bit float, one rate in and
    // out. Anything else is refused and the node stays at its previous rate.
    bool allocateRenderResources(const Format& input, const Format& output);

    // Render thread. `buffers` holds the output buffers, one per channel; a null entry is pointed
    // at the node's own scratch memory. Always status 0 unless named above or passed on from `pull`.
    int render(const TimeStamp& time, int frames, float** buffers, int bufferCount, PullInput pull, void* context);

    // The node's own memory for hosts that pass no buffers; 2 × kMaxFrames samples.
    const float* scratch() const { return scratch_.get(); }

    B2BAudioCapture capture;
    RealtimeValue rate{48000};

private:
    const std::unique_ptr<float[]> scratch_;
};

} // namespace marovelle
