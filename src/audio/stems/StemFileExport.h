#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <expected>
#include <functional>
#include <optional>

#include "audio/stems/StemAudio.h"

namespace marovelle::StemFileExport {

// A cached stem set that passed the export's checks, stricter than loading for playback.
struct Source {
    QString folder;
    StemAudio::Metadata metadata;
};

// One written WAV file and the SHA-256 of all of it, header included.
struct Output {
    QString url;
    QString sha256;
    bool operator==(const Output&) const = default;
};

// Studio before balanced; none for anything that does not pass.
std::optional<Source> source(const QString& file, const QString& dataFolder);
std::expected<Source, StemFailure> verifiedSource(const QString& folder);
// "Vocals.wav", "Drums.wav", "Bass.wav", "Music.wav" into `destination`, which must not
// exist yet: 32-bit float stereo, the samples bit for bit. What was written stays on a
// failure; `cancelled` is asked before every piece.
std::expected<std::array<Output, 4>, StemFailure> exportStems(const Source& source, const QString& destination,
                                                              const std::function<bool()>& cancelled = {});
// The 56-byte header for frames up to 536,870,905 at a whole rate up to 384,000.
QByteArray waveHeader(const StemAudio::Metadata& metadata);

}  // namespace marovelle::StemFileExport
