#pragma once

#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace marovelle {

// A public link a track may be fetched from again: at most 2048 UTF-8 bytes, no control or
// format character, scheme exactly "https", no user name or password, a host, no fragment.
std::optional<QUrl> validatedSourceURL(const QString& text);

// The source link an add-in left in an MP3 file's ID3v2 tag: the first WXXX frame described
// "MAROVELLE_SOURCE_URL" whose link is valid, else the tag's comment when it is a valid link.
// Absent when the file has neither (or no tag at all); fails with the file system's
// description or "malformed tag" when the tag cannot be read.
std::expected<std::optional<QString>, QString> readSourceURL(const QString& path);

}  // namespace marovelle
