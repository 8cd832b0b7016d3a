#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "audio/sets/RecordedSet.h"

namespace marovelle {

class BackgroundWork;

// The recorded sets: an index of the mix recordings on disk in "recorded-sets.json", kept in
// step with the files by refresh() and carrying their tags, which saveTags() writes into the
// files. Main thread. The recording files are never moved, renamed or deleted here.
class RecordedSetStore : public QObject {
    Q_OBJECT
public:
    struct Services {
        BackgroundWork& work;
        // The wall clock for adoption dates.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // Where an outside program lives; none when it is not installed.
        std::function<std::optional<QString>(const QString&)> findTool;
    };

    // Reads the document at once; a document that cannot be read makes the store read-only
    // for the run, with a message, and is left exactly as it is.
    RecordedSetStore(const QString& file, Services services, QObject* parent = nullptr);

    static const QSet<QString>& audioExtensions();

    const std::vector<RecordedSet>& recordings() const { return m_recordings; }
    bool loading() const { return m_loading; }
    const std::optional<QUuid>& saving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& file() const { return m_file; }
    bool readable() const { return m_readable; }

    // Looks at every listed recording, the direct contents of `folders` and the picked
    // `files`; adopts new recordings with a length, marks vanished ones. Ignored while a
    // refresh or a tag save runs or the document is unreadable. `done` follows the end.
    void refresh(const QStringList& folders, const QStringList& files, std::function<void()> done = {});

    // The paths a refresh looks at: every record's own path, then the normalised paths of
    // accepted recordings in the folders (no subfolders, no hidden entries) and of the files.
    static QSet<QString> scan(const std::vector<RecordedSet>& records, const QStringList& folders,
                              const QStringList& files);
    static std::expected<void, QString> write(const QString& file, const std::vector<RecordedSet>& records);
    static void sortNewestFirst(std::vector<RecordedSet>& records);

    // --- Reading a recording's tags: never fails, always the same answer for the same file.
    struct Probe {
        TrackTagValues tags;
        double duration = 0;
    };
    // The name ("Artist – Title"), then the ID3 tag of an MP3 or the container's common
    // tags, then (not for MP3) ffprobe's format tags; blocking.
    static Probe probe(const QString& path, BackgroundWork& work,
                       const std::function<std::optional<QString>(const QString&)>& findTool);
    // The ffmpeg keys of the eleven fields, in writing order.
    static const std::vector<std::pair<QString, QString TrackTagValues::*>>& formatTagKeys();
    // Lower-cased keys; none without ffprobe or when it fails. Blocking.
    static std::optional<QHash<QString, QString>> readFormatTags(const QString& ffprobe, const QString& path,
                                                                  BackgroundWork& work);

    // --- Writing a recording's tags.
    // A rewritten copy beside the recording is verified, the recording backed up (proven by
    // SHA-256) and replaced in one rename; when the list then cannot be written the backup
    // goes back. `isInUse` is asked before the work and again right before the replacement.
    // `done` gets true when the file and the list carry the new values; on false `error`
    // tells why, except for the silent refusals (busy, unreadable, missing, not listed).
    void saveTags(const TrackTagValues& values, const RecordedSet& record, std::function<bool()> isInUse,
                  std::function<void(bool)> done);
    static QStringList ffmpegTagArguments(const QString& input, const QString& output, const TrackTagValues& values);
    // Copies `file` to `backup` only while it still has `digest`, and proves copy and file
    // unchanged afterwards; an error text for failures of the file system.
    static std::expected<bool, QString> backupUnchanged(const QString& file, const QString& digest,
                                                        const QString& backupsFolder, const QString& backup);

signals:
    void recordingsChanged();
    void loadingChanged();
    void savingChanged();
    void errorChanged();

private:
    struct Written;
    void setLoading(bool loading);
    void setSaving(std::optional<QUuid> saving);
    void setError(std::optional<QString> error);
    void finishSave(const QString& tempFolder);
    void completeSave(const Written& written, const RecordedSet& record, const TrackTagValues& values,
                      const std::function<bool()>& isInUse, const std::function<void(bool)>& done);

    QString m_file;
    Services m_services;
    std::vector<RecordedSet> m_recordings;
    bool m_loading = false;
    std::optional<QUuid> m_saving;
    std::optional<QString> m_error;
    bool m_readable = true;
};

}  // namespace marovelle
