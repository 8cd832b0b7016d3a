#pragma once

#include <QObject>

namespace marovelle {

// The Spotify previews' hold on the audio. The library player asks it before it plays
// locally; a preview about to begin tells the player to pause. No preview plays yet, so
// local playback is always allowed. The application owns the one instance; main thread only.
class SpotifyPreviewSession : public QObject {
    Q_OBJECT

public:
    explicit SpotifyPreviewSession(QObject* parent = nullptr) : QObject(parent) {}

    // True while no preview holds the audio.
    bool localPlaybackAllowed() const { return true; }

signals:
    // Posted just before a preview starts audio of its own.
    void externalPreviewWillBegin();
};

}  // namespace marovelle
