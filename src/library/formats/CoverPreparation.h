#pragma once

#include <QByteArray>

#include <expected>

#include "library/formats/TagEditFailure.h"

namespace marovelle::MP3Tags {

inline constexpr qsizetype maximumCoverInput = 31457280;  // 30 MiB
inline constexpr int maximumCoverSide = 1200;

// The cover the tag writer embeds: an upright JPEG (quality 0.9) of at most 1200 pixels on
// its longer side, on request a centred square. Pure; may run on any thread.
std::expected<QByteArray, TagEditFailure> prepareCover(const QByteArray& imageBytes, bool square);

}  // namespace marovelle::MP3Tags
