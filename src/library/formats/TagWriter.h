#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

#include "library/formats/Id3Tags.h"

namespace marovelle::MP3Tags {

struct Saved {
    TrackTagValues values;           // as read back from the written file
    std::optional<QString> coverURL;  // copy of the file's cover in "Cover" of the data folder
    QString backup;                  // the file as it was, below "TagBackups"

    bool operator==(const Saved&) const = default;
};

inline constexpr qsizetype tagPadding = 1024;

// Removes every frame with `id`; a non-empty text is appended as one new frame.
void setTextFrame(const QString& id, const QString& text, quint8 version, QList<Frame>& frames);
QByteArray encodeSize(quint32 value, bool synchsafe);

// The complete new tag: only the edited fields are rebuilt, every other frame is carried as is.
// Pure. `newCover` counts only when `replaceCover` is set.
std::expected<QByteArray, TagEditFailure> buildTag(const Document& document, const TrackTagValues& values,
                                                   const std::optional<QByteArray>& newCover, bool replaceCover);

// Where the audio of a file of `size` bytes ends: before the ID3v1 blocks at its end. A
// save drops them all: the last one's fields live on in the new tag, and an older one left
// behind would be read in its place.
qint64 audioEnd(QIODevice& file, qint64 size);

// Writes the values into the file the Document was read from, or leaves the file exactly as
// it was: new tag and untouched audio go into a hidden file beside it, which is read back and
// compared, a backup of the old file goes below "TagBackups/<track id>" in `dataFolder`, and
// the file is replaced in one step. Blocking.
std::expected<Saved, TagEditFailure> save(const Document& document, const TrackTagValues& values,
                                          const std::optional<QByteArray>& newCover, bool replaceCover,
                                          const QString& path, const QUuid& trackID, const QString& dataFolder);

}  // namespace marovelle::MP3Tags
