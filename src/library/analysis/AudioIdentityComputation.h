#pragma once

#include <QString>

#include <expected>
#include <functional>

#include "library/model/AudioIdentity.h"

namespace marovelle {

// Reads the MP3 file at `path` frame by frame and hashes its audio; blocking, so run it
// off the main thread. `isCancelled` is asked every 256 frames.
std::expected<AudioIdentity, AudioIdentity::ComputeError> computeAudioIdentity(
    const QString& path, const std::function<bool()>& isCancelled = {});

}  // namespace marovelle
