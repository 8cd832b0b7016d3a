#pragma once

#include <functional>
#include <optional>

#include "platform/media/MediaSession.h"

namespace marovelle {

class Player;

// Binds the library player to the desktop's media controls: whether they may control it now,
// what their commands do to it and what its Now Playing entry says.
class SystemMediaTransport {
public:
    enum class Action { play, pause, togglePlayPause, nextTrack, previousTrack, stop };
    using Status = MediaSession::Status;

    SystemMediaTransport(Player& player, std::function<bool()> mayControl)
        : player(player), mayControl(std::move(mayControl)) {}

    // Allowed, with a current track and no error.
    bool isActive() const;
    Status perform(Action action);
    // None while not active; the artwork is the caller's.
    std::optional<MediaSession::NowPlaying> nowPlayingInfo() const;

    Player& player;
    const std::function<bool()> mayControl;
};

}  // namespace marovelle
