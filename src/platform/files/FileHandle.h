#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <expected>

#include "platform/files/FileError.h"
#include "platform/files/FileStatus.h"
#include "platform/files/NativePath.h"

namespace marovelle {

// An open file of the system, closed when the handle goes. For files that someone else
// may change while we look: the checks are made on what was opened, not on the path.
class FileHandle {
public:
    enum class Links { refuse, follow };

    // For reading, without blocking on a pipe or device. Unless `links` says to follow
    // them, a link fails with ELOOP.
    static std::expected<FileHandle, FileError> openForReading(const NativePath& path, Links links = Links::refuse);
    // A regular file for reading, links followed; anything else (a pipe, a device, a
    // folder) fails with `FileError::notRegularFile` before a byte is read.
    static std::expected<FileHandle, FileError> openRegularFile(const NativePath& path);
    // A new file for writing with `permissions` (before the umask); an existing entry
    // fails with EEXIST.
    static std::expected<FileHandle, FileError> createNew(const NativePath& path, int permissions);

    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // For QFile::open(int, …) without handing the file over.
    int descriptor() const { return fd_; }

    std::expected<FileStatus, FileError> status() const;
    // Up to `size` bytes; 0 at the end. Interrupted reads are repeated.
    std::expected<qint64, FileError> read(char* data, qint64 size);
    // Everything to the end, but no more than `limit` bytes: ask for one byte over a cap
    // to tell a file that is too large.
    std::expected<QByteArray, FileError> readUpTo(qint64 limit);
    // Closes now and tells whether the system accepted the close.
    std::expected<void, FileError> close();

private:
    explicit FileHandle(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace marovelle
