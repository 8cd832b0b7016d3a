// The import queue: the pump, pause and cancel, order and retries, removal with undo and
// the Trash.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "text/TextLookup.h"
#include "library/addins/AddInManager.h"
#include "library/formats/AudioFileCollection.h"
#include "library/model/Coding.h"
#include "library/model/ComposedMessage.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/process/BackgroundThrottle.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

namespace {

bool isOpen(const Job& job) {
    switch (job.state.kind) {
    case Job::State::queued:
    case Job::State::resolving:
    case Job::State::downloading:
    case Job::State::converting:
        return true;
    default:
        return false;
    }
}

bool isRunning(const Job& job) {
    return isOpen(job) && job.state.kind != Job::State::queued;
}

bool isFailedOrCancelled(const Job& job) {
    return job.state.kind == Job::State::failed || job.state.kind == Job::State::cancelled;
}

void resetToQueued(Job& job) {
    job.state = Job::State::queued;
    job.progress = 0;
    job.detail.clear();
    job.outputPath.reset();
    job.analysis.reset();
}

// Position behind the last open job, or none when no job is open.
template <class List>
std::optional<size_t> behindLastOpen(const List& jobs) {
    for (size_t i = jobs.size(); i > 0; --i) {
        if (isOpen(jobs[i - 1]))
            return i;
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- pump

void LibraryManager::startQueuedJobs() {
    if (!m_automaticallyStart || m_queuePaused || m_terminating || !m_hooks.runImport)
        return;
    const qint64 limit = backgroundThrottled.load() ? 1 : std::max<qint64>(1, m_settings.maxConcurrent());
    const qint64 running = m_inFlight.size();
    std::vector<QUuid> started;
    m_tracks.write([&](JobList::Draft& draft) {
        size_t next = 0;
        while (running + qint64(started.size()) < limit) {
            while (next < draft.size() &&
                   (draft[next].state.kind != Job::State::queued || m_inFlight.contains(draft[next].id)))
                ++next;
            if (next == draft.size())
                break;
            Job& j = draft.edit(next);
            j.state = j.isPlaceholder ? Job::State::resolving : Job::State::downloading;
            j.detail = j.isPlaceholder ? localizedText(QStringLiteral("Informationen werden geladen …"))
                                       : localizedText(QStringLiteral("Verbinde …"));
            j.progress = -1;
            m_inFlight.insert(j.id);
            started.push_back(j.id);
        }
    });
    if (started.empty())
        return;
    for (const QUuid& id : started) {
        QTimer::singleShot(0, this, [this, id] {
            checkpoint(id, [this, id](bool goOn) {
                if (goOn && m_hooks.runImport)
                    m_hooks.runImport(id);
                else
                    importEnded(id, true);
            });
        });
    }
}

void LibraryManager::importEnded(const QUuid& jobID, bool cancelled) {
    m_inFlight.remove(jobID);
    m_runners.erase(jobID);
    if (cancelled && m_postponed.remove(jobID)) {
        if (const auto index = m_tracks.indexOf(jobID)) {
            m_progressStamp.remove(jobID);
            // Its cancel mark would stop the next run at its first checkpoint.
            m_cancelledIDs.remove(jobID);
            m_tracks.write([&](JobList::Draft& draft) {
                Job j = draft[*index];
                draft.erase(*index);
                j.state = Job::State::queued;
                j.progress = 0;
                j.detail.clear();
                draft.insert(behindLastOpen(draft).value_or(std::min(*index, draft.size())), std::move(j));
            }, true);
        }
    }
    if (m_retryAfterStop.remove(jobID))
        retry(jobID);
    startQueuedJobs();
}

void LibraryManager::requeue(const QUuid& jobID) {
    updateJob(jobID, resetToQueued);
}

// ---------------------------------------------------------------- pause and cancel

void LibraryManager::cancelJobs(const QSet<QUuid>& ids) {
    std::vector<std::function<void()>> waiters;
    m_tracks.write([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            const Job& j = draft[i];
            if (!ids.contains(j.id) || !isOpen(j))
                continue;
            if (m_inFlight.contains(j.id)) {
                m_cancelledIDs.insert(j.id);
                if (const auto runner = m_runners.find(j.id); runner != m_runners.end())
                    runner->second->cancel();
                AddInManager::shared().cancel(j.id);
                if (auto waiter = m_pauseWaiters.extract(j.id))
                    waiters.push_back(std::move(waiter.mapped()));
            }
            draft.update(i, [](Job& cancelled) {
                cancelled.state = Job::State::cancelled;
                cancelled.progress = 0;
                cancelled.detail.clear();
            });
        }
    });
    // Only now: a released import may end its run and write the jobs itself.
    for (auto& waiter : waiters)
        waiter();
    startQueuedJobs();
}

void LibraryManager::cancelAllImports() {
    m_retryAfterStop.clear();
    m_postponed.clear();
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (isOpen(j))
            ids.insert(j.id);
    }
    cancelJobs(ids);
}

void LibraryManager::cancelQueuedImports() {
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::queued)
            ids.insert(j.id);
    }
    cancelJobs(ids);
}

void LibraryManager::cancelPlaylistImports(const QString& playlistID) {
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (isOpen(j) && j.playlistID == playlistID)
            ids.insert(j.id);
    }
    cancelJobs(ids);
}

void LibraryManager::pauseQueue() {
    if (m_queuePaused)
        return;
    m_queuePaused = true;
    emit queuePausedChanged();
    for (auto& [id, runner] : m_runners)
        runner->pause();
    AddInManager::shared().pauseAll();
    publishQueueStatus();
    saveSoon();
}

void LibraryManager::resumeQueue() {
    if (!m_queuePaused)
        return;
    m_queuePaused = false;
    emit queuePausedChanged();
    for (auto& [id, runner] : m_runners)
        runner->resume();
    AddInManager::shared().resumeAll();
    auto waiters = std::exchange(m_pauseWaiters, {});
    for (auto& [id, waiter] : waiters)
        waiter();
    publishQueueStatus();
    saveSoon();
    startQueuedJobs();
}

void LibraryManager::checkpoint(const QUuid& jobID, std::function<void(bool)> done) {
    const bool stop = m_cancelledIDs.contains(jobID) || !jobsByID().contains(jobID) || m_terminating;
    if (m_queuePaused && !stop) {
        m_pauseWaiters[jobID] = [this, jobID, done = std::move(done)]() mutable { checkpoint(jobID, std::move(done)); };
        return;
    }
    done(!stop);
}

void LibraryManager::registerRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID) {
    m_runners[jobID] = runner;
    if (m_cancelledIDs.contains(jobID) || !jobsByID().contains(jobID) || m_terminating)
        runner->cancel();
    else if (m_queuePaused)
        runner->pause();
}

// ---------------------------------------------------------------- order and retries

void LibraryManager::moveToFront(const QUuid& jobID) {
    const auto i = m_tracks.indexOf(jobID);
    if (!i || jobs()[*i].state.kind != Job::State::queued)
        return;
    const auto j = std::ranges::find_if(jobs(), [](const Job& x) { return x.state.kind == Job::State::queued; });
    const size_t firstQueued = size_t(j - jobs().begin());
    if (firstQueued >= *i)
        return;
    m_tracks.write([&](JobList::Draft& draft) { draft.move(*i, firstQueued); });
    startQueuedJobs();
}

void LibraryManager::postpone(const QUuid& jobID) {
    const auto i = m_tracks.indexOf(jobID);
    if (!i || !isOpen(jobs()[*i]))
        return;
    if (isRunning(jobs()[*i])) {
        m_postponed.insert(jobID);
        cancelJobs({jobID});
        return;
    }
    const size_t k = *behindLastOpen(jobs()) - 1;  // the job itself is open
    if (*i >= k)
        return;
    // k moved one place forward with the removal: it goes directly behind it.
    m_tracks.write([&](JobList::Draft& draft) { draft.move(*i, k); });
}

void LibraryManager::retry(const QUuid& jobID) {
    const auto j = job(jobID);
    if (!j || isOpen(*j) || (j->state.kind == Job::State::done && j->fileMissing))
        return;
    if (m_inFlight.contains(jobID)) {
        m_retryAfterStop.insert(jobID);
        return;
    }
    m_cancelledIDs.remove(jobID);
    requeue(jobID);
    startQueuedJobs();
}

void LibraryManager::retryAllFailed() {
    m_tracks.write([&](JobList::Draft& draft) {
        for (size_t i = 0; i < draft.size(); ++i) {
            const Job& j = draft[i];
            if (!isFailedOrCancelled(j))
                continue;
            if (m_inFlight.contains(j.id)) {
                m_retryAfterStop.insert(j.id);
                continue;
            }
            m_cancelledIDs.remove(j.id);
            draft.update(i, resetToQueued);
        }
    });
    startQueuedJobs();
}

// ---------------------------------------------------------------- removal, undo, Trash

void LibraryManager::purgeJobs(const QSet<QUuid>& ids) {
    std::vector<std::function<void()>> waiters;
    for (const QUuid& id : ids) {
        m_retryAfterStop.remove(id);
        m_postponed.remove(id);
        if (m_inFlight.contains(id)) {
            m_cancelledIDs.insert(id);
            if (const auto runner = m_runners.find(id); runner != m_runners.end())
                runner->second->cancel();
            AddInManager::shared().cancel(id);
            if (auto waiter = m_pauseWaiters.extract(id))
                waiters.push_back(std::move(waiter.mapped()));
        }
        m_liveRequests.remove(id);
        m_liveJobs.remove(id);
    }
    m_tracks.write([&](JobList::Draft& draft) { draft.eraseIf([&](const Job& j) { return ids.contains(j.id); }); },
                   true);

    m_lists.removeEverywhere(ids);

    for (auto& waiter : waiters)
        waiter();
    startQueuedJobs();
}

void LibraryManager::removeFromLibrary(const std::vector<QUuid>& trackIDs) {
    const QSet<QUuid> ids(trackIDs.begin(), trackIDs.end());
    std::vector<Removed> records;
    for (size_t p = 0; p < jobs().size(); ++p) {
        const Job& j = jobs()[p];
        if (!ids.contains(j.id))
            continue;
        Removed record{j, int(p), {}};
        if (isOpen(record.job)) {
            record.job.state = Job::State::cancelled;
            record.job.progress = 0;
            record.job.detail.clear();
        }
        for (const UserPlaylist& playlist : playlists()) {
            const auto at = std::ranges::find(playlist.trackIDs, j.id);
            if (at != playlist.trackIDs.end())
                record.membership.insert(playlist.id, int(at - playlist.trackIDs.begin()));
        }
        records.push_back(std::move(record));
    }
    if (records.empty())
        return;
    QSet<QUuid> removed;
    for (const Removed& r : records)
        removed.insert(r.job.id);
    m_lastRemoved = std::move(records);
    purgeJobs(removed);
}

void LibraryManager::undoRemoval() {
    std::vector<Removed> records;
    const auto& present = jobsByID();
    for (Removed& r : m_lastRemoved) {
        if (!present.contains(r.job.id))
            records.push_back(std::move(r));
    }
    m_lastRemoved.clear();
    if (records.empty())
        return;
    std::ranges::stable_sort(records, {}, &Removed::index);
    m_tracks.write([&](JobList::Draft& draft) {
        for (const Removed& r : records)
            draft.insert(size_t(std::max(r.index, 0)), r.job);
    }, true);

    std::vector<UserPlaylist> lists = playlists();
    for (UserPlaylist& p : lists) {
        std::vector<std::pair<int, QUuid>> entries;
        for (const Removed& r : records) {
            if (const auto at = r.membership.constFind(p.id); at != r.membership.cend())
                entries.emplace_back(*at, r.job.id);
        }
        std::ranges::stable_sort(entries, {}, &std::pair<int, QUuid>::first);
        for (const auto& [position, id] : entries)
            p.trackIDs.insert(p.trackIDs.begin() + std::min<qsizetype>(position, qsizetype(p.trackIDs.size())), id);
    }
    if (lists != playlists())
        setPlaylists(std::move(lists));
}

int LibraryManager::moveToTrash(const std::vector<QUuid>& trackIDs) {
    std::vector<QUuid> removable;
    const auto& byID = jobsByID();
    for (const QUuid& id : trackIDs) {
        const auto at = byID.constFind(id);
        if (at == byID.cend())
            continue;
        const std::optional<QString>& output = jobs()[size_t(*at)].outputPath;
        if (!output || !QFileInfo::exists(*output)) {
            removable.push_back(id);
            continue;
        }
        QFile file(*output);
        if (file.moveToTrash()) {
            removable.push_back(id);
        } else {
            setLastMessage(ComposedMessage()
                               .literal(QStringLiteral("Die Datei ließ sich nicht in den Papierkorb legen: "))
                               .appendLocalizedStringArgument(file.errorString())
                               .finish());
        }
    }
    removeFromLibrary(removable);
    return int(removable.size());
}

void LibraryManager::discardAddInStaging(const Job& job) {
    if (!job.isImport)
        return;
    const QString root = QFileInfo(QDir(AppSettings::dataFolder()).filePath(QStringLiteral("AddInImports")))
                             .canonicalFilePath();
    const QString folder =
        QFileInfo(QDir(root).filePath(coding::uuidText(job.id))).canonicalFilePath();
    // Only a real folder of the staging area: a link pointing elsewhere is never emptied.
    if (root.isEmpty() || folder.isEmpty() || QFileInfo(folder).absolutePath() != root)
        return;
    if (QFileInfo(QFileInfo(job.url).canonicalFilePath()).absolutePath() != folder)
        return;
    QDir(folder).removeRecursively();
}

void LibraryManager::clearUnfinished() {
    m_lastRemoved.clear();
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::done)
            continue;
        if (!m_inFlight.contains(j.id))
            discardAddInStaging(j);
        ids.insert(j.id);
    }
    purgeJobs(ids);
}

void LibraryManager::clearFailed() {
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (isFailedOrCancelled(j))
            ids.insert(j.id);
    }
    purgeJobs(ids);
}

// ---------------------------------------------------------------- queue front

namespace {

constexpr qsizetype folderWalkLimit = 20000;

bool hasImportableExtension(const QString& path) {
    return importableAudioExtensions().contains(QFileInfo(path).suffix().toLower());
}

// The same file under any spelling of its path.
QString normalizedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

int LibraryManager::importFiles(const std::vector<QString>& paths, bool recursive) {
    QStringList candidates;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir() && recursive) {
            candidates += collectAudioFiles(path, folderWalkLimit);
        } else if (info.isDir()) {
            QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::NoSort);
            names.sort();
            for (const QString& name : names) {
                if (hasImportableExtension(name))
                    candidates.append(QDir(path).filePath(name));
            }
        } else if (hasImportableExtension(path)) {
            candidates.append(path);
        }
    }

    QSet<QString> known;
    for (const Job& j : jobs()) {
        if (!isOpen(j) && j.state.kind != Job::State::done)
            continue;
        if (j.outputPath)
            known.insert(normalizedPath(*j.outputPath));
        if (j.isImport)
            known.insert(normalizedPath(j.url));
    }
    QStringList files;
    for (const QString& candidate : candidates) {
        if (!QFileInfo(candidate).isFile())
            continue;
        const QString normalized = normalizedPath(candidate);
        if (known.contains(normalized))
            continue;
        known.insert(normalized);
        files.append(candidate);
    }
    if (files.isEmpty()) {
        setLastMessage(candidates.isEmpty()
                           ? localizedText(QStringLiteral("Keine Audiodateien dabei."))
                           : localizedText(QStringLiteral("Diese Dateien sind bereits in deiner Bibliothek oder Warteschlange.")));
        return 0;
    }
    m_settings.ensureDestinationFolder();

    const QString waiting = localizedText(QStringLiteral("Wartet auf Übernahme …"));
    m_tracks.write([&](JobList::Draft& draft) {
        for (const QString& file : files) {
            Job j = Job::make(file, QFileInfo(file).completeBaseName());
            j.detail = waiting;
            j.isImport = true;
            draft.append(std::move(j));
        }
    });
    setLastMessage(std::nullopt);
    startQueuedJobs();
    return int(files.size());
}

void LibraryManager::setRating(const QUuid& trackID, std::optional<int> rating) {
    const Date now = Date::now();
    updateJob(trackID, [&](Job& j) { applyRating(j, rating, now); });
}

void LibraryManager::markTakingOver(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Übernehme Datei …"));
    updateJob(jobID, [&](Job& j) {
        j.progress = -1;
        j.detail = detail;
    });
}

void LibraryManager::markReadingTitleInfo(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Lese Titelangaben …"));
    updateJob(jobID, [&](Job& j) {
        j.state = Job::State::converting;
        j.progress = -1;
        j.detail = detail;
    });
}

void LibraryManager::markAnalysingLoudnessAndSilence(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Analysiere Lautstärke und Stille …"));
    updateJob(jobID, [&](Job& j) {
        j.state = Job::State::converting;
        j.progress = -1;
        j.detail = detail;
    });
}

void LibraryManager::markAnalysingLoudness(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Analysiere Lautstärke …"));
    updateJob(jobID, [&](Job& j) { j.detail = detail; });
}

void LibraryManager::markCheckingIdentity(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Prüfe Audio-Identität und Tags …"));
    updateJob(jobID, [&](Job& j) { j.detail = detail; });
}

void LibraryManager::markDetectingTempoAndKey(const QUuid& jobID) {
    const QString detail = localizedText(QStringLiteral("Bestimme Tempo und Tonart …"));
    updateJob(jobID, [&](Job& j) { j.detail = detail; });
}

void LibraryManager::markConverting(const QUuid& jobID, AudioFormat target) {
    const QString detail = ComposedMessage()
                               .literal(QStringLiteral("Wandle in "))
                               .appendLocalizedStringArgument(target.rawValue().toUpper())
                               .literal(QStringLiteral(" um …"))
                               .finish();
    updateJob(jobID, [&](Job& j) {
        j.progress = 0;
        j.detail = detail;
    });
}

void LibraryManager::setConversionProgress(const QUuid& jobID, double fraction) {
    updateJob(jobID, [&](Job& j) {
        if (j.state.kind == Job::State::converting)
            j.progress = fraction;
    });
}

void LibraryManager::setIdentityAndImportedTags(const QUuid& jobID, const std::optional<AudioIdentity>& identity,
                                                const std::optional<TrackTagValues>& tags) {
    updateJob(jobID, [&](Job& j) {
        j.audioIdentity = identity;
        j.importedTags = tags;
    });
}

void LibraryManager::setDuplicateTagSuggestions(const QUuid& jobID, const std::optional<TrackTagValues>& tags) {
    updateJob(jobID, [&](Job& j) { j.duplicateTagSuggestions = tags; });
}

void LibraryManager::setAnalysisBPM(const QUuid& jobID, double bpm) {
    updateJob(jobID, [&](Job& j) {
        if (j.analysis)
            j.analysis->bpm = bpm;
    });
}

void LibraryManager::mergeAnalysisUpdate(const QUuid& jobID, const AudioAnalysis& analysis) {
    updateJob(jobID, [&](Job& j) { mergeAnalysis(j, analysis); });
}

void LibraryManager::applyFileIdentityUpdate(const QUuid& jobID, const AudioIdentity& identity, const QString& path) {
    updateJob(jobID, [&](Job& j) { applyFileIdentity(j, identity, path); });
}

void LibraryManager::countFinishedImport(bool failed) {
    ++(failed ? m_failedSinceIdle : m_completedSinceIdle);
}

void LibraryManager::idleBookkeeping() {
    const bool busy = isImporting();
    if (!m_wasBusy && busy) {
        m_runStarted = Date::now();
    } else if (!m_wasBusy) {
        m_runStarted.reset();
    } else if (!busy) {
        const int completed = m_completedSinceIdle;
        const int failed = m_failedSinceIdle;
        if (completed + failed > 0) {
            if (m_settings.notifyWhenDone() && m_hooks.postNotice) {
                QString title = completed == 1
                                    ? localizedText(QStringLiteral("1 Titel gespeichert"))
                                    : ComposedMessage().appendLocalizedIntArgument(completed)
                                          .literal(QStringLiteral(" Titel gespeichert"))
                                          .finish();
                QString body = ComposedMessage()
                                   .literal(QStringLiteral("Ordner: "))
                                   .appendLocalizedStringArgument(QFileInfo(QDir::cleanPath(m_settings.destinationPath())).fileName())
                                   .finish();
                if (failed == 1)
                    body = localizedText(QStringLiteral("1 Import ist fehlgeschlagen."));
                else if (failed > 1)
                    body = ComposedMessage().appendLocalizedIntArgument(failed)
                               .literal(QStringLiteral(" Importe sind fehlgeschlagen."))
                               .finish();
                if (completed == 0)
                    title = localizedText(QStringLiteral("Importe beendet"));
                m_hooks.postNotice(title, body);
            }
            if (m_settings.soundWhenDone() && completed > 0 && m_hooks.playSound)
                m_hooks.playSound(QStringLiteral("Glass"));
            m_completedSinceIdle = 0;
            m_failedSinceIdle = 0;
        }
        m_runStarted.reset();
    }
    m_wasBusy = busy;
}

}  // namespace marovelle
