#include "platform/files/FileError.h"

#include <cerrno>
#include <cstring>

#include "text/TextLookup.h"

namespace marovelle {

FileError FileError::last() {
    return FileError{errno};
}

QString FileError::description() const {
    if (code == notRegularFile)
        return localizedText(QStringLiteral("Das ist keine reguläre Datei."));
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace marovelle
