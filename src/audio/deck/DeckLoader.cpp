#include "audio/deck/DeckLoader.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "audio/core/TrackAudio.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/deck/AnalysisUpgrades.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckCues.h"
#include "audio/deck/DeckEffects.h"
#include "audio/deck/DeckGrid.h"
#include "audio/deck/DeckHand.h"
#include "audio/deck/DeckLoops.h"
#include "audio/deck/DeckMarks.h"
#include "audio/deck/DeckStemControl.h"
#include "audio/deck/DeckSync.h"
#include "audio/deck/DeckTransport.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using SteadyClock = std::chrono::steady_clock;

double millisecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

QString localFile(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

// Frames the core may read: all that were decoded once decoding ended, else the whole file.
std::int64_t framesAvailable(const TrackAudio& audio) {
    return audio.isComplete() ? audio.decoded()->load(std::memory_order_acquire) : audio.frameCapacity();
}

// The cover and its blurred backdrop become the deck's, if the check still passes once both
// are there; no cover clears both.
void showCover(const QPointer<DJDeck>& deck, const QImage& image, const std::function<bool(DJDeck&)>& current) {
    if (!deck)
        return;
    if (image.isNull()) {
        if (current(*deck)) {
            deck->state().setBackdrop({});
            deck->state().setArtwork({});
        }
        return;
    }
    const auto apply = [deck, image, current](const QImage& backdrop) {
        if (!deck || !current(*deck))
            return;
        deck->state().setBackdrop(backdrop);
        deck->state().setArtwork(image);
    };
    if (const auto& blur = deck->services().backdrop)
        blur(image, apply);
    else
        apply({});
}

// Asks the cover service for the image; a missing address or service answers a null image.
void fetchCover(DJDeck& deck, const std::optional<QUrl>& url, std::function<void(QImage)> done) {
    if (!url || !deck.services().cover) {
        done({});
        return;
    }
    deck.services().cover(*url, std::move(done));
}

}  // namespace

struct DeckLoader::Stages {
    QPointer<DJDeck> deck;
    std::shared_ptr<TrackAudio> audio;
    QUrl url;
    QString title;
    std::optional<QUrl> artworkURL;
    QUuid id;
    int generation = 0;
    std::optional<double> bpm;  // the deck's tempo when the load was asked for
    bool gridTrusted = false;
    std::function<void()> whenReady;

    bool entryRead = false;
    bool decoded = false;
    bool analysing = false;
    bool advanced = false;  // decoded audio checked and reported ready
    bool waveformStarted = false;
    int waveformParts = 0;  // the waveform's passes still running
    bool waveformDone = false;
    bool finished = false;
    bool gridStarted = false;
    bool gridDone = false;
    bool analysed = false;
    bool coverDone = false;
    std::optional<AnalysisCache::Entry> entry;
    QImage cover;
    std::optional<Waveform> waveform;
    std::optional<double> estimatedBPM;
    std::optional<double> gridBPM;
    std::optional<BeatGrid::Result> grid;
    std::array<std::optional<TrackAudio::WaveformHalf>, 2> waveformHalves;
    bool onsetsMeasured = false;
    std::optional<BeatGrid::Onsets> onsets;  // the grid's measuring, made while decoding
};

bool DeckLoader::current(const Stages& stages) const { return stages.generation == m_generation; }

void DeckLoader::answerAudioReady(bool ready) {
    if (auto answer = std::exchange(m_audioReady, {}))
        answer(ready);
}

// MARK: the synchronous pass

void DeckLoader::load(const PlayerTrack& track, std::function<void(bool)> audioReady, std::function<void()> whenReady) {
    // A mirrored deck forwards the load; the host loads its own copy of the track.
    if (m_deck.offer(B2BAction::Operation::load, {}, false, track.id))
        return;
    DeckState& state = m_deck.state();
    m_deck.loadedBy.reset();
    answerAudioReady(false);
    m_audioReady = std::move(audioReady);
    const auto started = SteadyClock::now();

    m_deck.pause();
    m_deck.endNudge();
    m_deck.endScratch();
    m_deck.effects().clearAutomations();
    state.setIsLoading(true);
    state.setLoadError(std::nullopt);
    m_deck.stems().resetStems();
    ++m_generation;
    m_deck.transport().pendingPlay = false;

    const QString file = localFile(track.url);
    std::shared_ptr<TrackAudio> audio;
    if (m_audio && m_audio->url() == file)
        audio = m_audio;
    else if (m_deck.audioLookup)
        audio = m_deck.audioLookup(file);
    if (m_audio && m_audio != audio)
        releaseAudio();

    m_deck.listeningSession = QUuid::createUuid();
    state.setHasEnded(false);
    state.setTrack(track);
    state.setDuration(audio ? double(framesAvailable(*audio)) / audio->sampleRate() : 0.0);
    m_deck.transport().setDisplayPosition(0, 0.0);

    DeckCues& cues = m_deck.cues();
    state.setCuePoint(0);
    cues.cueIsUserSet = false;
    cues.cuePreviewing = false;
    cues.cueArmed = false;

    state.setGridOffset(0);
    state.setGridDetected(false);
    if (m_deck.onLoad)
        m_deck.onLoad();
    state.setGridConfidence(0);
    state.setGridDownbeatConfidence(std::nullopt);
    m_deck.grid().resetForLoad();
    state.setGridBackup(std::nullopt);
    state.setIsAnalyzingGrid(false);
    state.setGridAnalysisMessage(std::nullopt);
    state.setFirstKick(std::nullopt);

    state.setHotCues({});
    state.setHotCueNames({});
    state.setHotCueColors({});
    state.setHotLoopEnds({});
    state.setMemoryCues({});
    if (state.loopBeats())
        state.setLoopBeats(std::nullopt);
    state.setLoopIn(std::nullopt);
    m_deck.loops().lastLoop.reset();
    state.setSavedLoops({});
    if (state.rollBeats())
        state.setRollBeats(std::nullopt);
    m_deck.slipAnchor.reset();

    state.setEffectActive(std::nullopt);
    state.setFxActive(false);
    state.setFxKind(BeatEffects::Kind::none);
    m_deck.setEchoEnabled(true);
    m_deck.effects().newGeneration();

    state.setMarkers({});
    m_deck.marks().detectedMarkers.clear();
    state.setIntroEnd(std::nullopt);
    state.setOutroStart(std::nullopt);

    m_deck.sync().clearSync();
    m_deck.controls()->setPitch(0);
    m_deck.setKeyShift(0);
    m_deck.bendAmount = 0;
    if (DeckCore* core = m_deck.core())
        core->parameters.velocity.store(1.0);

    m_deck.send(DeckCommand::Kind::clearLoop);
    m_deck.send(DeckCommand::Kind::endSlip, 0, 0, false);

    state.setBpm(track.analysis ? track.analysis->bpm : std::nullopt);

    const auto loudness = track.analysis ? track.analysis->loudness : std::nullopt;
    m_deck.gainTrim = m_deck.settings().autoGainMatch && loudness && std::isfinite(*loudness)
                          ? std::clamp(std::pow(10.0, (-11 - *loudness) / 20), 0.5, 1.6)
                          : 1.0;
    if (m_deck.onGainChange)
        m_deck.onGainChange();

    state.setWaveform(std::nullopt);
    state.setArtwork({});
    state.setBackdrop({});

    DeckControls& strip = *m_deck.controls();
    for (const auto key : {DeckControls::Key::eqHigh, DeckControls::Key::eqMid, DeckControls::Key::eqLow,
                           DeckControls::Key::filter, DeckControls::Key::echo, DeckControls::Key::reverb})
        strip.set(key, 0);
    m_deck.applyEQ();
    m_deck.applyFilter();
    m_deck.pushFXConfiguration();
    m_deck.applyRate();

    // The track's DJ preparation, as the library keeps it for the account in force.
    const std::optional<DJMemory> memory = m_deck.memorySource ? m_deck.memorySource(track.id) : track.memory;
    m_deck.loadedMemoryAccount = m_deck.memoryAccount ? m_deck.memoryAccount() : QStringLiteral("local");
    bool gridTrusted = false;
    if (m_deck.settings().rememberCues && memory) {
        DeckGrid& grid = m_deck.grid();
        state.setGridBackup(memory->gridBackup);
        state.setHotCues(memory->hotCues);
        state.setHotCueNames(memory->hotCueNames);
        state.setHotCueColors(memory->hotCueColors);
        state.setHotLoopEnds(memory->hotLoopEnds);
        state.setMemoryCues(memory->memoryCues);
        state.setSavedLoops(memory->loops);
        state.setIntroEnd(memory->introEnd);
        state.setOutroStart(memory->outroStart);
        if (memory->bpm && *memory->bpm > 0)
            state.setBpm(memory->bpm);
        // A grid offset without any tempo means nothing.
        if (memory->gridOffset && state.bpm()) {
            state.setGridOffset(*memory->gridOffset);
            state.setGridDetected(true);
            state.setGridConfidence(memory->gridConfidence.value_or(0));
            state.setGridDownbeatConfidence(memory->gridDownbeatConfidence);
            grid.gridIsManual = memory->gridIsManual;
            grid.gridAnalysisVersion = memory->gridAnalysisVersion;
            gridTrusted = memory->gridIsManual == true || memory->gridAnalysisVersion == DeckGrid::analysisVersion;
        }
        if (memory->cuePoint) {
            state.setCuePoint(*memory->cuePoint);
            cues.cueIsUserSet = true;
        }
    }

    if (audio)
        attachAudio(audio);

    if (const auto& record = m_deck.services().recordSpan)
        record(QStringLiteral("Deck ") + m_deck.letter() + QStringLiteral(" laden"), millisecondsSince(started),
               QStringLiteral("angefordert: ") + track.title);

    auto stages = std::make_shared<Stages>();
    stages->deck = &m_deck;
    stages->audio = audio;
    stages->url = track.url;
    stages->title = track.title;
    stages->artworkURL = track.artworkURL;
    stages->id = track.id;
    stages->generation = m_generation;
    stages->bpm = state.bpm();
    stages->gridTrusted = gridTrusted;
    stages->whenReady = std::move(whenReady);
    runLoadStages(stages);
}

void DeckLoader::releaseAudio() {
    if (!m_audio)
        return;
    const std::shared_ptr<TrackAudio> released = std::exchange(m_audio, nullptr);
    if (DeckCore* core = m_deck.core()) {
        DeckCommand unload;
        unload.kind = DeckCommand::Kind::unload;
        // Accepted, the audio is retired under this command's serial and freed once the render
        // applied it; refused, the render goes on reading it and the queue keeps holding it.
        core->commands.sendHandover<DeckCore::kTrackSlot>(unload, nullptr);
    }
    // The other deck plays the same file: its decode goes on.
    if (m_deck.audioLookup && m_deck.audioLookup(released->url()) == released)
        return;
    released->cancel();
}

void DeckLoader::attachAudio(const std::shared_ptr<TrackAudio>& audio) {
    if (m_audio != audio) {
        releaseAudio();
        m_audio = audio;
    }
    const double length = double(framesAvailable(*audio)) / audio->sampleRate();
    if (length > 0) {
        m_deck.state().setDuration(length);
        if (m_deck.motion()->position() > length)
            m_deck.transport().setDisplayPosition(std::max(length - 0.02, 0.0));
    }
    if (DeckCore* core = m_deck.core()) {
        DeckCommand command;
        command.kind = DeckCommand::Kind::load;
        command.value = m_deck.motion()->position();
        command.samples = audio->samples();
        command.decoded = audio->decoded();
        command.complete = audio->complete();
        command.trackRate = audio->sampleRate();
        if (const auto sent =
                core->commands.sendHandover<DeckCore::kTrackSlot>(command, std::shared_ptr<const void>(audio)))
            m_deck.positionSerial = *sent;
    }
    if (m_deck.transport().pendingPlay) {
        m_deck.transport().pendingPlay = false;
        m_deck.transport().startPlayback();
    }
}

// MARK: the stages

void DeckLoader::runLoadStages(const std::shared_ptr<Stages>& stages) {
    if (stages->audio) {
        opened(stages);
        return;
    }
    const auto started = SteadyClock::now();
    const QString file = localFile(stages->url);
    m_deck.runInBackground(BackgroundWork::Priority::normal, [stages, file, started] {
        auto opened = TrackAudio::open(file);
        std::shared_ptr<TrackAudio> audio = opened ? *opened : nullptr;
        DJDeck::later(stages->deck, [stages, audio, started](DJDeck& deck) {
            if (const auto& record = deck.services().recordSpan)
                record(QStringLiteral("Öffnen"), millisecondsSince(started), stages->title);
            stages->audio = audio;
            deck.loader().opened(stages);
        });
    });
}

void DeckLoader::opened(const std::shared_ptr<Stages>& stages) {
    if (!current(*stages))
        return;
    DeckState& state = m_deck.state();
    const std::shared_ptr<TrackAudio> audio = stages->audio;
    if (!audio) {
        // The track stays loaded, so the DJ can load it again.
        state.setIsLoading(false);
        m_deck.transport().pendingPlay = false;
        state.setIsPlaying(false);
        state.setLoadError(localizedText(QStringLiteral("Audiodatei konnte nicht geöffnet werden. Bitte erneut laden.")));
        answerAudioReady(false);
        return;
    }
    if (m_audio != audio)
        attachAudio(audio);

    // Decoding, the cache entry and the cover run at the same time; they are awaited in the
    // order entry, decoding, cover.
    m_deck.runInBackground(BackgroundWork::Priority::normal, [stages, audio] {
        audio->decode();
        DJDeck::later(stages->deck, [stages](DJDeck& deck) {
            stages->decoded = true;
            deck.loader().advance(stages);
        });
    });
    const QUuid id = stages->id;
    const QString file = localFile(stages->url);
    m_deck.runInBackground(BackgroundWork::Priority::normal, [stages, id, file] {
        std::optional<AnalysisCache::Entry> entry = AnalysisCache::load(id, file);
        DJDeck::later(stages->deck, [stages, entry = std::move(entry)](DJDeck& deck) {
            stages->entry = entry;
            stages->entryRead = true;
            if (deck.loader().current(*stages) && entry) {
                // The cached waveform shows before decoding ends.
                deck.state().setWaveform(entry->waveform);
                if (!deck.state().bpm())
                    deck.state().setBpm(entry->estimatedBPM);
            } else if (deck.loader().current(*stages)) {
                // Nothing cached: waveform and grid are made while the file decodes.
                deck.loader().startWaveform(stages);
            }
            deck.loader().advance(stages);
        });
    });
    QPointer<DJDeck> deck(&m_deck);
    fetchCover(m_deck, stages->artworkURL, [deck, stages](QImage image) {
        if (!deck)
            return;
        stages->cover = std::move(image);
        stages->coverDone = true;
        deck->loader().applyCover(stages);
    });
}

void DeckLoader::advance(const std::shared_ptr<Stages>& stages) {
    if (!stages->entryRead || !stages->decoded || stages->analysing || !current(*stages))
        return;
    stages->analysing = true;
    DeckState& state = m_deck.state();
    const std::shared_ptr<TrackAudio>& audio = stages->audio;
    const std::int64_t decoded = audio->decoded()->load(std::memory_order_acquire);
    state.setDuration(double(framesAvailable(*audio)) / audio->sampleRate());
    if (decoded < 1) {
        m_deck.pause();
        state.setIsLoading(false);
        state.setLoadError(localizedText(QStringLiteral("Die Audiodatei enthält keine lesbaren Audiodaten.")));
        answerAudioReady(false);
        return;
    }
    answerAudioReady(true);
    if (!current(*stages))
        return;

    stages->advanced = true;
    if (stages->entry) {
        stages->waveform = stages->entry->waveform;
        stages->estimatedBPM = stages->entry->estimatedBPM;
        stages->waveformDone = true;
        analyse(stages);
        return;
    }
    startWaveform(stages);
    join(stages);
}

void DeckLoader::startWaveform(const std::shared_ptr<Stages>& stages) {
    if (stages->waveformStarted)
        return;
    stages->waveformStarted = true;
    const auto started = SteadyClock::now();
    // Without a tempo its estimate is a pass of its own beside the waveform's, and so is the
    // grid's measuring, which waits for no tempo; only the grid's fit waits for the estimate.
    const bool estimate = !stages->bpm;
    const bool measure = estimate && !stages->gridTrusted;
    stages->waveformParts = 2 + (estimate ? 1 : 0) + (measure ? 1 : 0);
    const auto partDone = [stages, started](DJDeck& deck) {
        if (--stages->waveformParts > 0 || !deck.loader().current(*stages))
            return;
        if (const auto& record = deck.services().recordSpan)
            record(QStringLiteral("Wellenform"), millisecondsSince(started), stages->title);
        if (stages->waveformHalves[0] && stages->waveformHalves[1])
            stages->waveform = TrackAudio::joinWaveform(std::move(*stages->waveformHalves[0]),
                                                        std::move(*stages->waveformHalves[1]));
        stages->waveformDone = true;
        if (stages->gridStarted)
            deck.loader().join(stages);
        else
            deck.loader().analyse(stages);
    };
    // The waveform's bands in two halves, one task each.
    for (const bool upper : {false, true}) {
        m_deck.runInBackground(BackgroundWork::Priority::background, [stages, partDone, upper] {
            auto half = stages->audio->makeWaveformHalf(100, upper, true);
            DJDeck::later(stages->deck, [stages, partDone, upper, half = std::move(half)](DJDeck& deck) mutable {
                stages->waveformHalves[upper ? 1 : 0] = std::move(half);
                partDone(deck);
            });
        });
    }
    if (measure) {
        m_deck.runInBackground(BackgroundWork::Priority::background, [stages, partDone] {
            std::optional<BeatGrid::Onsets> onsets = stages->audio->measureOnsets(true);
            DJDeck::later(stages->deck, [stages, partDone, onsets = std::move(onsets)](DJDeck& deck) mutable {
                stages->onsets = std::move(onsets);
                stages->onsetsMeasured = true;
                partDone(deck);
            });
        });
    }
    if (estimate) {
        m_deck.runInBackground(BackgroundWork::Priority::background, [stages, partDone] {
            const std::optional<double> bpm = stages->audio->estimateTempo(100, true);
            DJDeck::later(stages->deck, [stages, partDone, bpm](DJDeck& deck) {
                stages->estimatedBPM = bpm;
                partDone(deck);
            });
        });
    } else {
        // With a known tempo the grid does not wait for the waveform: both run at once.
        analyse(stages);
    }
}

void DeckLoader::analyse(const std::shared_ptr<Stages>& stages) {
    stages->gridStarted = true;
    const std::optional<double> tempo = stages->bpm ? stages->bpm : stages->estimatedBPM;
    stages->gridBPM = tempo;
    const auto& entry = stages->entry;
    if (!tempo || stages->gridTrusted) {
        stages->gridDone = true;
        join(stages);
        return;
    }
    if (entry && entry->grid && entry->gridInputBPM && std::abs(*entry->gridInputBPM - *tempo) < 0.0001) {
        stages->grid = entry->grid;
        stages->gridDone = true;
        join(stages);
        return;
    }
    const auto started = SteadyClock::now();
    m_deck.runInBackground(BackgroundWork::Priority::background, [stages, tempo, started] {
        std::optional<BeatGrid::Result> grid;
        if (!stages->onsetsMeasured) {
            grid = stages->audio->detectBeatGrid(*tempo, true);
        } else if (stages->onsets) {
            if (const auto details = BeatGrid::detectInOnsets(*stages->onsets, *tempo))
                grid = details->result;
        }
        DJDeck::later(stages->deck, [stages, grid, started](DJDeck& deck) {
            if (const auto& record = deck.services().recordSpan)
                record(QStringLiteral("Raster"), millisecondsSince(started), stages->title);
            stages->grid = grid;
            stages->gridDone = true;
            // The cache learns of the grid also when a newer load superseded this one.
            deck.loader().join(stages);
        });
    });
}

void DeckLoader::join(const std::shared_ptr<Stages>& stages) {
    // Results that came in while the file still decoded wait for it.
    if (stages->advanced && stages->waveformDone && stages->gridDone && !stages->finished)
        finish(stages);
}

void DeckLoader::finish(const std::shared_ptr<Stages>& stages) {
    stages->finished = true;
    const auto& entry = stages->entry;
    if (stages->waveform && (!entry || (!entry->grid && stages->grid))) {
        AnalysisCache::Entry written;
        written.waveform = *stages->waveform;
        written.estimatedBPM = stages->estimatedBPM;
        written.grid = stages->grid;
        written.gridInputBPM = stages->grid ? stages->gridBPM : std::nullopt;
        const QUuid id = stages->id;
        const QString file = localFile(stages->url);
        m_deck.runInBackground(BackgroundWork::Priority::background,
                               [written, id, file] { AnalysisCache::store(written, id, file); });
    }
    if (!current(*stages))
        return;
    m_deck.grid().applyAnalysis(stages->waveform, stages->estimatedBPM, stages->grid, m_deck.state().artwork());
    m_deck.stems().checkCachedStems(stages->audio);
    if (stages->whenReady)
        stages->whenReady();

    if (entry && entry->legacyBands) {
        // An outdated cache file: rewritten now when preparation may run, else remembered.
        const DeckServices& services = m_deck.services();
        const QString file = localFile(stages->url);
        if (!services.allowsPreparation || services.allowsPreparation()) {
            const std::optional<BeatGrid::Result> keep = stages->grid ? stages->grid : entry->grid;
            const std::optional<double> keepBPM = stages->grid ? stages->gridBPM : entry->gridInputBPM;
            const std::optional<double> estimated = stages->estimatedBPM;
            m_deck.runInBackground(BackgroundWork::Priority::idle, [stages, keep, keepBPM, estimated, file] {
                const std::optional<Waveform> waveform = stages->audio->makeWaveform(100, false).waveform;
                if (!waveform)
                    return;
                AnalysisCache::Entry upgraded;
                upgraded.waveform = *waveform;
                upgraded.estimatedBPM = estimated;
                upgraded.grid = keep;
                upgraded.gridInputBPM = keepBPM;
                AnalysisCache::store(upgraded, stages->id, file);
                DJDeck::later(stages->deck, [stages, waveform](DJDeck& deck) {
                    if (deck.loader().current(*stages))
                        deck.state().setWaveform(waveform);
                });
            });
        } else if (services.upgrades) {
            services.upgrades->remember(stages->id, file);
        }
    }
    stages->analysed = true;
    applyCover(stages);
}

void DeckLoader::applyCover(const std::shared_ptr<Stages>& stages) {
    if (!stages->analysed || !stages->coverDone)
        return;
    const auto url = stages->artworkURL;
    const int generation = stages->generation;
    showCover(stages->deck, stages->cover, [generation, url](DJDeck& deck) {
        return deck.loader().loadGeneration() == generation && deck.track() && deck.track()->artworkURL == url;
    });
}

// MARK: a tag edit of the loaded track

void DeckLoader::refreshLoadedTrack(const PlayerTrack& edited) {
    DeckState& state = m_deck.state();
    if (!state.track() || state.track()->id != edited.id)
        return;
    PlayerTrack track = *state.track();
    track.title = edited.title;
    state.setTrack(track);
    track.subtitle = edited.subtitle;
    state.setTrack(track);
    track.artworkURL = edited.artworkURL;
    state.setTrack(track);

    const QUuid id = edited.id;
    const std::optional<QUrl> url = edited.artworkURL;
    QPointer<DJDeck> deck(&m_deck);
    fetchCover(m_deck, url, [deck, id, url](QImage image) {
        showCover(deck, image, [id, url](DJDeck& deck) {
            return deck.track() && deck.track()->id == id && deck.track()->artworkURL == url;
        });
    });
}

}  // namespace marovelle
