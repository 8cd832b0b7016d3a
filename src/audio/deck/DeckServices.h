#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "audio/core/Side.h"
#include "audio/deck/PlayerTrack.h"
#include "audio/stems/StemAudio.h"

namespace marovelle {

class AnalysisUpgrades;
class TrackAudio;

// What a deck needs of the services above it, installed at wiring time. A missing one is
// skipped: no pulse, no credit, always allowed to play, no cover, no stems.
struct DeckServices {
    enum class Pulse { press, confirm, warning };
    using StemResult = std::expected<std::shared_ptr<StemAudio>, QString>;

    // A haptic answer to a performed action.
    std::function<void(Pulse)> pulse;
    // False while an external streaming preview holds the audio: the deck does not start.
    std::function<bool()> playbackAllowed;
    // Progress credits: a new hot cue and a new loop with their experience points, a sync.
    std::function<void(int)> recordHotCue;
    std::function<void(int)> recordLoop;
    std::function<void(int)> recordSync;
    // Timed steps of a load while the performance monitor records.
    std::function<void(const QString& name, double milliseconds, const QString& detail)> recordSpan;
    // Background preparation may run now; upgrades of outdated analysis files wait otherwise.
    std::function<bool()> allowsPreparation;
    // The program's table of analysis files to upgrade later, shared by both decks.
    AnalysisUpgrades* upgrades = nullptr;
    // The cover of a track and its blurred backdrop; asynchronous, answered on the main thread
    // (a null image when there is none).
    std::function<void(const QUrl&, std::function<void(QImage)>)> cover;
    std::function<void(const QImage&, std::function<void(QImage)>)> backdrop;
    // The stem engine: whether it is installed, its quality and whether it prepares on its own.
    std::function<bool()> stemsInstalled;
    std::function<StemAudio::Quality()> preferredStemQuality;
    std::function<bool()> automaticStems;
    // Cached stems of a decoded file (frames, rate); null when there are none, the message
    // of a damaged entry as error. Runs off the main thread.
    std::function<StemResult(const QString& file, std::int64_t frames, double sampleRate)> cachedStems;
    // Separates the stems (or takes them from the cache); answers on the main thread.
    std::function<void(const PlayerTrack&, std::shared_ptr<TrackAudio>, StemAudio::Quality, Side,
                       std::function<void(StemResult)>)>
        prepareStems;
};

}  // namespace marovelle
