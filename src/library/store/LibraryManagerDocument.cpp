// "library.json": loading, debounced saving on the save queue, restoring a backup and
// applying a loaded snapshot.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include "text/TextLookup.h"
#include "library/import/ProcessStreamer.h"
#include "library/model/Coding.h"
#include "library/playlists/PlaylistTree.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

namespace {

// Why a file could not be read, in words for the notice.
QString readFailure(const QFile& file) {
    if (QFileInfo(file.fileName()).isDir())
        return localizedText(QStringLiteral("an ihrer Stelle liegt ein Ordner"));
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return localizedText(QStringLiteral("keine Leseberechtigung"));
    case QFileDevice::ReadError:
        return localizedText(QStringLiteral("Lesefehler"));
    default:
        return file.errorString();
    }
}

int doneCount(const JobList& jobs) {
    int n = 0;
    for (const Job& j : jobs)
        n += j.state.kind == Job::State::done ? 1 : 0;
    return n;
}

bool isOpen(Job::State::Case kind) {
    return kind == Job::State::queued || kind == Job::State::resolving || kind == Job::State::downloading ||
           kind == Job::State::converting;
}

}  // namespace

void LibraryManager::loadLibrary() {
    QFile file(m_libraryPath);
    if (!QFileInfo::exists(m_libraryPath)) {
        // A new library; the first change writes the document.
        m_libraryReadable = true;
        emit libraryReadableChanged();
        return;
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Left untouched, without a copy: nothing of it may be lost before the cause is known.
        setLastMessage(localizedText(
            QStringLiteral(
                "Die Bibliothek ließ sich nicht lesen ({0}). Es wird nichts überschrieben, bis der Grund geklärt ist."),
            {readFailure(file)}));
        return;
    }
    file.close();

    const auto snapshot = decodeDocument<LibrarySnapshot>(bytes);
    if (!snapshot) {
        const QString copyName = QStringLiteral("library-unlesbar-") +
                                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) +
                                 QStringLiteral(".json");
        const QString copyPath = QFileInfo(m_libraryPath).dir().filePath(copyName);
        QFile copy(copyPath);
        bool copied = false;
        // Never over an earlier copy: that one may hold another broken library.
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            copied = copy.write(bytes) == bytes.size() && copy.flush();
            copy.close();
            if (!copied)
                copy.remove();
        }
        // The notice names the copy only when it exists.
        setLastMessage(copied ? localizedText(QStringLiteral("Die Bibliothek konnte nicht gelesen werden. Eine Sicherung liegt unter {0}; es wird nichts überschrieben."),
                                              {copyName})
                              : localizedText(QStringLiteral("Die Bibliothek konnte nicht gelesen werden. Eine Sicherung ließ sich nicht anlegen; die Datei bleibt unverändert und es wird nichts überschrieben.")));
        return;
    }

    m_libraryReadable = true;
    emit libraryReadableChanged();
    if (m_hooks.onDisk)
        m_hooks.onDisk(doneCount(snapshot->jobs), int(snapshot->playlists.size()));
    const quint64 generation = ++m_generation;
    applySnapshot(*snapshot);
    const bool anyQueued = std::any_of(jobs().begin(), jobs().end(),
                                       [](const Job& j) { return j.state.kind == Job::State::queued; });
    if (anyQueued)
        QTimer::singleShot(1200, this, [this, generation] { startQueueAfterLoad(generation); });
    QTimer::singleShot(3000, this, [this, generation] { postLoadPass(generation); });
}

void LibraryManager::startQueueAfterLoad(quint64 generation) {
    if (generation != m_generation)
        return;
    startQueuedJobs();
}

void LibraryManager::postLoadPass(quint64 generation) {
    if (generation != m_generation)
        return;
    continueAnalysis();
    if (m_automaticallyStart && !isImporting() && !m_liveMode)
        QMetaObject::invokeMethod(this, &LibraryManager::scanIdentities, Qt::QueuedConnection);
}

void LibraryManager::saveSoon() {
    if (m_restoring || m_terminating)
        return;
    m_saveWork.start();  // a restart drops the pending one
}

void LibraryManager::saveLibrary(bool synchronously) {
    if (!m_libraryReadable)
        return;
    if (!m_holdsDJMemory)
        flushPendingMemory();
    m_saveWork.stop();

    auto value = std::make_shared<SaveValue>();
    value->snapshot.version = 1;
    value->snapshot.jobs = m_holdsDJMemory ? withPendingMemory(jobs()) : jobs();
    value->snapshot.playlists = m_playlists;
    value->snapshot.queuePaused = m_queuePaused;
    if (!m_folders.empty())
        value->snapshot.folders = m_folders;
    if (!m_smartPlaylists.empty())
        value->snapshot.smartPlaylists = m_smartPlaylists;
    value->snapshot.preparationAccounts = m_preparationAccounts;
    value->snapshot.legacyPreparationOwner = m_legacyPreparationOwner;
    value->path = m_libraryPath;
    value->doneCount = doneCount(value->snapshot.jobs);
    value->playlistCount = int(m_playlists.size());

    QPointer<LibraryManager> self(this);
    m_persistenceQueue.start([value, hooks = m_hooks, self] {
        const bool ok = writeLibrary(*value, hooks);
        if (self)
            QMetaObject::invokeMethod(self, [self, ok] { if (self) emit self->librarySaved(ok); }, Qt::QueuedConnection);
    });
    if (synchronously)
        m_persistenceQueue.waitForDone();
}

bool LibraryManager::writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool LibraryManager::writeLibrary(const SaveValue& value, const Hooks& hooks) {
    QByteArray bytes;
    try {
        bytes = compactJson(value.snapshot.toJson());
    } catch (...) {
        return false;  // silent: the next change tries again
    }
    QDir().mkpath(QFileInfo(value.path).absolutePath());
    if (hooks.preSaveBackup)
        hooks.preSaveBackup();
    if (!writeAtomically(value.path, bytes))
        return false;
    if (hooks.onDisk)
        hooks.onDisk(value.doneCount, value.playlistCount);
    return true;
}

void LibraryManager::prepareForTermination() {
    saveLibrary(true);
    m_terminating = true;
    for (auto& [id, runner] : m_runners) {
        if (runner)
            runner->cancel();
    }
    // Paused import tasks are woken by the queue's own part once it exists.
}

LibraryManager::RestoreOutcome LibraryManager::restoreLibrary(const QString& path) {
    if (m_liveMode || m_holdsDJMemory)
        return {RestoreOutcome::liveModeActive};
    if (isImporting())
        return {RestoreOutcome::importsRunning};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {RestoreOutcome::unreadable};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {RestoreOutcome::unreadable};
    const auto snapshot = decodeDocument<LibrarySnapshot>(bytes);
    if (!snapshot)
        return {RestoreOutcome::unreadable};

    const bool wasReadable = m_libraryReadable;
    if (wasReadable) {
        flushPendingMemory();
        saveLibrary(true);
    }
    const int tracks = doneCount(snapshot->jobs);
    const int playlists = int(snapshot->playlists.size());
    bool written = false;
    m_persistenceQueue.start([&] {
        // An unreadable document is not backed up: it was copied aside at the start.
        if (wasReadable && m_hooks.backupBeforeRestore)
            m_hooks.backupBeforeRestore();
        written = writeAtomically(m_libraryPath, bytes);
        if (written && m_hooks.onDisk)
            m_hooks.onDisk(tracks, playlists);
    });
    m_persistenceQueue.waitForDone();
    if (!written)
        return {RestoreOutcome::writeFailed};

    m_memoryWork.stop();
    m_pendingMemory.clear();
    m_lastRemoved.clear();
    m_analysisTried.clear();
    m_gridTried.clear();
    if (!m_libraryReadable) {
        m_libraryReadable = true;
        emit libraryReadableChanged();
    }
    ++m_generation;
    applySnapshot(*snapshot);
    continueAnalysis();
    return {RestoreOutcome::restored, m_counts.done, int(m_playlists.size())};
}

void LibraryManager::applySnapshot(const LibrarySnapshot& snapshot) {
    m_restoring = true;

    const QString resumed = localizedText(QStringLiteral("Wird fortgesetzt"));
    const QString oldSource =
        localizedText(QStringLiteral("Alte Quellen-Aufgabe beendet. Deine vorhandenen Audiodateien bleiben erhalten."));
    JobList::Draft jobs(snapshot.jobs);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& stored = jobs[i];
        const auto kind = stored.state.kind;
        const bool exists = kind == Job::State::done && stored.outputPath && QFileInfo::exists(*stored.outputPath);
        // Most tracks come out as they were read.
        const bool unchanged = kind == Job::State::done
                                   ? (stored.isImport || !exists) && stored.fileMissing == !exists
                                   : !isOpen(kind) && stored.isImport;
        if (unchanged)
            continue;
        Job& j = jobs.edit(i);
        if (isOpen(kind)) {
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

    QSet<QUuid> ids;
    ids.reserve(qsizetype(this->jobs().size()));
    for (const Job& j : this->jobs())
        ids.insert(j.id);
    std::vector<UserPlaylist> playlists = snapshot.playlists;
    for (UserPlaylist& p : playlists)
        std::erase_if(p.trackIDs, [&](const QUuid& id) { return !ids.contains(id); });
    auto [folders, repaired] = PlaylistTree::repairFolders(snapshot.folders.value_or(std::vector<PlaylistFolder>{}),
                                                           std::move(playlists));
    m_folders = std::move(folders);
    ++m_playlistsRevision;
    emit foldersChanged();
    setPlaylists(std::move(repaired));

    m_smartPlaylists = SmartPlaylist::removingDuplicateIDs(snapshot.smartPlaylists.value_or(std::vector<SmartPlaylist>{}));
    ++m_playlistsRevision;
    ++m_smartRevision;
    emit smartPlaylistsChanged();

    const int missing = m_counts.missing;
    if (missing >= 1) {
        m_missingMessage = localizedText(
            QStringLiteral("{0} Titel liegen nicht mehr an ihrem Ort. Sie bleiben mit Cues, Raster und Playlists erhalten."),
            {QString::number(missing)});
    } else {
        m_missingMessage.reset();
    }
    setLastMessage(m_missingMessage);

    const bool paused = snapshot.queuePaused.value_or(false);
    if (paused != m_queuePaused) {
        m_queuePaused = paused;
        emit queuePausedChanged();
    }
    m_preparationAccounts = snapshot.preparationAccounts.value_or(PreparationAccounts{});
    m_legacyPreparationOwner = snapshot.legacyPreparationOwner;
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
