#pragma once

#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "library/model/Date.h"
#include "library/model/Job.h"
#include "library/playlists/PlaylistFolderExportReceipt.h"

namespace marovelle {

// Copies the music of playlists into one new self-contained folder (numbered copies,
// optional stems, "Playlist.m3u8", "Export.json"). All or nothing: everything is written
// into a hidden folder first and only moved to its name when complete. Sources are only
// read. Synchronous; run it in a background task.
namespace PlaylistFolderExport {

// Why an export or one of its file steps failed: a message of our own in the interface
// language, a file error (with the platform's description), or cancellation.
struct Error {
    enum Kind { message, file, cancelled };
    // The file errors the export raises itself.
    enum Code { none = 0, writeUnknown = 512, readCorruptFile = 259, writeInvalidFileName = 514 };
    Kind kind = message;
    QString description;
    int code = none;

    static Error withMessage(const QString& text) { return {message, text, none}; }
    static Error fileError(Code code);
    static Error fileError(const QString& description) { return {file, description, none}; }
    static Error cancellation();
    bool operator==(const Error&) const = default;
};

template <class T>
using Outcome = std::expected<T, Error>;
// Asked at the points where the work may stop.
using Cancelled = std::function<bool()>;

// A track's prepared stems in the stem cache, as the stem services report them.
struct StemSource {
    QString folder;
    qint64 frames = 0;  // sample frames of each stem
    bool operator==(const StemSource&) const = default;
};
// One stem file as written, with the hash of what was written.
struct StemOutput {
    QString path;
    QString sha256;
    bool operator==(const StemOutput&) const = default;
};
// The stem services live above the library; the application hands them in.
struct StemServices {
    std::function<std::optional<StemSource>(const QString& audioPath)> cachedSource;
    // Creates `folder` (its parent exists) and writes the four stems into it.
    std::function<Outcome<std::vector<StemOutput>>(const StemSource&, const QString& folder, const Cancelled&)> exportStems;
};

struct Input {
    QString name;
    std::vector<Job> tracks;
    std::vector<QString> unresolved;  // entries not found in the library
};

struct Item {
    qint64 position = 0;  // 1-based place in the playlist
    QString title;
    QString artist;
    std::optional<double> duration;
    QString source;
    qint64 bytes = 0;
    Date modified;
    QString name;  // of the copy inside "Music"
    std::optional<StemSource> stems;
    bool operator==(const Item&) const = default;
};

struct List {
    QString name;
    std::vector<Item> items;
    std::vector<QString> missing;
    bool operator==(const List&) const = default;
};

struct Plan {
    std::vector<List> lists;
};

struct Progress {
    int completed = 0;
    int total = 0;
    QString title;
    bool operator==(const Progress&) const = default;
};
using ProgressCallback = std::function<void(int completed, int total, const QString& title)>;

struct FileStamp {
    qint64 bytes = 0;
    Date modified;
    bool operator==(const FileStamp&) const = default;
};

// The nine file types the export copies.
const QSet<QString>& audioExtensions();
// Headroom the destination must have beyond the estimate.
inline constexpr qint64 freeSpaceMargin = 1'048'576;

Outcome<List> makeList(const Input& input, const StemServices& stems = {}, const Cancelled& cancelled = {});
Outcome<std::vector<List>> makePlan(const std::vector<Input>& inputs, const StemServices& stems = {},
                                    const Cancelled& cancelled = {});

int itemCount(const std::vector<List>& lists);
int missingCount(const std::vector<List>& lists);
int stemItemCount(const std::vector<List>& lists);
qint64 estimatedBytes(bool includeStems, const std::vector<List>& lists);

struct Options {
    StemServices stems;
    Cancelled cancelled;
    // Free bytes of the destination's volume; none when they cannot be read.
    std::function<std::optional<qint64>(const QString&)> freeSpace;
};

// The location of the finished export folder.
Outcome<QString> exportLists(const std::vector<List>& lists, const QString& destination, bool includeStems,
                             const ProgressCallback& progress, const Options& options = {});

QString safeFileName(const QString& text);
Outcome<FileStamp> fileStamp(const QString& path);
// Copies into a new file, flushes it to storage, re-reads it; the hash of the copy.
Outcome<QString> copyVerified(const QString& source, const QString& destination, const Cancelled& cancelled = {});
Outcome<QString> sha256Hex(const QString& path, const Cancelled& cancelled = {});
// Control and format characters become blanks.
QString lineText(const QString& text);

}  // namespace PlaylistFolderExport

}  // namespace marovelle
