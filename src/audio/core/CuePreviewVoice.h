#pragma once

#include "audio/core/RealtimeCommandQueue.h"
#include "audio/core/RealtimeValue.h"
#include "audio/core/SequenceLocked.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace marovelle {

class TrackAudio;

// A library track pre-listened in the DJ headphones: played inside the render callback of its
// owner (the cue mixer, or the back-to-back monitor), controlled by commands, reporting back
// through a published state.
class CuePreviewVoice {
public:
    static constexpr std::int64_t kQueueCapacity = 64;

    struct Command {
        enum class Kind : std::uint8_t { load = 0, play = 1, pause = 2, seek = 3, unload = 4 };
        static std::optional<Kind> kindFromRaw(int raw) {
            if (raw < 0 || raw > 4)
                return std::nullopt;
            return static_cast<Kind>(raw);
        }

        Kind kind = Kind::play;
        std::uint64_t serial = 0;
        double seconds = 0;
        const std::int16_t* samples = nullptr;
        const std::atomic<std::int64_t>* decoded = nullptr;
        const std::atomic<int>* complete = nullptr;
        double rate = 0;
        std::int64_t frames = 0;
    };

    struct State {
        std::uint64_t serial = 0;
        double position = 0;
        bool playing = false;
        bool ended = false;
        bool operator==(const State&) const = default;
    };

    CuePreviewVoice() = default;
    CuePreviewVoice(const CuePreviewVoice&) = delete;
    CuePreviewVoice& operator=(const CuePreviewVoice&) = delete;

    // Main thread. Numbers and queues a command; a command that carries a track hands its memory
    // to the render (load) and one of kind unload takes it back. A full queue refuses the command:
    // no serial is used and no memory changes hands, so the caller may send it again.
    std::optional<std::uint64_t> send(Command::Kind kind, const std::shared_ptr<TrackAudio>& track = {},
                                      double seconds = 0);
    // Main thread. Frees tracks whose replacing command the render has applied.
    void reap();
    // Main thread. The track the render reads once every accepted command is applied.
    const std::shared_ptr<const void>& handedOverTrack() const { return commands_.current(); }
    std::size_t retiredCount() const { return commands_.retiredCount(); }
    std::uint64_t lastSerial() const { return commands_.lastSerial(); }
    State state() const { return state_.read(); }

    RealtimeValue volume{0.65};

    // Render thread, in this order once per callback.
    void applyCommands();
    void apply(const Command& command);
    // Adds the preview into the owner's work buffers.
    void renderPreview(float* left, float* right, int frames, double outputRate);
    void publishState();

    // Render-thread state; read by tests only while no render runs.
    double head() const { return head_; }
    float gain() const { return gain_; }
    bool playing() const { return playing_; }
    bool ended() const { return ended_; }
    double rate() const { return rate_; }

private:
    RealtimeCommandQueue<Command> commands_{kQueueCapacity};
    SequenceLocked<State> state_{};

    // Render thread.
    const std::int16_t* samples_ = nullptr;
    const std::atomic<std::int64_t>* decoded_ = nullptr;
    const std::atomic<int>* complete_ = nullptr;
    double rate_ = 44100;
    std::int64_t frames_ = 0;
    double head_ = 0;
    bool playing_ = false;
    bool ended_ = false;
    float gain_ = 0;
    std::uint64_t appliedSerial_ = 0;
};

} // namespace marovelle
