#include "platform/net/PeerCredentials.h"

#include <cerrno>

#include <sys/socket.h>

namespace marovelle::PeerCredentials {

std::expected<uint, FileError> userID(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::unexpected(FileError{EBADF});
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::unexpected(FileError::last());
    if (length != sizeof credentials)
        return std::unexpected(FileError{EPROTO});
    return uint(credentials.uid);
}

}  // namespace marovelle::PeerCredentials
