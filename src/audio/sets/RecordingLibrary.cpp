#include "audio/sets/RecordingLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"

namespace marovelle::RecordingLibrary {

namespace {

QString resolved(const QString& path) {
    const auto r = FileSystem::resolvedPath(path);
    return r ? *r : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString fileURL(const QString& folder, const QDateTime& date) {
    const QDir dir(resolved(folder));
    const QString base = QStringLiteral("Mix ") + date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString candidate = dir.filePath(base + QStringLiteral(".m4a"));
    for (int counter = 2; QFileInfo::exists(candidate); ++counter)
        candidate = dir.filePath(QStringLiteral("%1 (%2).m4a").arg(base).arg(counter));
    return candidate;
}

std::expected<std::vector<Entry>, FileError> entries(const QString& folder, const std::optional<QString>& leaveOut) {
    if (!QFileInfo::exists(folder))
        return std::vector<Entry>{};
    const auto names = FileSystem::folderEntries(NativePath(folder));
    if (!names)
        return std::unexpected(names.error());
    const QString leftOut = leaveOut ? resolved(*leaveOut) : QString();
    std::vector<Entry> out;
    for (const QByteArray& name : *names) {
        if (name.startsWith('.'))
            continue;
        const QString path = QDir(folder).filePath(QFile::decodeName(name));
        if (QFileInfo(path).suffix().toLower() != u"m4a")
            continue;
        if (leaveOut && resolved(path) == leftOut)
            continue;
        const auto status = FileStatus::ofEntry(NativePath(path));
        if (!status)
            return std::unexpected(status.error());
        if (!status->isRegular() || status->size < 1)
            continue;
        const qint64 ms = status->modifiedSeconds * 1000 + status->modifiedNanoseconds / 1000000;
        out.push_back({path, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), status->size});
    }
    sortEntries(out);
    return out;
}

bool precedes(const Entry& a, const Entry& b) {
    if (a.date != b.date)
        return a.date > b.date;
    return QFileInfo(a.url).completeBaseName() > QFileInfo(b.url).completeBaseName();
}

void sortEntries(std::vector<Entry>& entries) { std::sort(entries.begin(), entries.end(), precedes); }

}  // namespace marovelle::RecordingLibrary
