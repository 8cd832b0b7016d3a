#include "audio/core/B2BMasterCaptureUnit.h"

#include "audio/core/HostTime.h"

namespace marovelle {

namespace {

constexpr std::uint32_t code(const char (&text)[5]) {
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
           (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

} // namespace

const B2BMasterCaptureUnit::Description B2BMasterCaptureUnit::description{
    code("aufx"), code("w4bc"), code("Mv7q"), "Marovelle: B2B Monitor", 1};

B2BMasterCaptureUnit::B2BMasterCaptureUnit() : scratch_(new float[2 * kMaxFrames]()) {}

bool B2BMasterCaptureUnit::allocateRenderResources(const Format& input, const Format& output) {
    if (input.channels != 2 || output.channels != 2 || !input.float32 || input.interleaved ||
        input.sampleRate != output.sampleRate)
        return false;
    rate.store(input.sampleRate);
    return true;
}

int B2BMasterCaptureUnit::render(const TimeStamp& time, int frames, float** buffers, int bufferCount,
                                 PullInput pull, void* context) {
    if (frames > kMaxFrames || !pull)
        return kTooManyFrames;
    if (bufferCount != 2 || !buffers)
        return kFormatNotSupported;
    for (int ch = 0; ch < 2; ++ch)
        if (!buffers[ch])
            buffers[ch] = scratch_.get() + ch * kMaxFrames;
    const int status = pull(context, frames, buffers, 2);
    if (status != 0)
        return status;

    const double r = rate.load();
    if (!time.hostTimeValid || time.hostTime == 0 || !capture.enabled.load(std::memory_order_acquire) ||
        !(r >= 8000 && r <= 192000))
        return 0;
    const double t0 = secondsForHostTime(time.hostTime);
    const double d = capture.delay.load();
    const double step = 1.0 / r;
    const float* left = buffers[0];
    const float* right = buffers[1];
    for (int i = 0; i < frames; ++i) {
        if (!capture.frames.push({t0 + d + step * i, left[i], right[i], r})) {
            capture.dropped.fetch_add(1, std::memory_order_acq_rel);
            break;
        }
    }
    return 0;
}

} // namespace marovelle
