#pragma once

#include "library/model/AudioFormat.h"
#include "library/model/AudioQuality.h"

namespace marovelle {

// The audio-processing settings of one import, taken at its start; a plain value that
// background work may keep while the user changes the settings.
struct ProcessingOptions {
    bool trimSilence = true;
    double silenceThreshold = -45.0;  // dB
    bool normalizeLoudness = true;
    double targetLoudness = -11.0;  // LUFS
    double truePeakCeiling = -1.0;  // dBTP
    bool useLimiter = false;
    bool resample44k = true;
    bool squareCover = true;
    bool embedThumbnail = true;
    bool analyzeBPM = true;
    AudioFormat format = AudioFormat::mp3;
    AudioQuality quality = AudioQuality::k320;

    bool operator==(const ProcessingOptions&) const = default;
};

}  // namespace marovelle
