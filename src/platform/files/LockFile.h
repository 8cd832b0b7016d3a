#pragma once

#include <expected>
#include <optional>

#include "platform/files/FileError.h"
#include "platform/files/NativePath.h"

namespace marovelle {

// An exclusive lock on a file, held while this object lives (and at most as long as the
// process: the system lets go of it when the process ends, however it ends). Child
// processes do not inherit it. The file itself stays; removing it would let two
// processes lock two different files under one name.
class LockFile {
public:
    // Creates the file where missing (0600). None when someone else holds the lock;
    // nothing waits.
    static std::expected<std::optional<LockFile>, FileError> tryAcquire(const NativePath& path);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

private:
    explicit LockFile(int fd) : fd_(fd) {}
    void release();

    int fd_ = -1;
};

}  // namespace marovelle
