// Backups, relink, preparation accounts and shared preparation: the store's operations for
// the library maintenance services.
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include "library/analysis/AudioIdentityComputation.h"
#include "library/model/Coding.h"
#include "library/model/CommunityTrack.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

QString jobKey(const QUuid& id) {
    return QStringLiteral("job:") + coding::uuidText(id);
}

bool fileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Identifies tracks' files one at a time off the main thread and stores each result at once,
// so the work done before a stop remains. Stops when cancelled, live, or the account changed.
struct IdentityRun : std::enable_shared_from_this<IdentityRun> {
    QPointer<LibraryManager> store;
    std::vector<std::pair<QUuid, QString>> work;
    size_t next = 0;
    QString account;
    LibraryManager::CancelToken cancel;
    bool passCancel = false;
    std::function<void(bool completed)> done;

    bool stopped() const {
        return (cancel && cancel->load()) || !store || store->liveMode() || store->activeAccountKey() != account;
    }

    void step() {
        while (true) {
            if (stopped()) {
                done(false);
                return;
            }
            if (next == work.size()) {
                done(true);
                return;
            }
            if (work[next].second.toLower().endsWith(QLatin1StringView(".mp3")))
                break;
            ++next;
        }
        const auto [id, path] = work[next++];
        store->work().run(BackgroundWork::Priority::background, [self = shared_from_this(), id, path] {
            std::optional<AudioIdentity> identity;
            if (self->passCancel) {
                const auto cancel = self->cancel;
                if (auto computed = computeAudioIdentity(path, [cancel] { return cancel && cancel->load(); }))
                    identity = *computed;
            } else {
                identity = LibraryManager::computeFileIdentity(path);
            }
            LibraryManager* target = self->store.data();
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target,
                [self, id, path, identity] {
                    if (self->stopped()) {
                        self->done(false);
                        return;
                    }
                    self->store->storeAudioIdentity(identity, id, path);
                    self->step();
                },
                Qt::QueuedConnection);
        });
    }
};

}  // namespace

// ---------------------------------------------------------------- overview

const LibraryOverview& LibraryManager::overview() {
    return m_overviewCache.overview(jobsRevision(), jobs());
}

// ---------------------------------------------------------------- backups

void LibraryManager::attachBackups(LibraryBackups& backups) {
    m_hooks.preSaveBackup = [&backups] { backups.backupIfDue(); };
    m_hooks.onDisk = [&backups](int tracks, int playlists) { backups.setOnDisk(tracks, playlists); };
    m_hooks.backupBeforeRestore = [&backups] { backups.backupNow(LibraryBackups::Reason::restore); };
    m_hooks.backupNow = [&backups](LibraryBackups::Reason reason) { return backups.backupNow(reason); };
    // What the load found on disk; the document is not read a second time for it.
    if (const auto& counts = m_document.countsAtRead())
        backups.setOnDisk(counts->first, counts->second);
}

std::optional<LibraryBackups::Outcome> LibraryManager::backupLibrary(LibraryBackups::Reason reason) {
    if (!libraryReadable() || !m_hooks.backupNow)
        return std::nullopt;
    saveLibrary(true);
    return m_document.backupNow(reason);
}

// ---------------------------------------------------------------- relink

LibraryManager::RelinkInputs LibraryManager::relinkInputs() const {
    RelinkInputs inputs;
    for (const Job& j : jobs()) {
        if (j.state.kind != Job::State::done)
            continue;
        if (j.fileMissing)
            inputs.missing.push_back(j);
        else if (j.outputPath)
            inputs.usedPaths.push_back(*j.outputPath);
    }
    return inputs;
}

void LibraryManager::relinkVerdict(const QString& path, const QUuid& trackID,
                                   std::function<void(std::optional<LibraryRelink::Verdict>)> done) {
    const auto track = job(trackID);
    if (!track) {
        done(std::nullopt);
        return;
    }
    std::vector<std::pair<QString, QString>> others;
    for (const Job& j : jobs()) {
        if (j.id != trackID && j.outputPath)
            others.emplace_back(*j.outputPath, j.title);
    }
    m_work.run(BackgroundWork::Priority::normal, [self = QPointer(this), path, others = std::move(others),
                                                 expected = track->duration, own = track->audioIdentity,
                                                 done = std::move(done)] {
        LibraryRelink::Verdict verdict;
        verdict.expected = expected;
        const QString name = path.section(u'/', -1);
        const QString key = LibraryRelink::pathKey(path);
        for (const auto& [otherPath, title] : others) {
            if (otherPath.section(u'/', -1).compare(name, Qt::CaseInsensitive) == 0 &&
                LibraryRelink::pathKey(otherPath) == key) {
                verdict.owner = title;
                break;
            }
        }
        verdict.found = LibraryRelink::measureDuration(path);
        const bool lengthDiffers = expected && *expected > 0 && verdict.found && std::abs(*verdict.found - *expected) > 1.0;
        if (!lengthDiffers) {
            const bool mp3 = QFileInfo(path).suffix().toLower() == QLatin1StringView("mp3");
            if (mp3) {
                if (const auto identity = computeAudioIdentity(path); identity && identity->isValid())
                    verdict.identity = *identity;
            }
            if (own && own->isValid())
                verdict.identityDiffers = !mp3 || (verdict.identity && verdict.identity->sha256 != own->sha256);
        }
        if (LibraryManager* store = self.data())
            QMetaObject::invokeMethod(store, [done, verdict] { done(verdict); }, Qt::QueuedConnection);
    });
}

LibraryRelink::Undo LibraryManager::applyRelink(const std::vector<LibraryRelink::Change>& changes,
                                                std::optional<LibraryBackups::Reason> reason) {
    LibraryRelink::Undo undo;
    if (changes.empty())
        return undo;
    if (reason && libraryReadable()) {
        saveLibrary(true);
        m_document.backupNow(*reason);
    }
    const auto& byID = jobsByID();
    m_tracks.write([&](JobList::Draft& draft) {
        for (const LibraryRelink::Change& change : changes) {
            const auto it = byID.constFind(change.id);
            if (it == byID.cend())
                continue;
            const Job& found = draft[size_t(*it)];
            if (found.state.kind != Job::State::done || found.outputPath != change.from)
                continue;
            Job& j = draft.edit(size_t(*it));
            undo.entries.push_back({j.id, j.outputPath, j.url, j.fileMissing, j.audioIdentity, change.to});
            if (j.isImport && j.outputPath && j.url == *j.outputPath)
                j.url = change.to;
            j.outputPath = change.to;
            j.fileMissing = !fileExists(change.to);
            if (change.identity)
                j.audioIdentity = change.identity;
        }
    });
    return undo;
}

int LibraryManager::undoRelink(const LibraryRelink::Undo& undo) {
    const auto& byID = jobsByID();
    int restored = 0;
    m_tracks.write([&](JobList::Draft& draft) {
        for (const LibraryRelink::Undo::Entry& entry : undo.entries) {
            const auto it = byID.constFind(entry.id);
            if (it == byID.cend())
                continue;
            const std::optional<QString>& output = draft[size_t(*it)].outputPath;
            if (!output || *output != entry.to)
                continue;
            Job& j = draft.edit(size_t(*it));
            j.outputPath = entry.outputPath;
            j.url = entry.url;
            j.audioIdentity = entry.audioIdentity;
            j.fileMissing = !j.outputPath || !fileExists(*j.outputPath);
            ++restored;
        }
    });
    return restored;
}

// ---------------------------------------------------------------- shared preparation

std::vector<SocialTrack> LibraryManager::sharedTracks(const UserPlaylist& playlist) const {
    const std::vector<SocialTrack> references = playlist.referenceTracks.value_or(std::vector<SocialTrack>{});
    const QHash<QString, Job> matches = matchLocalJobs(jobs(), references);
    std::vector<SocialTrack> out;
    for (const Job& j : tracks(playlist)) {
        const auto community = CommunityTrack::fromJob(j);
        if (!community)
            continue;
        SocialTrack shared{community->id, community->title, community->artist, community->bpm,
                           community->musical_key, std::nullopt, std::nullopt};
        const std::optional<DJMemory> memory = djMemory(j.id);
        if (j.audioIdentity && j.audioIdentity->isValid()) {
            shared.audio_identity = j.audioIdentity;
            shared.preparation = TrackPreparation::make(j.analysis, memory).sanitized(*j.audioIdentity);
        }
        out.push_back(std::move(shared));
    }
    for (size_t i = 0; i < references.size(); ++i) {
        if (matches.contains(references[i].id))
            continue;
        out.insert(out.begin() + qsizetype(std::min(i, out.size())), references[i]);
    }
    QSet<QString> seen;
    std::erase_if(out, [&](const SocialTrack& t) {
        if (seen.contains(t.id))
            return true;
        seen.insert(t.id);
        return false;
    });
    return out;
}

void LibraryManager::preparedSharedTracks(const UserPlaylist& playlist, CancelToken cancel,
                                          std::function<void(std::optional<std::vector<SocialTrack>>)> done) {
    if (m_liveMode) {
        done(std::nullopt);
        return;
    }
    auto run = std::make_shared<IdentityRun>();
    run->store = this;
    run->account = activeAccountKey();
    run->cancel = std::move(cancel);
    for (const Job& j : tracks(playlist)) {
        if (j.outputPath)
            run->work.emplace_back(j.id, *j.outputPath);
    }
    run->done = [this, id = playlist.id, account = run->account, done = std::move(done)](bool completed) {
        if (!completed || activeAccountKey() != account) {
            done(std::nullopt);
            return;
        }
        const auto stored = this->playlist(id);
        if (!stored) {
            done(std::nullopt);
            return;
        }
        done(sharedTracks(*stored));
    };
    run->step();
}

void LibraryManager::refreshIdentities(const std::vector<SocialTrack>& shared, CancelToken cancel,
                                       std::function<void()> done) {
    QSet<QString> wanted;
    for (const SocialTrack& t : shared) {
        if (t.audio_identity)
            wanted.insert(t.audio_identity->sha256);
    }
    auto run = std::make_shared<IdentityRun>();
    run->store = this;
    run->account = activeAccountKey();
    run->cancel = std::move(cancel);
    run->passCancel = true;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::done && j.outputPath &&
            (!j.audioIdentity || wanted.contains(j.audioIdentity->sha256)))
            run->work.emplace_back(j.id, *j.outputPath);
    }
    run->done = [done = std::move(done)](bool) {
        if (done)
            done();
    };
    run->step();
}

void LibraryManager::storeSharedPreparations(const std::vector<SocialTrack>& references,
                                             const QHash<QString, Job>& matches, const QString& account) {
    if (activeAccountKey() != account)
        return;
    const bool local = account == QLatin1StringView("local");
    for (const SocialTrack& reference : references) {
        const auto match = matches.constFind(reference.id);
        if (!reference.audio_identity || match == matches.cend())
            continue;
        const auto track = job(match->id);
        if (!track || track->audioIdentity != reference.audio_identity || !reference.preparation)
            continue;
        const auto document = reference.preparation->sanitized(*reference.audio_identity);
        if (!document)
            continue;
        if (document->analysis) {
            const AudioAnalysis analysis = *document->analysis;
            updateJob(track->id, [&](Job& j) { mergeAnalysis(j, analysis); });
        }
        const std::optional<DJMemory> existing = local ? djMemory(track->id) : accountMemory(track->id, account);
        // A preparation the user already has is never replaced.
        if (existing || !document->memory)
            continue;
        setDJMemory(*document->memory, track->id, account);
        if (!local)
            m_memory.markInherited(account, preparationKey(*track));
    }
}

std::optional<TrackPreparation> LibraryManager::sharedPreparation(const AudioIdentity& identity) const {
    const QString account = activeAccountKey();
    for (const UserPlaylist& p : playlists()) {
        if (p.origin && p.origin->account != account)
            continue;
        for (const SocialTrack& reference : p.referenceTracks.value_or(std::vector<SocialTrack>{})) {
            if (reference.audio_identity != identity)
                continue;
            if (reference.preparation) {
                if (auto document = reference.preparation->sanitized(identity))
                    return document;
            }
            break;
        }
    }
    return std::nullopt;
}

std::optional<AudioIdentity> LibraryManager::computeFileIdentity(const QString& path) {
    const auto identity = computeAudioIdentity(path);
    return identity ? std::optional<AudioIdentity>(*identity) : std::nullopt;
}

}  // namespace marovelle
