#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "library/model/Job.h"

namespace marovelle {

// Extended M3U playlists in UTF-8 for other DJ programs and players. Keeps no state;
// the panels and the file-name rule come from the layers above.
namespace PlaylistExporter {

struct Result {
    enum Kind { done, failed, cancelled };
    Kind kind = cancelled;
    QString url;      // done: the written file, or the chosen folder
    int count = 0;    // done: tracks written (one playlist) or files written (several)
    QString message;  // failed: already in the interface language

    static Result doneWith(const QString& url, int count) { return {done, url, count, {}}; }
    static Result failedWith(const QString& message) { return {failed, {}, 0, message}; }
    bool operator==(const Result&) const = default;
};

struct Playlist {
    QString name;
    std::vector<Job> tracks;
};

// What the export asks of the application: its save and folder panels (none: the user
// cancelled) and the library's file-name rule.
struct Environment {
    // suggested file name, start folder, message line
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)> chooseFile;
    // message, confirm button, start folder
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)> chooseFolder;
    std::function<QString(const QString&)> fileSafeName;
};

// The text of one playlist file; reads nothing from disk.
QString m3u8Text(const QString& name, const std::vector<Job>& tracks);
// "#EXTINF" seconds: rounded, halves away from zero; -1 without a usable duration.
qint64 seconds(std::optional<double> duration);
// Line breaks and control characters become blanks, so a text cannot add lines.
QString lineCleaned(const QString& text);
// Tracks whose file exists now, in order.
std::vector<Job> tracksWithFiles(const std::vector<Job>& tracks);
// The path itself when free, else "name 2.ext", "name 3.ext", …
QString freeFileURL(const QString& path);

Result exportPlaylist(const QString& name, const std::vector<Job>& tracks, const QString& startFolder,
                      const Environment& environment);
Result exportAll(const std::vector<Playlist>& playlists, const QString& startFolder, const Environment& environment);

}  // namespace PlaylistExporter

}  // namespace marovelle
