#pragma once

#include <QString>

namespace marovelle {

// A failed system call on a file: the system's error number, shown with the system's
// own text.
struct FileError {
    int code = 0;

    // The error of the call that just failed on this thread.
    static FileError last();

    QString description() const;

    bool operator==(const FileError&) const = default;
};

}  // namespace marovelle
