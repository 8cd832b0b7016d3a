#include "audio/player/SystemMediaTransport.h"

#include <algorithm>

#include "audio/player/Player.h"

namespace marovelle {

bool SystemMediaTransport::isActive() const {
    return mayControl && mayControl() && player.current() && !player.lastError();
}

SystemMediaTransport::Status SystemMediaTransport::perform(Action action) {
    if (!isActive())
        return Status::noSuchContent;
    switch (action) {
        case Action::play:
            if (!player.isPlaying())
                player.resume();
            break;
        case Action::pause:
            if (player.isPlaying())
                player.pause();
            break;
        case Action::togglePlayPause:
            if (player.isPlaying())
                player.pause();
            else
                player.resume();
            break;
        case Action::nextTrack:
            if (!player.hasNext())
                return Status::noSuchContent;
            player.next();
            break;
        case Action::previousTrack:
            player.previous();
            break;
        case Action::stop:
            player.stop();
            break;
    }
    return Status::success;
}

std::optional<MediaSession::NowPlaying> SystemMediaTransport::nowPlayingInfo() const {
    if (!isActive())
        return std::nullopt;
    const Player::Track& track = *player.current();
    MediaSession::NowPlaying info;
    info.title = track.title;
    info.identifier = track.id.toString(QUuid::WithoutBraces).toUpper();
    info.elapsed = std::max(player.position(), 0.0);
    info.rate = player.isPlaying() ? 1 + player.tempo() / 100 : 0.0;
    info.defaultRate = 1.0;
    info.isLiveStream = false;
    if (track.subtitle && !track.subtitle->isEmpty())
        info.artist = track.subtitle;
    if (track.album && !track.album->isEmpty())
        info.album = track.album;
    if (player.duration() > 0)
        info.duration = player.duration();
    return info;
}

}  // namespace marovelle
