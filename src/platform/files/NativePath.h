#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace marovelle {

// A path as the file system spells it. Made from a QString through the file-name codec;
// bytes read from the file system pass unchanged, so names that are no valid text survive.
class NativePath {
public:
    NativePath(const QString& path) : bytes_(QFile::encodeName(path)) {}
    NativePath(const QByteArray& bytes) : bytes_(bytes) {}

    const char* data() const { return bytes_.constData(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace marovelle
