#pragma once

#include "platform/audio/RealtimePriority.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace marovelle {

enum class AudioStreamError { deviceMissing, formatRefused, startFailed };

QString audioStreamErrorDescription(AudioStreamError error);

struct AudioStreamFormat {
    double sampleRate = 0;            // 0: the device's nominal rate
    int channels = 2;                 // 0: all output channels of the device
    std::uint32_t framesPerBuffer = 0;  // 0: the device's buffer frame size
    bool operator==(const AudioStreamFormat&) const = default;
};

// One running output on a device. The render callback runs on the device's real-time
// thread and must not lock, allocate or wait.
class AudioOutputStream {
public:
    // Fills `frames` interleaved frames of `channels` floats.
    using RenderCallback = std::function<void(float* out, int channels, std::uint32_t frames)>;

    virtual ~AudioOutputStream() = default;

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual std::uint32_t framesPerBuffer() const = 0;
    // Output latency in seconds as the host reports it for the open stream.
    virtual double outputLatency() const = 0;

    // Counters any thread may read.
    virtual std::uint64_t callbackCount() const = 0;
    virtual std::uint64_t xrunCount() const = 0;

    // Main thread: once the render thread has run, asks real-time scheduling for it (once);
    // later calls give the outcome.
    virtual RenderPriority raiseRenderPriority() { return RenderPriority::unknown; }
};

}  // namespace marovelle
