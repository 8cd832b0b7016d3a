#include "library/import/FileTakeOver.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>

#include "text/TextLookup.h"
#include "library/import/OutputNaming.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileSystem.h"

namespace marovelle::FileTakeOver {

namespace {

// Enough for any real collision; a folder that refuses this many names has another problem.
constexpr int maximumNumber = 100000;
constexpr qint64 chunkBytes = 1 << 20;

QString systemError(int code) {
    return FileError{code}.description();
}

// Writes the source into the freshly created target; the caller removes it on failure.
std::expected<void, QString> copyInto(QFile& input, int targetFd) {
    QFile output;
    if (!output.open(targetFd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return std::unexpected(output.errorString());
    QByteArray buffer;
    while (true) {
        buffer = input.read(chunkBytes);
        if (buffer.isEmpty()) {
            if (input.error() != QFileDevice::NoError)
                return std::unexpected(input.errorString());
            break;
        }
        if (output.write(buffer) != buffer.size())
            return std::unexpected(output.errorString());
    }
    if (!output.flush())
        return std::unexpected(output.errorString());
    return {};
}

}  // namespace

QString candidateName(const QString& base, const QString& extension, int n) {
    if (n <= 1)
        return base + u'.' + extension;
    return base + u' ' + QString::number(n) + u'.' + extension;
}

QString failureMessage(const QString& systemDescription) {
    return localizedText(QStringLiteral("Kopieren fehlgeschlagen: {0}"), {systemDescription});
}

std::expected<Placement, QString> copyToFreeName(const QString& source, const QString& folder, const QString& base,
                                                 const QString& extension) {
    QDir().mkpath(folder);
    const QString first = OutputNaming::outputPath(folder, base, extension);
    if (first == source)
        return Placement{first, true};

    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return std::unexpected(input.errorString());

    for (int n = 1; n <= maximumNumber; ++n) {
        const QString target = QDir(folder).filePath(candidateName(base, extension, n));
        auto created = FileHandle::createNew(target, 0644);
        if (!created) {
            if (created.error().code == EEXIST)
                continue;
            return std::unexpected(created.error().description());
        }
        auto copied = copyInto(input, created->descriptor());
        const auto closed = created->close();
        if (!copied || !closed) {
            QFile::remove(target);
            return std::unexpected(copied ? closed.error().description() : copied.error());
        }
        return Placement{target, false};
    }
    return std::unexpected(systemError(EEXIST));
}

QString temporaryPath(const QString& folder, const QString& extension) {
    return QDir(folder).filePath(QStringLiteral(".partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                 u'.' + extension);
}

std::expected<QString, QString> moveToFreeName(const QString& file, const QString& folder, const QString& base,
                                               const QString& extension) {
    for (int n = 1; n <= maximumNumber; ++n) {
        const QString target = QDir(folder).filePath(candidateName(base, extension, n));
        const auto moved = FileSystem::renameWithoutReplacing(file, target);
        if (moved)
            return target;
        if (moved.error().code == EEXIST)
            continue;
        return std::unexpected(moved.error().description());
    }
    return std::unexpected(systemError(EEXIST));
}

}  // namespace marovelle::FileTakeOver
