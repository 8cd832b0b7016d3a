#include "platform/files/LockFile.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace marovelle {

std::expected<std::optional<LockFile>, FileError> LockFile::tryAcquire(const NativePath& path) {
    // No link: a planted one could make us create or lock a file elsewhere.
    const int fd = ::open(path.data(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::unexpected(FileError::last());
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const FileError error = FileError::last();
        ::close(fd);
        if (error.code == EWOULDBLOCK)
            return std::optional<LockFile>();
        return std::unexpected(error);
    }
    return std::optional<LockFile>(LockFile(fd));
}

LockFile::LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

void LockFile::release() {
    // Closing the only descriptor of the open file ends the lock.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

}  // namespace marovelle
