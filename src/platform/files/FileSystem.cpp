#include "platform/files/FileSystem.h"

#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileStatus.h"

namespace marovelle::FileSystem {

std::expected<QByteArray, FileError> resolvedNativePath(const NativePath& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.data(), buffer))
        return std::unexpected(FileError::last());
    return QByteArray(buffer);
}

std::expected<QString, FileError> resolvedPath(const NativePath& path) {
    const auto resolved = resolvedNativePath(path);
    if (!resolved)
        return std::unexpected(resolved.error());
    return QFile::decodeName(*resolved);
}

std::expected<void, FileError> createFolder(const NativePath& path, int permissions) {
    if (::mkdir(path.data(), mode_t(permissions)) != 0)
        return std::unexpected(FileError::last());
    return {};
}

std::expected<void, FileError> createPrivateFolder(const QString& path) {
    QString current;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(FileError::last());
    }
    const auto status = FileStatus::of(path);
    if (!status)
        return std::unexpected(status.error());
    if (!status->isDirectory())
        return std::unexpected(FileError{ENOTDIR});
    return {};
}

std::expected<void, FileError> ensureOwnPrivateFolder(const QString& path) {
    if (auto created = createPrivateFolder(path); !created)
        return created;
    const auto status = FileStatus::ofEntry(path);
    if (!status)
        return std::unexpected(status.error());
    if (!status->isDirectory())
        return std::unexpected(FileError{ENOTDIR});
    if (status->owner != uint(::geteuid()) || (status->permissions & 077) != 0)
        return std::unexpected(FileError{EACCES});
    return {};
}

std::expected<std::vector<QByteArray>, FileError> folderEntries(const NativePath& path, size_t maxNames) {
    DIR* dir = ::opendir(path.data());
    if (!dir)
        return std::unexpected(FileError::last());
    std::vector<QByteArray> names;
    errno = 0;
    while (names.size() < maxNames) {
        const dirent* item = ::readdir(dir);
        if (!item)
            break;
        const QByteArray name(item->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return std::unexpected(FileError{error});
    return names;
}

std::expected<QByteArray, FileError> readLink(const NativePath& path) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.data(), target.data(), size_t(target.size()));
    if (n < 0)
        return std::unexpected(FileError::last());
    target.truncate(n);
    return target;
}

std::expected<void, FileError> createLink(const QByteArray& target, const NativePath& path) {
    if (::symlink(target.constData(), path.data()) != 0)
        return std::unexpected(FileError::last());
    return {};
}

std::expected<void, FileError> setPermissions(const NativePath& path, int permissions) {
    if (::chmod(path.data(), mode_t(permissions)) != 0)
        return std::unexpected(FileError::last());
    return {};
}

std::expected<void, FileError> rename(const NativePath& from, const NativePath& to) {
    if (::rename(from.data(), to.data()) != 0)
        return std::unexpected(FileError::last());
    return {};
}

std::expected<void, FileError> renameWithoutReplacing(const NativePath& from, const NativePath& to) {
    if (::renameat2(AT_FDCWD, from.data(), AT_FDCWD, to.data(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return std::unexpected(FileError::last());
    // A hard link is exclusive too.
    if (::link(from.data(), to.data()) != 0)
        return std::unexpected(FileError::last());
    ::unlink(from.data());
    return {};
}

bool flushToDisk(QFileDevice& file) {
    return file.flush() && ::fsync(file.handle()) == 0;
}

uint currentUserID() {
    return uint(::getuid());
}

}  // namespace marovelle::FileSystem
