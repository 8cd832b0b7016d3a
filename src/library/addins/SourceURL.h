#pragma once

#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "library/addins/AddInFailure.h"

namespace marovelle {

namespace MP3Tags {
struct Frame;
}

// A public link a track may be fetched from again: at most 2048 UTF-8 bytes, no control or
// format character, scheme exactly "https", no user name or password, a host, no fragment.
std::optional<QUrl> validatedSourceURL(const QString& text);

// The source link an add-in left in an MP3 file's ID3v2 tag: the first WXXX frame described
// "MAROVELLE_SOURCE_URL" whose link is valid, else the tag's comment when it is a valid link.
// Absent when the file has neither (or no tag at all); fails with the file system's
// description or "malformed tag" when the tag cannot be read.
std::expected<std::optional<QString>, QString> readSourceURL(const QString& path);

// The link of a "WXXX" frame described "MAROVELLE_SOURCE_URL" (Latin-1, possibly empty);
// none for any other frame body. The caller tests the frame's id.
std::optional<QString> sourceURLFromFrame(const MP3Tags::Frame& frame);

// Writes the link into the MP3 file's tag as its one source-link frame, after the other
// frames. The file itself is only ever replaced whole: new tag and audio are assembled in a
// hidden sibling, read back and checked, then swapped in. A failure leaves the file as it was.
std::expected<void, AddInFailure> writeSourceURL(const QString& link, const QString& path);

// Tags each MP3 file (any letter case) whose pair carries a link, in order; the first
// failure ends the walk.
std::expected<void, AddInFailure> tagSourceURLs(const std::vector<std::pair<QString, std::optional<QString>>>& files);

namespace internal {
// Called just before the written file is checked; tests change the original meanwhile.
inline std::function<void(const QString& path)> beforeSourceURLCheck;
}  // namespace internal

}  // namespace marovelle
