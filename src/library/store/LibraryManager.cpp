#include "library/store/LibraryManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "library/model/Coding.h"
#include "library/model/CommunityTrack.h"
#include "library/settings/AppSettings.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

QPointer<LibraryManager> g_current;

}  // namespace

LibraryManager::LibraryManager(AppSettings& settings, BackgroundWork& work, QObject* parent)
    : LibraryManager(settings, work, Options(), parent) {}

LibraryManager::LibraryManager(AppSettings& settings, BackgroundWork& work, Options options, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_work(work),
      m_hooks(std::move(options.hooks)),
      m_addIns(options.addIns),
      m_ownClock(options.clock ? nullptr : Clock::system()),
      m_clock(options.clock ? *options.clock : *m_ownClock),
      m_automaticallyStart(options.automaticallyStart),
      m_tracks([this] { jobsDidChange(); }),
      m_lists(m_tracks, m_hooks, [this] { saveSoon(); }),
      m_memory(m_tracks, m_hooks, m_clock,
               {.saveSoon = [this] { saveSoon(); },
                .memoryChanged = [this] { refreshCounts(); },
                .flushDue = [this] { flushMemoryWork(); }}),
      m_queue(*this, settings, work, m_addIns, m_hooks, m_clock, m_automaticallyStart),
      m_analysis(m_tracks, m_memory, work, m_clock, m_automaticallyStart, m_counts, [this] { return m_liveMode; }),
      m_document(options.libraryPath.value_or(QDir(AppSettings::dataFolder()).filePath(QStringLiteral("library.json"))),
                 m_hooks, m_clock, [this] { saveLibrary(false); }),
      m_queueStartAfterLoad(m_clock, [this] { startQueuedJobs(); }),
      m_postLoadPass(m_clock, [this] { postLoadPass(); }) {
    connect(&m_lists, &LibraryPlaylists::playlistsChanged, this, &LibraryManager::playlistsChanged);
    connect(&m_lists, &LibraryPlaylists::foldersChanged, this, &LibraryManager::foldersChanged);
    connect(&m_lists, &LibraryPlaylists::smartPlaylistsChanged, this, &LibraryManager::smartPlaylistsChanged);
    connect(&m_analysis, &AnalysisScheduler::analyzingChanged, this, &LibraryManager::analyzingChanged);
    connect(&m_analysis, &AnalysisScheduler::pausedChanged, this, &LibraryManager::analysisPausedChanged);
    connect(&m_queue, &ImportQueue::pausedChanged, this, [this] {
        emit queuePausedChanged();
        publishQueueStatus();
        saveSoon();
    });
    connect(&m_document, &LibraryDocument::readableChanged, this, &LibraryManager::libraryReadableChanged);
    connect(&m_document, &LibraryDocument::saved, this, &LibraryManager::librarySaved);

    loadLibrary();
}

LibraryManager::~LibraryManager() {
    // Writes handed over must finish before the store's state goes away.
    m_document.drain();
}

LibraryManager* LibraryManager::current() {
    return g_current.data();
}

void LibraryManager::setCurrent(LibraryManager* store) {
    g_current = store;
}

void LibraryManager::noteDuplicateImport(const QString& originalTitle) {
    ++m_duplicateImports;
    m_lastDuplicateTitle = originalTitle;
    emit duplicateImportsChanged();
}

void LibraryManager::setLastMessage(const std::optional<QString>& message) {
    if (m_lastMessage == message)
        return;
    m_lastMessage = message;
    emit lastMessageChanged();
}

// ---------------------------------------------------------------- writes

// ---------------------------------------------------------------- lookups



std::vector<Job> LibraryManager::tracks(const UserPlaylist& playlist) const {
    const auto& byID = jobsByID();
    std::vector<Job> out;
    out.reserve(playlist.trackIDs.size());
    for (const QUuid& id : playlist.trackIDs) {
        const auto it = byID.constFind(id);
        if (it != byID.cend())
            out.push_back(jobs()[size_t(*it)]);
    }
    return out;
}

// ---------------------------------------------------------------- change handling

void LibraryManager::jobsDidChange() {
    emit jobsChanged();
    refreshCounts();
    saveSoon();
    // The import pulse refresh and the queue's idle bookkeeping join here with the queue.
    if (!m_restoring)
        continueAnalysis();
    if (m_hooks.setBadge)
        m_hooks.setBadge(m_counts.active + m_counts.queued);
    if (m_hooks.playableChanged && playableMayHaveChanged()) {
        const std::vector<TrackFacts>& facts = m_tracks.facts();
        m_hooks.playableChanged(jobs().select([&](size_t i) { return facts[i].playable; }));
    }
    publishQueueStatus();
    m_queue.tracksChanged();
}


// The feed hears of a write only when it added, removed or changed a playable track.
bool LibraryManager::playableMayHaveChanged() const {
    const TrackList::LastWrite& write = m_tracks.lastWrite();
    if (write.moved)
        return true;
    const std::vector<TrackFacts>& facts = m_tracks.facts();
    for (size_t k = 0; k < write.replaced.size(); ++k) {
        if (write.replacedFacts[k].playable || facts[write.replaced[k]].playable)
            return true;
    }
    for (size_t i = write.firstAppended; i < facts.size(); ++i) {
        if (facts[i].playable)
            return true;
    }
    return false;
}

void LibraryManager::setLiveMode(bool live) {
    if (m_liveMode == live)
        return;
    m_liveMode = live;
    if (m_hooks.setGovernorLive)
        m_hooks.setGovernorLive(live);
    if (!live) {
        startQueuedJobs();
        if (m_hooks.scheduleDJPreparationSync)
            m_hooks.scheduleDJPreparationSync();
    }
}

int LibraryManager::applyRemoteRatings(const QHash<QString, std::pair<int, Date>>& ratings,
                                       const QHash<QUuid, QString>& keys) {
    int count = 0;
    m_tracks.write([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            const Job& j = draft[i];
            const auto key = keys.constFind(j.id);
            if (key == keys.cend())
                continue;
            const auto entry = ratings.constFind(*key);
            if (entry == ratings.cend())
                continue;
            const auto [value, date] = *entry;
            const std::optional<int> remote = value >= 1 && value <= 6 ? std::optional<int>(value) : std::nullopt;
            if (j.rating == remote)
                continue;
            if (!j.ratedAt || date > *j.ratedAt) {
                Job& changed = draft.edit(i);
                changed.rating = remote;
                changed.ratedAt = date;
                ++count;
            }
        }
    });
    return count;
}

// ---------------------------------------------------------------- counters

std::pair<LibraryManager::Counts, std::vector<LibraryManager::LoadedPlaylist>> LibraryManager::computeCounts(
    const JobList& jobs, const std::function<bool(const Job&)>& hasGrid) {
    std::vector<TrackFacts> facts;
    facts.reserve(jobs.size());
    for (const Job& j : jobs)
        facts.push_back(TrackFacts::of(j));
    return countTracks(jobs, facts, [&](size_t i) { return hasGrid ? hasGrid(jobs[i]) : facts[i].grid.offset; });
}

std::pair<LibraryManager::Counts, std::vector<LibraryManager::LoadedPlaylist>> LibraryManager::countTracks(
    const JobList& jobs, const std::vector<TrackFacts>& facts, const std::function<bool(size_t)>& hasGrid) {
    Counts c;
    c.total = int(facts.size());
    double sum = 0;
    double running = 0;
    std::vector<LoadedPlaylist> loaded;
    QHash<QString, size_t> loadedIndex;

    for (size_t i = 0; i < facts.size(); ++i) {
        const TrackFacts& f = facts[i];
        if (f.hasPlaylist) {
            const Job& j = jobs[i];
            auto it = loadedIndex.constFind(*j.playlistID);
            if (it == loadedIndex.cend()) {
                it = loadedIndex.insert(*j.playlistID, loaded.size());
                loaded.push_back({*j.playlistID, j.playlistTitle.value_or(QStringLiteral("Playlist")), 0, false});
            }
            LoadedPlaylist& entry = loaded[*it];
            ++entry.count;
            entry.active = entry.active || Job::State(f.kind).isOpen();
        }
        const double p = std::max(0.0, f.progress);
        switch (f.kind) {
        case Job::State::queued:
            ++c.queued;
            break;
        case Job::State::resolving:
            ++c.active;
            break;
        case Job::State::downloading:
            ++c.active;
            sum += 0.8 * p;
            running += 0.8 * p;
            break;
        case Job::State::converting:
            ++c.active;
            sum += 0.8 + 0.2 * p;
            running += 0.8 + 0.2 * p;
            break;
        case Job::State::failed:
            ++c.failed;
            ++c.clearable;
            sum += 1;
            break;
        case Job::State::cancelled:
            ++c.cancelled;
            ++c.clearable;
            sum += 1;
            break;
        case Job::State::done: {
            ++c.done;
            sum += 1;
            if (f.lastPlayed && f.playable)
                ++c.lastPlayed;
            if (f.fileMissing) {
                ++c.missing;
            } else if (f.hasOutputPath) {
                const bool noGrid = !hasGrid(i);
                if (!f.hasBPM || !f.hasKey || noGrid) {
                    ++c.needsAnalysis;
                    c.missingBPM += f.hasBPM ? 0 : 1;
                    c.missingKey += f.hasKey ? 0 : 1;
                    c.missingGrid += noGrid ? 1 : 0;
                }
            }
            if (f.duration >= 0)
                c.playtime += f.duration;
            break;
        }
        }
    }
    c.progress = c.total > 0 ? std::min(sum / c.total, 1.0) : 0;
    c.runningProgress = running;
    return {c, std::move(loaded)};
}

void LibraryManager::refreshCounts() {
    // The grid counters read the memory the analysis pass reads: the active account's.
    const QString account = activeAccountKey();
    const std::vector<TrackFacts>& facts = m_tracks.facts();
    auto [counts, loaded] = countTracks(jobs(), facts, [&](size_t i) {
        return m_memory.gridOf(facts[i], jobs()[i], account).offset;
    });
    if (counts != m_counts) {
        m_counts = counts;
        emit countsChanged();
    }
    if (loaded != m_loadedPlaylists) {
        m_loadedPlaylists = std::move(loaded);
        emit loadedPlaylistsChanged();
    }
}

// ---------------------------------------------------------------- DJ memory per account

void LibraryManager::flushMemoryWork() {
    if (holdsDJMemory())
        saveLibrary(true);
    else
        flushPendingMemory();
}

// ---------------------------------------------------------------- plays, ratings, identity

void LibraryManager::recordPlay(const QUuid& trackID) {
    const auto& byID = jobsByID();
    const auto it = byID.constFind(trackID);
    if (it == byID.cend())
        return;
    // Two writes, the count first.
    const size_t index = size_t(*it);
    m_tracks.write([&](JobList::Draft& draft) {
        Job& j = draft.edit(index);
        j.playCount = j.playCount.value_or(0) + 1;
    }, true);
    m_tracks.write([&](JobList::Draft& draft) { draft.edit(index).lastPlayedAt = Date::now(); }, true);
}

void LibraryManager::recordSkip(const QUuid& trackID) {
    const auto& byID = jobsByID();
    const auto it = byID.constFind(trackID);
    if (it == byID.cend())
        return;
    const size_t index = size_t(*it);
    m_tracks.write([&](JobList::Draft& draft) {
        Job& j = draft.edit(index);
        j.skipCount = j.skipCount.value_or(0) + 1;
    }, true);
    m_tracks.write([&](JobList::Draft& draft) { draft.edit(index).lastSkippedAt = Date::now(); }, true);
}

void LibraryManager::applyRating(Job& track, std::optional<int> rating, Date date) {
    if (track.rating == rating)
        return;
    track.rating = rating;
    track.ratedAt = date;
}

void LibraryManager::storeAudioIdentity(const std::optional<AudioIdentity>& identity, const QUuid& trackID,
                                        const QString& path) {
    const auto track = job(trackID);
    if (!track || track->outputPath != path)
        return;
    if (!QFileInfo::exists(path)) {
        markFileMissing(trackID);
        return;
    }
    const std::optional<AudioIdentity> previous = track->audioIdentity;
    if (previous && identity != previous)
        m_memory.dropPending(trackID);
    updateJob(trackID, [&](Job& j) { applyFileIdentity(j, identity, path); });
    rekeyPreparations(trackID, previous);
}

void LibraryManager::applyFileIdentity(Job& track, const std::optional<AudioIdentity>& identity, const QString& path) {
    if (track.audioIdentity && identity != track.audioIdentity) {
        // Other audio: its cues, grid and analysis belonged to the old file.
        track.dj.reset();
        track.analysis.reset();
    }
    track.audioIdentity = identity;
    track.fileMissing = !QFileInfo::exists(path);
}

void LibraryManager::mergeAnalysis(Job& track, const AudioAnalysis& analysis) {
    if (!track.analysis) {
        track.analysis = analysis;
        return;
    }
    AudioAnalysis& a = *track.analysis;
    if (!a.bpm)
        a.bpm = analysis.bpm;
    if (!a.key)
        a.key = analysis.key;
    if (!a.loudness)
        a.loudness = analysis.loudness;
    if (!a.truePeak)
        a.truePeak = analysis.truePeak;
}

void LibraryManager::markFileMissing(const QUuid& trackID) {
    updateJob(trackID, [](Job& j) { j.fileMissing = true; });
}

}  // namespace marovelle
