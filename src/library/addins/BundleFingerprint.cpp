#include "library/addins/BundleFingerprint.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/TextLookup.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {

namespace {

AddInFailure refused() {
    return AddInFailure{
        localizedText(QStringLiteral("Das lokale Add-in enthält unzulässige Dateien oder ist größer als 256 MB."))};
}

AddInFailure systemError(int error) {
    return AddInFailure{QString::fromLocal8Bit(std::strerror(error))};
}

struct Entry {
    QByteArray path;         // as the file system spells it
    std::u32string sortKey;  // scalar values of the canonically normalised path
};

// Depth first, without following links. False when a folder could not be listed or
// the entry limit was passed.
bool collect(const QByteArray& folder, std::vector<Entry>& entries) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool ok = true;
    errno = 0;
    while (dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        if (entries.size() >= size_t(bundleLimits::maxEntries)) {
            ok = false;
            break;
        }
        const QList<uint> scalars = QFile::decodeName(path).normalized(QString::NormalizationForm_C).toUcs4();
        entries.push_back(Entry{path, std::u32string(scalars.begin(), scalars.end())});
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode) && !collect(path, entries)) {
            ok = false;
            break;
        }
        errno = 0;
    }
    if (ok && errno != 0)
        ok = false;
    ::closedir(dir);
    return ok;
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
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(bundlePath).constData(), buffer))
        return std::unexpected(systemError(errno));
    const QByteArray root(buffer);
    struct stat rootInfo {};
    if (::stat(root.constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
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
        struct stat info {};
        if (::lstat(entry.path.constData(), &info) != 0)
            return std::unexpected(systemError(errno));
        if (S_ISLNK(info.st_mode))
            return std::unexpected(refused());
        const bool directory = S_ISDIR(info.st_mode);
        if (!directory && !S_ISREG(info.st_mode))
            return std::unexpected(refused());
        if (!::realpath(entry.path.constData(), buffer))
            return std::unexpected(systemError(errno));
        const QByteArray resolved(buffer);
        if (!resolved.startsWith(prefix))
            return std::unexpected(refused());
        if (!directory && info.st_nlink != 1)
            return std::unexpected(refused());
        const qint64 size = directory ? 0 : qint64(info.st_size);
        if (size < 0)
            return std::unexpected(refused());
        total += size;
        if (total > bundleLimits::maxTotalBytes)
            return std::unexpected(refused());
        const qint64 permissions = qint64(info.st_mode & 07777);
        digest.update(entryHeader(QFile::decodeName(resolved.mid(prefix.size())), directory, permissions, size));
        if (directory)
            continue;

        const int fd = ::open(entry.path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return std::unexpected(systemError(errno));
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino) {
            ::close(fd);
            return std::unexpected(refused());
        }
        qint64 read = 0;
        chunk.resize(bundleLimits::chunkBytes);
        for (;;) {
            const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::close(fd);
                return std::unexpected(systemError(error));
            }
            if (n == 0)
                break;
            read += n;
            if (read > size) {
                ::close(fd);
                return std::unexpected(refused());
            }
            digest.update(QByteArrayView(chunk.constData(), n));
        }
        ::close(fd);
        if (read != size)
            return std::unexpected(refused());
    }
    const auto hex = digest.finalizeHex();
    if (!hex)
        return std::unexpected(AddInFailure{Sha256::description(hex.error())});
    return *hex;
}

}  // namespace marovelle
