#include "library/addins/BundleFingerprint.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include "text/TextLookup.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"

namespace marovelle {

namespace {

AddInFailure refused() {
    return AddInFailure{
        localizedText(QStringLiteral("Das lokale Add-in enthält unzulässige Dateien oder ist größer als 256 MB."))};
}

AddInFailure systemError(const FileError& error) {
    return AddInFailure{error.description()};
}

struct Entry {
    QByteArray path;         // as the file system spells it
    std::u32string sortKey;  // scalar values of the canonically normalised path
};

// Depth first, without following links. False when a folder could not be listed or
// the entry limit was passed.
bool collect(const QByteArray& folder, std::vector<Entry>& entries) {
    // One name past the limit is enough to refuse.
    const auto names = FileSystem::folderEntries(folder, size_t(bundleLimits::maxEntries) - entries.size() + 1);
    if (!names)
        return false;
    for (const QByteArray& name : *names) {
        const QByteArray path = folder + '/' + name;
        if (entries.size() >= size_t(bundleLimits::maxEntries))
            return false;
        const QList<uint> scalars = QFile::decodeName(path).normalized(QString::NormalizationForm_C).toUcs4();
        entries.push_back(Entry{path, std::u32string(scalars.begin(), scalars.end())});
        const auto info = FileStatus::ofEntry(path);
        if (!info)
            return false;
        if (info->isDirectory() && !collect(path, entries))
            return false;
    }
    return true;
}

// ["path","kind","mode","size"] without white space; "/" as "\/".
QByteArray entryHeader(const QString& relativePath, bool directory, qint64 permissions, qint64 size) {
    const auto quoted = [](const QString& text) {
        QByteArray out("\"");
        for (const char c : text.toUtf8()) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '/': out += "\\/"; break;
                default:
                    if (quint8(c) < 0x20)
                        out += QByteArray("\\u00") + QByteArray::number(quint8(c), 16).rightJustified(2, '0');
                    else
                        out += c;
            }
        }
        return out + '"';
    };
    return '[' + quoted(relativePath) + ',' + quoted(directory ? QStringLiteral("directory") : QStringLiteral("file")) +
           ',' + quoted(QString::number(permissions)) + ',' + quoted(QString::number(size)) + ']';
}

}  // namespace

std::expected<QString, AddInFailure> bundleFingerprint(const QString& bundlePath) {
    const auto resolvedRoot = FileSystem::resolvedNativePath(bundlePath);
    if (!resolvedRoot)
        return std::unexpected(systemError(resolvedRoot.error()));
    const QByteArray root = *resolvedRoot;
    const auto rootInfo = FileStatus::of(root);
    if (!rootInfo || !rootInfo->isDirectory())
        return std::unexpected(refused());

    std::vector<Entry> entries;
    if (!collect(root, entries))
        return std::unexpected(refused());
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });

    Sha256 digest;
    qint64 total = 0;
    const QByteArray prefix = root + '/';
    QByteArray chunk;
    for (const Entry& entry : entries) {
        const auto info = FileStatus::ofEntry(entry.path);
        if (!info)
            return std::unexpected(systemError(info.error()));
        if (info->isLink())
            return std::unexpected(refused());
        const bool directory = info->isDirectory();
        if (!directory && !info->isRegular())
            return std::unexpected(refused());
        const auto resolvedEntry = FileSystem::resolvedNativePath(entry.path);
        if (!resolvedEntry)
            return std::unexpected(systemError(resolvedEntry.error()));
        const QByteArray& resolved = *resolvedEntry;
        if (!resolved.startsWith(prefix))
            return std::unexpected(refused());
        if (!directory && info->linkCount != 1)
            return std::unexpected(refused());
        const qint64 size = directory ? 0 : info->size;
        if (size < 0)
            return std::unexpected(refused());
        total += size;
        if (total > bundleLimits::maxTotalBytes)
            return std::unexpected(refused());
        const qint64 permissions = info->permissions;
        digest.update(entryHeader(QFile::decodeName(resolved.mid(prefix.size())), directory, permissions, size));
        if (directory)
            continue;

        auto file = FileHandle::openForReading(entry.path);
        if (!file)
            return std::unexpected(systemError(file.error()));
        const auto opened = file->status();
        if (!opened || !opened->isRegular() || opened->fileNumber != info->fileNumber)
            return std::unexpected(refused());
        qint64 read = 0;
        chunk.resize(bundleLimits::chunkBytes);
        for (;;) {
            const auto n = file->read(chunk.data(), chunk.size());
            if (!n)
                return std::unexpected(systemError(n.error()));
            if (*n == 0)
                break;
            read += *n;
            if (read > size)
                return std::unexpected(refused());
            digest.update(QByteArrayView(chunk.constData(), *n));
        }
        if (read != size)
            return std::unexpected(refused());
    }
    const auto hex = digest.finalizeHex();
    if (!hex)
        return std::unexpected(AddInFailure{Sha256::description(hex.error())});
    return *hex;
}

}  // namespace marovelle
