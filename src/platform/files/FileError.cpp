#include "platform/files/FileError.h"

#include <cerrno>
#include <cstring>

namespace marovelle {

FileError FileError::last() {
    return FileError{errno};
}

QString FileError::description() const {
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace marovelle
