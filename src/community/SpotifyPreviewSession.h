#pragma once

#include <QObject>

namespace marovelle {

// The streaming previews embedded from Spotify and the one audio slot they share with local
// playback: while a preview holds the audio, decks, sampler and library player stay silent.
// The application owns the one session. Main thread only.
class SpotifyPreviewSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // True while no streaming preview holds the audio. No preview can play yet, so local
    // playback is always allowed.
    bool localPlaybackAllowed() const { return true; }
};

}  // namespace marovelle
