#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/AudioHardware.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

class PlayerAudio;
class TrackAudio;

// Where the library player's files sound: the voices of one render, pulled by a stream on an
// output device, or offline by `render` (tests, and a player built without hardware). The
// stream opens when a file first plays and closes after a while without open files. Main thread.
class PlayerOutput {
public:
    // How often open files are checked for their end and for memory the render let go of.
    static constexpr int kPollMs = 50;
    // A stream without open files closes after this many checks.
    static constexpr int kIdlePolls = 40;
    static constexpr double kOfflineRate = 48000;

    // The device to play on; none: the system's default output.
    using DeviceChoice = std::function<std::optional<std::uint32_t>(AudioHardware&)>;

    // Without `hardware` the output is offline.
    PlayerOutput(Clock& clock, AudioHardware* hardware, DeviceChoice device = {});
    // Closes the stream before the voices go.
    ~PlayerOutput();
    PlayerOutput(const PlayerOutput&) = delete;
    PlayerOutput& operator=(const PlayerOutput&) = delete;

    // An audio player for an opened file on a free voice, at `volume`; none when every voice is taken.
    std::shared_ptr<PlayerAudio> open(std::shared_ptr<TrackAudio> track, float volume);
    // Opens and starts the stream if it is not running; nothing to do offline.
    std::expected<void, AudioStreamError> start();

    bool isOffline() const { return hardware_ == nullptr; }
    bool isStreaming() const { return stream_ != nullptr; }
    // The rate the voices render at: the stream's, or the offline rate.
    double sampleRate() const;
    // Render calls of the open stream; 0 without one.
    std::uint64_t callbackCount() const;
    // Offline only: renders `frames` interleaved frames as the device would.
    void render(float* out, int channels, std::uint32_t frames);

    // Runs the regular check now (the clock runs it while files are open).
    void poll();
    // Closes the stream at once when no file is open any more, so that others may take the device.
    void releaseWhenIdle();

private:
    struct Voices;

    void closeStream();
    // Applies what was sent to the voices while no render thread reads them.
    void settle();

    AudioHardware* hardware_;
    DeviceChoice device_;
    std::shared_ptr<Voices> voices_;
    std::vector<std::weak_ptr<PlayerAudio>> open_;
    std::unique_ptr<AudioOutputStream> stream_;
    ClockTimer poller_;
    int idlePolls_ = 0;
};

}  // namespace marovelle
