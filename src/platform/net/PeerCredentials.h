#pragma once

#include <QtGlobal>

#include <expected>

#include "platform/files/FileError.h"

namespace marovelle {

// Who is at the other end of a connected local socket, as the system recorded it when the
// connection was made (or, for a listening peer, when it began to listen). Nothing the
// peer sends can change it.
namespace PeerCredentials {

std::expected<uint, FileError> userID(qintptr socketDescriptor);

}  // namespace PeerCredentials

}  // namespace marovelle
