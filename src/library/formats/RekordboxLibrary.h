#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <vector>

#include "library/model/CueColor.h"
#include "library/model/DJMemory.h"
#include "library/model/Date.h"

class QIODevice;

namespace marovelle {

// A rekordbox collection document ("DJ_PLAYLISTS"): its tracks with tempo grid and
// position marks, and its playlist tree. Read tolerantly, written byte for byte.
struct RekordboxLibrary {
    // One POSITION_MARK.
    struct Mark {
        int type = 0;   // 0 cue, 4 loop, 3 accepted as the cue point; others kept as read
        int num = -1;   // hot cue slot 0…7, negative for a memory cue
        double start = 0;
        std::optional<double> end;
        QString name;
        std::optional<CueColor> color;

        bool operator==(const Mark&) const = default;
    };

    struct Track {
        QString id;  // TrackID
        std::optional<QString> location;  // file-system path
        QString name;
        QString artist;
        QString album;
        QString genre;
        QString tonality;
        std::optional<double> bpm;  // > 0
        int stars = 0;              // 0…5
        std::optional<double> totalTime;
        std::optional<int> playCount;
        std::optional<double> gridStart;
        std::optional<double> gridBPM;
        int gridBeat = 1;  // beat in bar of the grid start, 1…4
        std::vector<Mark> marks;

        // The grid and marks as the library's DJ preparation, positions moved back by
        // `timeShift` seconds; nothing when the track carries nothing to take over.
        std::optional<DJMemory> djMemory(double timeShift) const;

        bool operator==(const Track&) const = default;
    };

    // Folders refer to their parent instead of carrying their whole path, so a deep tree
    // costs no more than a flat one.
    static constexpr qsizetype topLevel = -1;

    // A folder node with a name. Nameless folders are no level of a path: what they hold
    // belongs to the nearest named folder above.
    struct Folder {
        QString name;
        qsizetype parent = topLevel;  // index into `folders`, always an earlier one

        bool operator==(const Folder&) const = default;
    };

    struct Playlist {
        QString name;
        qsizetype folder = topLevel;  // the nearest enclosing named folder
        QStringList trackIDs;

        bool operator==(const Playlist&) const = default;
    };

    struct ReadError {
        enum Kind { broken, notRekordbox };
        Kind kind = broken;
        QString detail;  // `broken` only, already in the interface language

        QString description() const;
        bool operator==(const ReadError&) const = default;
    };

    // One track to write.
    struct ExportTrack {
        QString path;
        QString title;
        QString artist;
        QString album;
        QString genre;
        std::optional<double> bpm;
        std::optional<QString> key;
        std::optional<int> rating;  // the library's six levels
        std::optional<double> duration;
        std::optional<int> playCount;
        std::optional<Date> added;
        std::optional<DJMemory> memory;
        double timeShift = 0;  // added to every written position

        bool operator==(const ExportTrack&) const = default;
    };

    // A folder (with children) or a playlist (with positions in the export track list).
    struct ExportNode {
        enum Kind { folder, playlist };
        Kind kind = folder;
        QString name;
        std::vector<ExportNode> children;  // folder
        std::vector<int> indices;          // playlist

        static ExportNode makeFolder(QString name, std::vector<ExportNode> children) {
            return {folder, std::move(name), std::move(children), {}};
        }
        static ExportNode makePlaylist(QString name, std::vector<int> indices) {
            return {playlist, std::move(name), {}, std::move(indices)};
        }
        bool operator==(const ExportNode&) const = default;
    };

    std::optional<QString> product;
    std::vector<Track> tracks;
    std::vector<Playlist> playlists;  // in document order
    std::vector<Folder> folders;      // in document order, parents before their children

    // The names from the top level down to and including the folder; empty for `topLevel`.
    QStringList folderPath(qsizetype folder) const;
    // The enclosing named folders, then the playlist's own name.
    QStringList path(const Playlist& playlist) const;

    // How deep NODE elements may nest, the root node and playlists included. The library
    // shows 32 levels of folders and rekordbox files are far flatter; a deeper tree is
    // refused as a whole rather than cut.
    static constexpr qsizetype maxNodeDepth = 64;
    // How deep any elements may nest: the parser keeps every open element, so unknown
    // elements nested without end would cost memory many times the file's size.
    static constexpr qsizetype maxElementDepth = 100;

    // rekordbox writes some 30 attributes to an element; the bound keeps the parser's
    // check for repeated attributes in proportion to the file.
    static constexpr qsizetype maxAttributes = 256;

    // Reads the document to its end. Refuses any document type declaration, so that no
    // entity is ever expanded or fetched, nesting deeper than `maxNodeDepth` or
    // `maxElementDepth`, and an element with more than `maxAttributes` attributes: time
    // and memory stay in proportion to the document.
    static std::expected<RekordboxLibrary, ReadError> read(QIODevice& document);
    // Only a regular file is read: a pipe or a device is refused as unreadable.
    static std::expected<RekordboxLibrary, ReadError> readFile(const QString& path);

    // The whole document as UTF-8.
    static QByteArray write(const std::vector<ExportTrack>& tracks, const std::vector<ExportNode>& nodes,
                            const QString& version);

    // Building blocks of the writer.
    static QString escape(const QString& text);
    static QString kind(const QString& fileExtension);
    static QString encodedLocation(const QString& path);
    static std::vector<DJMemory::MemoryCue> exportMemoryCues(const DJMemory& memory, std::optional<double> bpm);

    bool operator==(const RekordboxLibrary&) const = default;
};

}  // namespace marovelle
