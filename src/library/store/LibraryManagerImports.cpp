// The store's side of imports: removing tracks with undo and the Trash, the local file
// import, and the step updates of a running import. The queue itself is ImportQueue.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "library/formats/AudioFileCollection.h"
#include "library/import/AddInDownloadImport.h"
#include "library/model/ComposedMessage.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "text/TextLookup.h"

namespace marovelle {

// ---------------------------------------------------------------- removal, undo, Trash

void LibraryManager::purgeJobs(const QSet<QUuid>& ids) {
    const auto waiters = m_queue.withdraw(ids);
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
        if (record.job.state.isOpen()) {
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

void LibraryManager::clearUnfinished() {
    m_lastRemoved.clear();
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::done)
            continue;
        if (!m_queue.isInFlight(j.id))
            AddInDownloadImport::discardAddInStaging(j);
        ids.insert(j.id);
    }
    purgeJobs(ids);
}

void LibraryManager::clearFailed() {
    QSet<QUuid> ids;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::failed || j.state.kind == Job::State::cancelled)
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
        if (!j.state.isOpen() && j.state.kind != Job::State::done)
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

}  // namespace marovelle
