#include "platform/files/FileStatus.h"

#include <sys/stat.h>

namespace marovelle {

FileStatus FileStatus::from(const struct ::stat& info) {
    Type type = Type::other;
    if (S_ISREG(info.st_mode))
        type = Type::regular;
    else if (S_ISDIR(info.st_mode))
        type = Type::directory;
    else if (S_ISLNK(info.st_mode))
        type = Type::link;
    return FileStatus{.type = type,
                      .size = qint64(info.st_size),
                      .permissions = int(info.st_mode & 07777),
                      .owner = uint(info.st_uid),
                      .linkCount = quint64(info.st_nlink),
                      .fileNumber = quint64(info.st_ino),
                      .modifiedSeconds = qint64(info.st_mtim.tv_sec),
                      .modifiedNanoseconds = qint64(info.st_mtim.tv_nsec)};
}

std::expected<FileStatus, FileError> FileStatus::of(const NativePath& path) {
    struct stat info {};
    if (::stat(path.data(), &info) != 0)
        return std::unexpected(FileError::last());
    return from(info);
}

std::expected<FileStatus, FileError> FileStatus::ofEntry(const NativePath& path) {
    struct stat info {};
    if (::lstat(path.data(), &info) != 0)
        return std::unexpected(FileError::last());
    return from(info);
}

}  // namespace marovelle
