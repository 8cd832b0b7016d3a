#pragma once

#include "audio/core/RealtimeCommandQueue.h"
#include "audio/core/SequenceLocked.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace marovelle {

// One open file of the library player as the render thread plays it: decoded audio read at a
// playback rate, with a volume that can glide to a target over a given time. Controlled by
// commands from the main thread, reporting back through a published state.
class PlayerVoice {
public:
    static constexpr std::int64_t kQueueCapacity = 64;
    // Starts, stops and volume steps glide over this long, so that they do not click.
    static constexpr double kDeclickSeconds = 0.005;

    struct Command {
        enum class Kind : std::uint8_t { load, play, pause, seek, rate, volume, unload };
        Kind kind = Kind::play;
        std::uint64_t serial = 0;
        // load: the start position in seconds; seek: the position; rate: the playback rate;
        // volume: the gain to reach.
        double value = 0;
        // load: the gain to start at; volume: how long the glide takes (0: at once).
        double seconds = 0;
        const std::int16_t* samples = nullptr;
        const std::atomic<std::int64_t>* decoded = nullptr;
        const std::atomic<int>* complete = nullptr;
        double trackRate = 0;
        std::int64_t frames = 0;
    };

    struct State {
        std::uint64_t serial = 0;  // the last command applied
        double position = 0;       // seconds
        float gain = 0;
        bool playing = false;
        std::uint32_t ends = 0;  // how often the file played to its end
        std::uint64_t endSerial = 0;  // the last command applied when it last did
        bool operator==(const State&) const = default;
    };

    PlayerVoice() = default;
    PlayerVoice(const PlayerVoice&) = delete;
    PlayerVoice& operator=(const PlayerVoice&) = delete;

    // Main thread. Numbers and queues a command; false when the queue is full.
    std::optional<std::uint64_t> send(Command command) { return commands_.send(command); }
    // Main thread. A load hands `track` to the render, an unload (no track) takes it back.
    std::optional<std::uint64_t> sendHandover(Command command, std::shared_ptr<const void> track) {
        return commands_.sendHandover(command, std::move(track));
    }
    // Main thread. Frees tracks whose replacing command the render has applied.
    void reap() { commands_.reap(state_.read().serial); }
    std::size_t retiredCount() const { return commands_.retiredCount(); }
    State state() const { return state_.read(); }

    // Render thread: applies the queued commands, adds `frames` frames into the work buffers
    // and publishes the state.
    void render(float* left, float* right, int frames, double outputRate);

private:
    void apply(const Command& command, double outputRate);
    void glideTo(float target, double seconds, double outputRate);

    RealtimeCommandQueue<Command> commands_{kQueueCapacity};
    SequenceLocked<State> state_{};

    // Render thread.
    const std::int16_t* samples_ = nullptr;
    const std::atomic<std::int64_t>* decoded_ = nullptr;
    const std::atomic<int>* complete_ = nullptr;
    double trackRate_ = 44100;
    std::int64_t frames_ = 0;
    double head_ = 0;  // in track frames
    double rate_ = 1;
    bool playing_ = false;
    float fade_ = 0;  // the declick envelope of play and pause
    float gain_ = 0;
    float gainTarget_ = 0;
    float gainStep_ = 0;
    std::int64_t gainFrames_ = 0;  // frames left in the glide
    std::uint32_t ends_ = 0;
    std::uint64_t endSerial_ = 0;
    std::uint64_t appliedSerial_ = 0;
};

} // namespace marovelle
