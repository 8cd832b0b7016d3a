#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "audio/core/PlayerVoice.h"

namespace marovelle {

class TrackAudio;

// One opened file of the library player: plays, pauses, seeks, changes rate and volume (also
// as a glide over a given time) and tells once when it played to its natural end. It sounds
// through one voice of the player's output for as long as it exists. Main thread only.
class PlayerAudio {
public:
    // Told of the natural end; may release this object.
    using FinishCallback = std::function<void(PlayerAudio&)>;

    // Loads `track` into `voice` at position 0 with the given volume; `release` runs when this
    // object goes, after the voice was told to let go of the track.
    PlayerAudio(PlayerVoice& voice, std::shared_ptr<TrackAudio> track, float volume, std::function<void()> release);
    ~PlayerAudio();
    PlayerAudio(const PlayerAudio&) = delete;
    PlayerAudio& operator=(const PlayerAudio&) = delete;

    const std::shared_ptr<TrackAudio>& track() const { return track_; }
    // The file's length: as its header states it until decoding has ended, then exactly.
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    double rate() const { return rate_; }
    void setRate(double rate);
    float volume() const { return volume_; }
    // At once, or gliding there over `seconds`.
    void setVolume(float volume, double seconds = 0);
    // False when the voice could not take the command.
    bool play();
    void pause();
    // Pauses for good; the track stays loaded until this object goes.
    void stop() { pause(); }
    bool isPlaying() const { return playing_; }
    // The voice's gain right now.
    float gain() const;

    // None: the end goes unheard.
    FinishCallback onFinish;

    // From the output's regular check: frees what the render let go of and tells of an end.
    void poll();

private:
    std::optional<std::uint64_t> send(PlayerVoice::Command::Kind kind, double value = 0, double seconds = 0);

    PlayerVoice& voice_;
    std::shared_ptr<TrackAudio> track_;
    std::function<void()> release_;
    double rate_ = 1;
    float volume_ = 0;
    bool playing_ = false;
    std::uint64_t playSerial_ = 0;
    // A position sent but not yet applied by the render, and the command that carries it.
    double pendingPosition_ = 0;
    std::uint64_t positionSerial_ = 0;
    std::uint32_t seenEnds_ = 0;
};

}  // namespace marovelle
