#pragma once

#include <QString>

#include <expected>
#include <variant>

#include "library/addins/AddInFailure.h"
#include "library/addins/PlaylistExchange.h"
#include "library/model/Coding.h"

namespace marovelle {

// Reading and writing ".marovelleplaylist" files.
struct PlaylistExchangeFile {
    static constexpr QLatin1StringView fileExtension{"marovelleplaylist"};

    // The file system's own description of a failed read or write.
    struct FileSystemError {
        QString description;
        bool operator==(const FileSystemError&) const = default;
    };
    // A failed check, the decoder's error unchanged, or the file system's.
    using Error = std::variant<AddInFailure, CodingError, FileSystemError>;
    // The text to show for an error.
    static QString message(const Error& error);

    // Refuses a file over 2,000,000 bytes (or of unknown size) and anything but a regular
    // file (a pipe or a device would block or never end) before reading it, then
    // decodes and validates.
    static std::expected<PlaylistExchange, Error> read(const QString& path);
    // Encodes (which validates) and replaces the file at `path` in one atomic step.
    static std::expected<void, Error> write(const PlaylistExchange& document, const QString& path);
};

}  // namespace marovelle
