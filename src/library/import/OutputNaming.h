#pragma once

#include <QString>

#include <optional>

#include "library/import/TrackMeta.h"
#include "library/model/FilenameStyle.h"

namespace marovelle {

struct Job;
class AppSettings;

// Where an imported track's file goes in the music folder and what it is called.
namespace OutputNaming {

// Longest base name, in characters as a person counts them.
inline constexpr qsizetype maximumCharacters = 180;
// Longest base name in UTF-8 bytes: Linux file systems allow 255 bytes per name, and a
// free-name number and the extension still have to fit behind it.
inline constexpr qsizetype maximumBytes = 230;

// The text as one file-name component: look-alikes for the characters file systems and
// playlists misread, line breaks as spaces, no control or format characters, trimmed,
// no leading dot, cut to the limits above. Never empty ("Titel" in the interface language).
QString safeFileName(const QString& text);

// A job's subfolder as one path component below the music folder, or none when nothing
// usable is left. Separators become look-alikes and a leading dot becomes "_", so the
// component can neither climb out of the music folder nor hide.
std::optional<QString> safeSubfolder(const QString& subfolder);

// The folder of the job's file: the music folder, or the job's subfolder inside it.
QString outputFolder(const Job& job, const QString& destination);
QString outputFolder(const Job& job, const AppSettings& settings);

// The file name without extension, already safe.
QString outputBaseName(const Job& job, const std::optional<TrackMeta>& overrides, FilenameStyle style,
                       bool numberPlaylistTracks);
QString outputBaseName(const Job& job, const std::optional<TrackMeta>& overrides, const AppSettings& settings);

// The prefix of a numbered playlist track, e.g. "03 - " for 3 of 12.
QString playlistNumberPrefix(int index, std::optional<int> count);

// The extension a taken-over file keeps: the source's own (same letter case), "mp3" without one.
QString takeOverExtension(const QString& sourcePath);

// folder + "/" + base + "." + extension.
QString outputPath(const QString& folder, const QString& baseName, const QString& extension);

}  // namespace OutputNaming

}  // namespace marovelle
