#pragma once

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
    // For reading, without following a link (a link fails with ELOOP) and without
    // blocking on a pipe or device.
    static std::expected<FileHandle, FileError> openForReading(const NativePath& path);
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
    // Closes now and tells whether the system accepted the close.
    std::expected<void, FileError> close();

private:
    explicit FileHandle(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace marovelle
