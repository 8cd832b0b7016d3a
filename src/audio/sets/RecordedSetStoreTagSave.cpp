#include "audio/sets/RecordedSetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "library/formats/Id3Tags.h"
#include "library/formats/TagWriter.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

// What the work off the main thread left for the replacement.
struct RecordedSetStore::Written {
    std::optional<QString> failure;
    bool unchanged = false;  // the backup exists and the recording still is what was read
    QString tempFolder;
    QString tempFile;
    QString backup;
};

QStringList RecordedSetStore::ffmpegTagArguments(const QString& input, const QString& output,
                                                 const TrackTagValues& values) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-nostdin"),     QStringLiteral("-y"),        QStringLiteral("-i"),
                     input,                          QStringLiteral("-map"),      QStringLiteral("0"),
                     QStringLiteral("-c"),           QStringLiteral("copy"),      QStringLiteral("-map_metadata"),
                     QStringLiteral("0"),            QStringLiteral("-map_chapters"), QStringLiteral("0")};
    for (const auto& [key, field] : formatTagKeys())
        args << QStringLiteral("-metadata") << key + u'=' + values.*field;
    if (QFileInfo(output).suffix().toLower() == u"m4a")
        args << QStringLiteral("-movflags") << QStringLiteral("use_metadata_tags");
    args << output;
    return args;
}

std::expected<bool, QString> RecordedSetStore::backupUnchanged(const QString& file, const QString& digest,
                                                               const QString& backupsFolder, const QString& backup) {
    const auto before = MP3Tags::fingerprint(file);
    if (!before)
        return std::unexpected(before.error().message);
    if (*before != digest)
        return false;
    if (!QDir().mkpath(backupsFolder))
        return std::unexpected(localizedText(QStringLiteral("Der Sicherungsordner konnte nicht angelegt werden.")));
    QFile source(file);
    if (!source.copy(backup))
        return std::unexpected(source.errorString());
    const auto copied = MP3Tags::fingerprint(backup);
    if (!copied)
        return std::unexpected(copied.error().message);
    if (*copied != digest)
        return false;
    const auto after = MP3Tags::fingerprint(file);
    if (!after)
        return std::unexpected(after.error().message);
    return *after == digest;
}

void RecordedSetStore::saveTags(const TrackTagValues& entered, const RecordedSet& record, std::function<bool()> isInUse,
                                std::function<void(bool)> done) {
    const auto refuse = [&](std::optional<QString> message) {
        if (message)
            setError(std::move(message));
        done(false);
    };
    if (m_saving || m_loading || !m_readable || record.missing)
        return refuse(std::nullopt);
    if (std::none_of(m_recordings.begin(), m_recordings.end(),
                     [&](const RecordedSet& r) { return r.id == record.id && r.path == record.path; }))
        return refuse(std::nullopt);
    TrackTagValues values = entered;
    values.bpm.replace(u',', u'.');
    if (const auto invalid = values.validate())
        return refuse(invalid);
    if (isInUse())
        return refuse(localizedText(QStringLiteral("Stoppe die Wiedergabe dieses Sets, bevor du seine Datei-Tags änderst.")));
    const bool mp3 = QFileInfo(record.path).suffix().toLower() == u"mp3";
    std::optional<QString> ffmpeg;
    if (!mp3) {
        ffmpeg = m_services.findTool(QStringLiteral("ffmpeg"));
        if (!ffmpeg || !m_services.findTool(QStringLiteral("ffprobe")))
            return refuse(localizedText(QStringLiteral(
                "Zum Speichern der Datei-Tags werden ffmpeg und ffprobe benötigt. Richte sie unter Einstellungen → Programme ein.")));
    }
    setSaving(record.id);
    setError(std::nullopt);

    BackgroundWork& work = m_services.work;
    auto findTool = m_services.findTool;
    m_services.work.run(
        BackgroundWork::Priority::background,
        [record, values, mp3, ffmpeg, &work, findTool] {
            Written w;
            const QFileInfo recording(record.path);
            const QDir folder = recording.dir();
            w.tempFolder = folder.filePath(QStringLiteral(".marovelle-tags-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            w.tempFile = QDir(w.tempFolder).filePath(recording.fileName());
            const auto fail = [&](const QString& message) {
                w.failure = message;
                return w;
            };
            if (!QDir().mkpath(w.tempFolder))
                return fail(localizedText(QStringLiteral("Der temporäre Ordner konnte nicht angelegt werden.")));
            if (!(probe(record.path, work, findTool).tags == record.tags))
                return fail(localizedText(QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen.")));
            const auto digest = MP3Tags::fingerprint(record.path);
            if (!digest)
                return fail(digest.error().message);

            if (mp3) {
                QFile source(record.path);
                if (!source.copy(w.tempFile))
                    return fail(source.errorString());
                const auto document = MP3Tags::read(w.tempFile);
                if (!document)
                    return fail(document.error().message);
                const auto saved = MP3Tags::save(*document, values, std::nullopt, false, w.tempFile, record.id, w.tempFolder);
                if (!saved)
                    return fail(saved.error().message);
            } else {
                // Stream copy: the audio is never decoded; only the exit status counts.
                const ProcessResult result = ProcessStreamer::create(work)
                                                 ->run(*ffmpeg, ffmpegTagArguments(record.path, w.tempFile, values), {}, {},
                                                       [](const QString&) {})
                                                 .result();
                if (result.status != 0)
                    return fail(localizedText(QStringLiteral("Die Datei-Tags konnten nicht geschrieben werden. Das Original ist unverändert.")));
            }

            const Probe written = probe(w.tempFile, work, findTool);
            if (!(written.duration > 0 && std::abs(written.duration - record.duration) < 0.2 && written.tags == values))
                return fail(localizedText(QStringLiteral("Die gespeicherten Tags konnten nicht vollständig bestätigt werden.")));

            const QString backups = folder.filePath(QStringLiteral(".marovelle-tag-backups"));
            w.backup = QDir(backups).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'-' + recording.fileName());
            const auto unchanged = backupUnchanged(record.path, *digest, backups, w.backup);
            if (!unchanged)
                return fail(unchanged.error());
            w.unchanged = *unchanged;
            return w;
        },
        this,
        [this, record, values, isInUse = std::move(isInUse), done = std::move(done)](const Written& written) {
            completeSave(written, record, values, isInUse, done);
        });
}

void RecordedSetStore::completeSave(const Written& w, const RecordedSet& record, const TrackTagValues& values,
                                    const std::function<bool()>& isInUse, const std::function<void(bool)>& done) {
    const auto fail = [&](const QString& message) {
        setError(message);
        finishSave(w.tempFolder);
        done(false);
    };
    if (w.failure)
        return fail(*w.failure);
    // From here to the list write nothing else runs: the second look at the player and the
    // replacement belong together.
    if (!w.unchanged || isInUse())
        return fail(localizedText(QStringLiteral("Die Aufnahme wird inzwischen verwendet oder wurde geändert. Bitte versuche es danach erneut.")));
    const auto status = FileStatus::of(NativePath(record.path));
    if (!status)
        return fail(status.error().description());
    if (const auto set = FileSystem::setPermissions(NativePath(w.tempFile), status->permissions); !set)
        return fail(set.error().description());
    if (const auto renamed = FileSystem::rename(NativePath(w.tempFile), NativePath(record.path)); !renamed)
        return fail(renamed.error().description());

    std::vector<RecordedSet> list = m_recordings;
    const auto it = std::find_if(list.begin(), list.end(), [&](const RecordedSet& r) { return r.id == record.id; });
    if (it != list.end())
        it->tags = values;
    const auto written = write(m_file, list);
    if (written) {
        m_recordings = std::move(list);
        emit recordingsChanged();
        finishSave(w.tempFolder);
        done(true);
        return;
    }
    // The list still names the old tags: the recording goes back to match it.
    QFile backup(w.backup);
    if (!backup.copy(w.tempFile))
        return fail(backup.errorString());
    if (const auto restored = FileSystem::rename(NativePath(w.tempFile), NativePath(record.path)); !restored)
        return fail(restored.error().description());
    fail(written.error());
}

void RecordedSetStore::finishSave(const QString& tempFolder) {
    setSaving(std::nullopt);
    QDir(tempFolder).removeRecursively();
}

}  // namespace marovelle
