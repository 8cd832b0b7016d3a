#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "audio/deck/PlayerTrack.h"
#include "library/analysis/BeatGrid.h"
#include "library/model/Waveform.h"

namespace marovelle {

class DJDeck;
class TrackAudio;

// Puts a track onto a deck: the synchronous pass that resets the deck and restores the track's
// DJ memory, the exchange of decoded audio with the render core, and the stages that open and
// decode the file, take waveform and grid from the analysis cache or compute them, and load
// the cover.
class DeckLoader {
public:
    explicit DeckLoader(DJDeck& deck) : m_deck(deck) {}

    void load(const PlayerTrack& track, std::function<void(bool)> audioReady, std::function<void()> whenReady);
    // Takes the audio off the deck; the core lets go of it once it applied the unload.
    void releaseAudio();
    // Makes the audio the deck's and hands its buffers to the core.
    void attachAudio(const std::shared_ptr<TrackAudio>& audio);
    // New title, subtitle and cover of the loaded track after a tag edit.
    void refreshLoadedTrack(const PlayerTrack& track);

    const std::shared_ptr<TrackAudio>& audio() const { return m_audio; }
    int loadGeneration() const { return m_generation; }

private:
    struct Stages;

    void runLoadStages(const std::shared_ptr<Stages>& stages);
    void opened(const std::shared_ptr<Stages>& stages);
    void advance(const std::shared_ptr<Stages>& stages);
    void startWaveform(const std::shared_ptr<Stages>& stages);
    void analyse(const std::shared_ptr<Stages>& stages);
    void join(const std::shared_ptr<Stages>& stages);
    void finish(const std::shared_ptr<Stages>& stages);
    void applyCover(const std::shared_ptr<Stages>& stages);
    void answerAudioReady(bool ready);
    bool current(const Stages& stages) const;
    void loadCover(const std::optional<QUrl>& url, const QUuid& track, std::function<bool()> stillCurrent);

    DJDeck& m_deck;
    std::shared_ptr<TrackAudio> m_audio;
    int m_generation = 0;
    std::function<void(bool)> m_audioReady;
};

}  // namespace marovelle
