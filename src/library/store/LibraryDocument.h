#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

#include "library/maintenance/LibraryBackups.h"
#include "library/model/LibrarySnapshot.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

// "library.json" on disk: the one read at start, the debounced save, the copy of a document
// that cannot be read, and the write of a restored backup. Writes run on the document's own
// one-thread save queue, in the order they were handed over, from immutable snapshots; the
// queue is drained when the document goes. Everything else runs on the main thread.
class LibraryDocument : public QObject {
    Q_OBJECT
public:
    // What the backups do around the writes; they run on the save queue. Each may stay empty.
    struct Backups {
        // Before each write.
        std::function<void()> preSaveBackup;
        // After each successful read or write: the done tracks and the playlists in the file.
        std::function<void(int tracks, int playlists)> onDisk;
        // Before a restore replaces a readable document.
        std::function<void()> backupBeforeRestore;
        // A backup asked for by the store (manual, before a relink).
        std::function<std::optional<LibraryBackups::Outcome>(LibraryBackups::Reason)> backupNow;
    };

    // The outcome of the read at start.
    struct Read {
        // None: no document yet, or one that could not be read.
        std::optional<LibrarySnapshot> snapshot;
        // The notice for a document that could not be read or decoded.
        std::optional<QString> failure;
    };

    static constexpr int saveDelayMs = 600;

    // `saveDue` runs when a save asked for with `saveSoon` falls due. `backups` must outlive
    // the document.
    LibraryDocument(QString path, const Backups& backups, Clock& clock, std::function<void()> saveDue,
                    QObject* parent = nullptr);
    ~LibraryDocument() override;

    const QString& path() const { return m_path; }
    // False after a document that could not be read or decoded: nothing is written then.
    bool readable() const { return m_readable; }
    void setReadable(bool readable);

    // Reads and decodes the document. A missing one is readable and empty; an undecodable one
    // is copied aside as "library-unlesbar-<time>.json" first, never over an earlier copy.
    Read read();
    // The done tracks and playlists the read at start found, for backups attached after it.
    const std::optional<std::pair<int, int>>& countsAtRead() const { return m_countsAtRead; }
    // A backup to restore: the bytes as they are, and what they decode to.
    static std::optional<std::pair<QByteArray, LibrarySnapshot>> readBackup(const QString& path);
    // What `onDisk` counts as the document's tracks.
    static int doneTracks(const JobList& jobs);

    // One save 0.6 s after the last call; a later call moves it.
    void saveSoon();
    void cancelSoon();
    bool saveScheduled() const { return m_saveWork.isActive(); }
    // Hands the snapshot to the save queue; waits for it (and everything before it) when asked.
    // False only when a write waited for failed.
    bool write(LibrarySnapshot snapshot, bool synchronously);
    // A backup of the document as it is on disk, after the writes handed over before.
    std::optional<LibraryBackups::Outcome> backupNow(LibraryBackups::Reason reason);
    // Replaces the document with a backup's bytes, after a backup of it when `backupFirst`.
    // Waits; false when the write failed.
    bool writeRestored(const QByteArray& bytes, bool backupFirst, int tracks, int playlists);
    // Waits until every write handed over has ended.
    void drain();

signals:
    // A write ended (delivered on the main thread).
    void saved(bool ok);
    void readableChanged();

private:
    static bool writeSnapshot(const LibrarySnapshot& snapshot, const QString& path, const Backups& backups);
    static bool writeAtomically(const QString& path, const QByteArray& bytes);

    QString m_path;
    const Backups& m_backups;
    bool m_readable = false;
    std::optional<std::pair<int, int>> m_countsAtRead;
    QThreadPool m_saveQueue;
    ClockTimer m_saveWork;
};

}  // namespace marovelle
