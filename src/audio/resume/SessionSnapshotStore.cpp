#include "audio/resume/SessionSnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "library/model/Coding.h"

namespace marovelle {

namespace {

std::optional<QByteArray> load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

}  // namespace

QString SessionSnapshotStore::sessionFile() const { return QDir(m_folder).filePath(QStringLiteral("resume-session.json")); }
QString SessionSnapshotStore::positionsFile() const { return QDir(m_folder).filePath(QStringLiteral("resume-positions.json")); }

SessionSnapshotStore::Reading SessionSnapshotStore::read() const {
    const auto bytes = load(sessionFile());
    if (!bytes)
        return {Reading::none, std::nullopt};
    // The header alone first: a document for a later reader is not ours to judge.
    if (const auto parsed = parseJson(*bytes); parsed && parsed->isObject()) {
        const QJsonValue reader = parsed->toObject().value(u"reader");
        if (reader.isDouble() && reader.toDouble() >= readerVersion + 1)
            return {Reading::newer, std::nullopt};
    }
    const auto snapshot = decodeDocument<SessionSnapshot>(*bytes);
    if (!snapshot)
        return {Reading::damaged, std::nullopt};
    const auto positionBytes = load(positionsFile());
    if (!positionBytes)
        return {Reading::snapshot, *snapshot};
    const auto positions = decodeDocument<SessionPositions>(*positionBytes);
    if (!positions)
        return {Reading::snapshot, *snapshot};
    return {Reading::snapshot, snapshot->applyingPositions(*positions)};
}

std::expected<void, QString> SessionSnapshotStore::write(const SessionSnapshot& snapshot) const {
    return writeAtomically(compactJson(snapshot.toJson()), sessionFile());
}

std::expected<void, QString> SessionSnapshotStore::writePositions(const SessionPositions& positions) const {
    return writeAtomically(compactJson(positions.toJson()), positionsFile());
}

void SessionSnapshotStore::forget() const {
    QFile::remove(sessionFile());
    QFile::remove(positionsFile());
}

std::expected<void, QString> SessionSnapshotStore::writeAtomically(const QByteArray& bytes, const QString& file) const {
    if (!QDir().mkpath(m_folder))
        return std::unexpected(QStringLiteral("mkpath"));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return std::unexpected(out.errorString());
    return {};
}

}  // namespace marovelle
