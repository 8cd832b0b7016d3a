#pragma once

#include <QString>

#include <expected>

namespace marovelle {

// Copying a file the library keeps in its own format into the music folder.
namespace FileTakeOver {

// Where a take-over lands: the name it was given, or the source itself when it already
// lies exactly there.
struct Placement {
    QString path;
    bool alreadyInPlace = false;

    bool operator==(const Placement&) const = default;
};

// Copies `source` byte for byte to folder/base.extension, or to "base 2", "base 3", …
// when that name is taken. Each name is created exclusively, so concurrent take-overs
// choosing the same name end up with different numbers; an existing file is never
// overwritten and the source is never touched. The folder is created when missing.
// A failed copy leaves nothing behind and gives the system's description of the error.
// Blocking: run it off the main thread.
std::expected<Placement, QString> copyToFreeName(const QString& source, const QString& folder, const QString& base,
                                                 const QString& extension);

// A hidden scratch name in `folder` for a file that is still being written, keeping the
// extension (ffmpeg picks the container by it). Same folder, so the final move is a rename.
QString temporaryPath(const QString& folder, const QString& extension);

// Moves a finished file (e.g. a conversion written to `temporaryPath`) to
// folder/base.extension or the next free number, never replacing an existing file.
// On failure the file stays where it was.
std::expected<QString, QString> moveToFreeName(const QString& file, const QString& folder, const QString& base,
                                               const QString& extension);

// "base.extension" for n = 1, else "base n.extension".
QString candidateName(const QString& base, const QString& extension, int n);

// The message of a failed copy, in the interface language.
QString failureMessage(const QString& systemDescription);

}  // namespace FileTakeOver

}  // namespace marovelle
