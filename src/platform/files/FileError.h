#pragma once

#include <QString>

namespace marovelle {

// A failed system call on a file: the system's error number, shown with the system's
// own text.
struct FileError {
    // Not a number of the system's: the entry is a pipe, device, socket or folder where a
    // regular file was asked for.
    static constexpr int notRegularFile = -1;

    int code = 0;

    // The error of the call that just failed on this thread.
    static FileError last();

    QString description() const;

    bool operator==(const FileError&) const = default;
};

}  // namespace marovelle
