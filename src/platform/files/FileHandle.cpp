#include "platform/files/FileHandle.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marovelle {

std::expected<FileHandle, FileError> FileHandle::openForReading(const NativePath& path, Links links) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(path.data(), flags);
    if (fd < 0)
        return std::unexpected(FileError::last());
    return FileHandle(fd);
}

std::expected<FileHandle, FileError> FileHandle::openRegularFile(const NativePath& path) {
    auto file = openForReading(path, Links::follow);
    if (!file)
        return file;
    const auto status = file->status();
    if (!status)
        return std::unexpected(status.error());
    if (!status->isRegular())
        return std::unexpected(FileError{FileError::notRegularFile});
    return file;
}

std::expected<FileHandle, FileError> FileHandle::createNew(const NativePath& path, int permissions) {
    const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(permissions));
    if (fd < 0)
        return std::unexpected(FileError::last());
    return FileHandle(fd);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() {
    close();
}

std::expected<FileStatus, FileError> FileHandle::status() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        return std::unexpected(FileError::last());
    return FileStatus::from(info);
}

std::expected<qint64, FileError> FileHandle::read(char* data, qint64 size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size_t(size));
        if (n >= 0)
            return qint64(n);
        if (errno != EINTR)
            return std::unexpected(FileError::last());
    }
}

std::expected<QByteArray, FileError> FileHandle::readUpTo(qint64 limit) {
    QByteArray bytes;
    // Grown as the data comes, so a false size costs nothing up front.
    constexpr qint64 piece = 65536;
    while (bytes.size() < limit) {
        const qint64 want = std::min(piece, limit - bytes.size());
        const qsizetype filled = bytes.size();
        bytes.resize(filled + qsizetype(want));
        const auto n = read(bytes.data() + filled, want);
        if (!n)
            return std::unexpected(n.error());
        bytes.resize(filled + qsizetype(*n));
        if (*n == 0)
            break;
    }
    return bytes;
}

std::expected<void, FileError> FileHandle::close() {
    if (fd_ < 0)
        return {};
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return std::unexpected(FileError::last());
    return {};
}

}  // namespace marovelle
