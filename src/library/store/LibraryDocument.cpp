#include "library/store/LibraryDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

#include <atomic>
#include <memory>

#include "library/model/Coding.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

// The format a document says it has, read from its whole tree: only for a document our decode
// refused, which may be a newer one with members we do not know. 0 when it says none.
qint64 versionOf(const QByteArray& bytes) {
    const QJsonValue version = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("version"));
    return version.isDouble() ? qint64(version.toDouble()) : 0;
}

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

}  // namespace

LibraryDocument::LibraryDocument(QString path, const Backups& backups, Clock& clock, std::function<void()> saveDue,
                                 QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_backups(backups), m_saveWork(clock, std::move(saveDue)) {
    // One thread: writes run in the order they were handed over.
    m_saveQueue.setObjectName(QStringLiteral("app.marovelle.library-save"));
    m_saveQueue.setMaxThreadCount(1);
}

LibraryDocument::~LibraryDocument() {
    m_saveWork.stop();
    drain();
}

void LibraryDocument::setReadable(bool readable) {
    if (m_readable == readable)
        return;
    m_readable = readable;
    emit readableChanged();
}

int LibraryDocument::doneTracks(const JobList& jobs) {
    return int(std::count_if(jobs.begin(), jobs.end(), [](const Job& j) { return j.state.kind == Job::State::done; }));
}

LibraryDocument::Read LibraryDocument::read() {
    QFile file(m_path);
    if (!QFileInfo::exists(m_path)) {
        // A new library; the first change writes the document.
        setReadable(true);
        return {};
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Left untouched, without a copy: nothing of it may be lost before the cause is known.
        return {std::nullopt,
                localizedText(QStringLiteral("Die Bibliothek ließ sich nicht lesen ({0}). Es wird nichts überschrieben, "
                                             "bis der Grund geklärt ist."),
                              {readFailure(file)})};
    }
    file.close();

    auto snapshot = LibrarySnapshot::fromDocument(bytes);
    // A library of a newer program is left as it is: our save would drop what we don't know.
    if (const qint64 version = snapshot ? snapshot->version : versionOf(bytes); version > LibrarySnapshot::currentVersion) {
        return {std::nullopt,
                localizedText(QStringLiteral("Die Bibliothek stammt aus einer neueren Version von Marovelle (Format {0}). "
                                             "Sie bleibt unverändert, und es wird nichts überschrieben."),
                              {QString::number(version)})};
    }
    if (!snapshot) {
        const QString copyName = QStringLiteral("library-unlesbar-") +
                                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) +
                                 QStringLiteral(".json");
        QFile copy(QFileInfo(m_path).dir().filePath(copyName));
        bool copied = false;
        // Never over an earlier copy: that one may hold another broken library.
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            copied = copy.write(bytes) == bytes.size() && copy.flush();
            copy.close();
            if (!copied)
                copy.remove();
        }
        // The notice names the copy only when it exists.
        return {std::nullopt,
                copied ? localizedText(QStringLiteral("Die Bibliothek konnte nicht gelesen werden. Eine Sicherung liegt "
                                                      "unter {0}; es wird nichts überschrieben."),
                                       {copyName})
                       : localizedText(QStringLiteral("Die Bibliothek konnte nicht gelesen werden. Eine Sicherung ließ "
                                                      "sich nicht anlegen; die Datei bleibt unverändert und es wird "
                                                      "nichts überschrieben."))};
    }
    bytes.clear();
    setReadable(true);
    m_countsAtRead = std::pair(doneTracks(snapshot->jobs), int(snapshot->playlists.size()));
    if (m_backups.onDisk)
        m_backups.onDisk(m_countsAtRead->first, m_countsAtRead->second);
    return {std::move(*snapshot), std::nullopt};
}

std::optional<std::pair<QByteArray, LibrarySnapshot>> LibraryDocument::readBackup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto snapshot = LibrarySnapshot::fromDocument(bytes);
    if (!snapshot)
        return std::nullopt;
    return std::pair{std::move(bytes), std::move(*snapshot)};
}

// ---------------------------------------------------------------- saving

void LibraryDocument::saveSoon() {
    m_saveWork.start(saveDelayMs);  // a restart drops the pending one
}

void LibraryDocument::cancelSoon() {
    m_saveWork.stop();
}

bool LibraryDocument::write(LibrarySnapshot snapshot, bool synchronously) {
    m_saveWork.stop();
    QPointer<LibraryDocument> self(this);
    const auto written = std::make_shared<std::atomic<bool>>(false);
    m_saveQueue.start([snapshot = std::move(snapshot), path = m_path, backups = m_backups, self, written]() mutable {
        const bool ok = writeSnapshot(snapshot, path, backups);
        written->store(ok);
        // Let go of the tracks here, before the store hears of it: its next change then
        // finds them held by nobody else and need not copy the list.
        snapshot = {};
        if (self)
            QMetaObject::invokeMethod(self, [self, ok] { if (self) emit self->saved(ok); }, Qt::QueuedConnection);
    });
    if (!synchronously)
        return true;
    drain();
    return written->load();
}

bool LibraryDocument::writeSnapshot(const LibrarySnapshot& snapshot, const QString& path, const Backups& backups) {
    QByteArray bytes;
    try {
        bytes = snapshot.toDocument();
    } catch (...) {
        return false;  // silent: the next change tries again
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (backups.preSaveBackup)
        backups.preSaveBackup();
    if (!writeAtomically(path, bytes))
        return false;
    if (backups.onDisk)
        backups.onDisk(doneTracks(snapshot.jobs), int(snapshot.playlists.size()));
    return true;
}

bool LibraryDocument::writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<LibraryBackups::Outcome> LibraryDocument::backupNow(LibraryBackups::Reason reason) {
    std::optional<LibraryBackups::Outcome> outcome;
    if (!m_backups.backupNow)
        return outcome;
    m_saveQueue.start([&] { outcome = m_backups.backupNow(reason); });
    drain();
    return outcome;
}

bool LibraryDocument::writeRestored(const QByteArray& bytes, bool backupFirst, int tracks, int playlists) {
    bool written = false;
    m_saveQueue.start([&] {
        if (backupFirst && m_backups.backupBeforeRestore)
            m_backups.backupBeforeRestore();
        written = writeAtomically(m_path, bytes);
        if (written && m_backups.onDisk)
            m_backups.onDisk(tracks, playlists);
    });
    drain();
    return written;
}

void LibraryDocument::drain() {
    m_saveQueue.waitForDone();
}

}  // namespace marovelle
