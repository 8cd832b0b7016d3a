#include "audio/sets/RecordedSetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include "library/model/Coding.h"
#include "platform/files/FileStatus.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

QString normalized(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool accepted(const QString& path) {
    return RecordedSetStore::audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

}  // namespace

RecordedSetStore::RecordedSetStore(const QString& file, Services services, QObject* parent)
    : QObject(parent), m_file(file), m_services(std::move(services)) {
    if (!m_services.findTool)
        m_services.findTool = [](const QString& name) { return findExecutable(name); };
    QFile document(m_file);
    if (!document.exists())
        return;
    std::expected<std::vector<RecordedSet>, CodingError> records = std::unexpected(CodingError{});
    if (document.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = document.readAll();
        if (document.error() == QFileDevice::NoError)
            records = decodeDocument<std::vector<RecordedSet>>(bytes);
    }
    if (!records) {
        m_readable = false;
        m_error = localizedText(QStringLiteral("Deine Set-Liste konnte nicht gelesen werden. Die Aufnahmen bleiben erhalten."));
        return;
    }
    m_recordings = std::move(*records);
}

const QSet<QString>& RecordedSetStore::audioExtensions() {
    static const QSet<QString> extensions{QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("flac")};
    return extensions;
}

QSet<QString> RecordedSetStore::scan(const std::vector<RecordedSet>& records, const QStringList& folders,
                                     const QStringList& files) {
    QSet<QString> paths;
    for (const RecordedSet& r : records)
        paths.insert(r.path);
    for (const QString& folder : folders) {
        // Hidden entries (our own tag folders among them) are left out by the listing.
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (!accepted(entry.filePath()))
                continue;
            const auto status = FileStatus::ofEntry(NativePath(entry.filePath()));
            if (!status || !status->isRegular())
                continue;
            paths.insert(normalized(entry.filePath()));
        }
    }
    for (const QString& file : files) {
        if (accepted(file))
            paths.insert(normalized(file));
    }
    return paths;
}

std::expected<void, QString> RecordedSetStore::write(const QString& file, const std::vector<RecordedSet>& records) {
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return std::unexpected(localizedText(QStringLiteral("Der Ordner für die Set-Liste konnte nicht angelegt werden.")));
    QSaveFile out(file);
    const QByteArray bytes = compactJson(encode(records));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return std::unexpected(out.errorString());
    return {};
}

void RecordedSetStore::sortNewestFirst(std::vector<RecordedSet>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const RecordedSet& a, const RecordedSet& b) { return a.created > b.created; });
}

void RecordedSetStore::refresh(const QStringList& folders, const QStringList& files, std::function<void()> done) {
    if (m_loading || m_saving || !m_readable) {
        if (done)
            done();
        return;
    }
    setLoading(true);
    std::vector<RecordedSet> working = m_recordings;
    BackgroundWork& work = m_services.work;
    auto findTool = m_services.findTool;
    auto now = m_services.now;
    // The scan and the probes, one file after another, off the main thread; the list is
    // published at the end, and the loading flag keeps the tag save out of that window.
    m_services.work.run(
        BackgroundWork::Priority::background,
        [working = std::move(working), folders, files, &work, findTool, now]() mutable {
            const QSet<QString> paths = scan(working, folders, files);
            for (const QString& path : paths) {
                const bool exists = QFileInfo::exists(path);
                const auto listed = std::find_if(working.begin(), working.end(), [&](const RecordedSet& r) { return r.path == path; });
                if (listed != working.end()) {
                    listed->missing = !exists;
                    if (exists) {
                        const Probe p = probe(path, work, findTool);
                        listed->tags = p.tags;
                        listed->duration = p.duration;
                    }
                } else if (exists) {
                    const Probe p = probe(path, work, findTool);
                    if (p.duration > 0) {
                        const QDateTime born = QFileInfo(path).birthTime();
                        working.push_back({QUuid::createUuid(), path, Date::fromDateTime(born.isValid() ? born : now()),
                                           p.duration, p.tags, false});
                    }
                }
            }
            sortNewestFirst(working);
            return working;
        },
        this,
        [this, done = std::move(done)](std::vector<RecordedSet> working) {
            if (write(m_file, working)) {
                m_recordings = std::move(working);
                emit recordingsChanged();
            } else {
                setError(localizedText(QStringLiteral("Die Set-Liste konnte nicht gespeichert werden. Bitte prüfe den Speicherplatz.")));
            }
            setLoading(false);
            if (done)
                done();
        });
}

void RecordedSetStore::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void RecordedSetStore::setSaving(std::optional<QUuid> saving) {
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void RecordedSetStore::setError(std::optional<QString> error) {
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

}  // namespace marovelle
