// The store's side of "library.json": what a load or a restore does with the library it
// read, what goes into a save, and applying a snapshot.

#include <QFileInfo>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/playlists/PlaylistTree.h"
#include "library/store/LibraryDocument.h"
#include "library/store/LibraryManager.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

void LibraryManager::loadLibrary() {
    LibraryDocument::Read read = m_document.read();
    if (read.failure)
        setLastMessage(read.failure);
    if (!read.snapshot)
        return;
    applySnapshot(*read.snapshot);
    read.snapshot.reset();
    const bool anyQueued = std::any_of(jobs().begin(), jobs().end(),
                                       [](const Job& j) { return j.state.kind == Job::State::queued; });
    if (anyQueued)
        m_queueStartAfterLoad.start(queueStartAfterLoadMs);
    m_postLoadPass.start(postLoadPassMs);
}

void LibraryManager::postLoadPass() {
    continueAnalysis();
    if (m_automaticallyStart && !isImporting() && !m_liveMode)
        QMetaObject::invokeMethod(this, &LibraryManager::scanIdentities, Qt::QueuedConnection);
}

void LibraryManager::saveSoon() {
    if (m_restoring || m_terminating)
        return;
    m_document.saveSoon();
}

bool LibraryManager::saveLibrary(bool synchronously) {
    if (!m_document.readable())
        return true;
    if (!holdsDJMemory())
        flushPendingMemory();
    LibrarySnapshot snapshot;
    snapshot.version = LibrarySnapshot::currentVersion;
    snapshot.jobs = holdsDJMemory() ? m_memory.withPending(jobs()) : jobs();
    snapshot.playlists = playlists();
    snapshot.queuePaused = queuePaused();
    if (!folders().empty())
        snapshot.folders = folders();
    if (!smartPlaylists().empty())
        snapshot.smartPlaylists = smartPlaylists();
    snapshot.preparationAccounts = preparationAccounts();
    snapshot.legacyPreparationOwner = legacyPreparationOwner();
    return m_document.write(std::move(snapshot), synchronously);
}

void LibraryManager::prepareForTermination() {
    if (!saveLibrary(true) && m_hooks.postNotice) {
        m_hooks.postNotice(localizedText(QStringLiteral("Bibliothek nicht gesichert")),
                           localizedText(QStringLiteral("Beim Beenden ließ sich „library.json“ nicht schreiben. Die "
                                                        "Änderungen seit der letzten Sicherung fehlen darin.")));
    }
    m_terminating = true;
    m_queue.stop();
}

LibraryManager::RestoreOutcome LibraryManager::restoreLibrary(const QString& path) {
    if (m_liveMode || holdsDJMemory())
        return {RestoreOutcome::liveModeActive};
    if (isImporting())
        return {RestoreOutcome::importsRunning};
    auto backup = LibraryDocument::readBackup(path);
    if (!backup)
        return {RestoreOutcome::unreadable};
    const auto& [bytes, snapshot] = *backup;

    // An unreadable document is not backed up: it was copied aside at the start.
    const bool wasReadable = m_document.readable();
    if (wasReadable) {
        flushPendingMemory();
        saveLibrary(true);
    }
    if (!m_document.writeRestored(bytes, wasReadable, LibraryDocument::doneTracks(snapshot.jobs),
                                  int(snapshot.playlists.size())))
        return {RestoreOutcome::writeFailed};

    m_memory.forgetPending();
    m_lastRemoved.clear();
    m_analysis.forgetTried();
    m_document.setReadable(true);
    // The delayed steps of the load belong to the library it loaded.
    m_queueStartAfterLoad.stop();
    m_postLoadPass.stop();
    applySnapshot(snapshot);
    continueAnalysis();
    return {RestoreOutcome::restored, m_counts.done, int(playlists().size())};
}

void LibraryManager::applySnapshot(const LibrarySnapshot& snapshot) {
    m_restoring = true;

    const QString resumed = localizedText(QStringLiteral("Wird fortgesetzt"));
    const QString oldSource =
        localizedText(QStringLiteral("Alte Quellen-Aufgabe beendet. Deine vorhandenen Audiodateien bleiben erhalten."));
    JobList::Draft jobs(snapshot.jobs);
    // Which files are there, asked on all cores: one at a time, a large library waits on the disk.
    std::vector<char> present(jobs.size());
    constexpr qsizetype perChunk = 512;
    coding::runChunks((qsizetype(jobs.size()) + perChunk - 1) / perChunk, [&](qsizetype c) {
        const size_t last = std::min(jobs.size(), size_t((c + 1) * perChunk));
        for (size_t i = size_t(c * perChunk); i < last; ++i) {
            const Job& stored = jobs[i];
            present[i] = stored.state.kind == Job::State::done && stored.outputPath && QFileInfo::exists(*stored.outputPath);
        }
    });
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& stored = jobs[i];
        const auto kind = stored.state.kind;
        const bool exists = present[i];
        // Most tracks come out as they were read.
        const bool unchanged = kind == Job::State::done
                                   ? (stored.isImport || !exists) && stored.fileMissing == !exists
                                   : !stored.state.isOpen() && stored.isImport;
        if (unchanged)
            continue;
        Job& j = jobs.edit(i);
        if (j.state.isOpen()) {
            j.progress = 0;
            if (j.isImport) {
                j.state = Job::State::queued;
                j.detail = resumed;
            } else {
                j.state = Job::State::cancelled;
                j.isPlaceholder = false;
                j.url.clear();
                j.detail = oldSource;
            }
        } else if (kind == Job::State::failed || kind == Job::State::cancelled) {
            if (!j.isImport) {
                j.state = Job::State::cancelled;
                j.isPlaceholder = false;
                j.url.clear();
                j.detail = oldSource;
            }
        } else if (!j.outputPath) {
            j.fileMissing = true;
        } else {
            j.fileMissing = !exists;
            if (!j.fileMissing && !j.isImport) {
                j.url = *j.outputPath;
                j.isImport = true;
                if (j.thumbnailURL && !j.thumbnailURL->isLocalFile())
                    j.thumbnailURL.reset();
            }
        }
    }
    setJobs(std::move(jobs).finish());

    // The id index, built here once, serves the lookups after the load too.
    const QHash<QUuid, qsizetype>& ids = jobsByID();
    std::vector<UserPlaylist> playlists = snapshot.playlists;
    for (UserPlaylist& p : playlists)
        std::erase_if(p.trackIDs, [&](const QUuid& id) { return !ids.contains(id); });
    auto [folders, repaired] = PlaylistTree::repairFolders(snapshot.folders.value_or(std::vector<PlaylistFolder>{}),
                                                           std::move(playlists));
    m_lists.restore(std::move(folders), std::move(repaired),
                    SmartPlaylist::removingDuplicateIDs(snapshot.smartPlaylists.value_or(std::vector<SmartPlaylist>{})));

    const int missing = m_counts.missing;
    if (missing >= 1) {
        m_missingMessage = localizedText(
            QStringLiteral("{0} Titel liegen nicht mehr an ihrem Ort. Sie bleiben mit Cues, Raster und Playlists erhalten."),
            {QString::number(missing)});
    } else {
        m_missingMessage.reset();
    }
    setLastMessage(m_missingMessage);

    m_queue.setPaused(snapshot.queuePaused.value_or(false));
    m_memory.restore(snapshot.preparationAccounts.value_or(PreparationAccounts{}), snapshot.legacyPreparationOwner);
    // The grid counters read the preparations just taken over.
    refreshCounts();
    publishQueueStatus();
    m_restoring = false;
}

void LibraryManager::publishQueueStatus() {
    if (m_hooks.queueStatusChanged)
        m_hooks.queueStatusChanged();
}

bool LibraryManager::showsMissingNotice() const {
    return m_lastMessage && m_lastMessage == m_missingMessage && m_counts.missing >= 1;
}

}  // namespace marovelle
