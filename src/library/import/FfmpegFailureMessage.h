#pragma once

#include <QString>

namespace marovelle {

// The one-line failure a track's row shows for a failed ffmpeg run: a German sentence
// (looked up) for the causes it knows, else "ffmpeg: " and the tool's last line, cut
// to 120 characters. Only the last non-blank line decides.
QString ffmpegFailureMessage(const QString& errorText);

}  // namespace marovelle
