#pragma once

#include <QtGlobal>

#include <expected>

#include "platform/files/FileError.h"
#include "platform/files/NativePath.h"

struct stat;

namespace marovelle {

// What the file system records of one entry.
struct FileStatus {
    enum class Type { regular, directory, link, other };

    Type type = Type::other;
    qint64 size = 0;
    int permissions = 0;  // the mode's permission bits (07777)
    uint owner = 0;       // the owner's user id
    quint64 linkCount = 0;
    quint64 fileNumber = 0;  // unique on its device: tells a replaced file from the original
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool isRegular() const { return type == Type::regular; }
    bool isDirectory() const { return type == Type::directory; }
    bool isLink() const { return type == Type::link; }

    // What the path leads to, links followed.
    static std::expected<FileStatus, FileError> of(const NativePath& path);
    // The entry itself: a link is reported as a link.
    static std::expected<FileStatus, FileError> ofEntry(const NativePath& path);

    // The system's record, as an open file's status reads it.
    static FileStatus from(const struct ::stat& info);

    bool operator==(const FileStatus&) const = default;
};

}  // namespace marovelle
