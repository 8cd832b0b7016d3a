#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace marovelle {

class BackgroundWork;

// What an audio file says about itself before it is imported.
struct TrackInfo {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> year;
    std::optional<double> duration;   // seconds
    std::optional<QString> thumbnail;  // path of the track's picture in the "Cover" folder

    bool operator==(const TrackInfo&) const = default;
};

// Reads length, title, artist, album, year and embedded artwork of a file with ffprobe
// and ffmpeg. Tags are taken as the file holds them; a missing title or artist comes
// from a file name "Artist - Title". Artwork is written byte for byte to `coverPath`
// and to "Cover/<track id>.jpg" in `dataFolder`. Never fails: what cannot be read stays
// absent. Blocking (it waits for the tools): keep it off the main thread.
class TrackInfoReader {
public:
    // Without ffprobe nothing is read from the file itself; without ffmpeg no artwork.
    TrackInfoReader(BackgroundWork& work, std::optional<QString> ffprobePath, std::optional<QString> ffmpegPath,
                    QString dataFolder);
    // The installed tools and the application's data folder.
    static TrackInfoReader installed(BackgroundWork& work);

    TrackInfo read(const QString& audioPath, const QString& coverPath, const QUuid& trackID) const;

    // The tag part of the reading, from ffprobe's JSON (format and streams): the
    // container's tags, then the first audio stream's (where Ogg keeps them).
    static TrackInfo tagsFromProbe(const QJsonObject& probe);
    // Fills a missing title or artist from a name like "Artist - Title.mp3".
    static void fillFromFileName(TrackInfo& info, const QString& fileName);

private:
    std::optional<QJsonObject> probe(const QString& audioPath) const;
    std::optional<QByteArray> artwork(const QString& audioPath, int streamIndex) const;
    std::optional<QByteArray> runTool(const QString& tool, const QStringList& arguments) const;
    void storeArtwork(TrackInfo& info, const QByteArray& bytes, const QString& coverPath, const QUuid& trackID) const;

    BackgroundWork* work_;
    std::optional<QString> ffprobe_;
    std::optional<QString> ffmpeg_;
    QString dataFolder_;
};

}  // namespace marovelle
