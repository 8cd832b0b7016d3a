#pragma once

#include "audio/djsettings/DJSettingChoices.h"

namespace marovelle {

// The DJ preferences a deck follows, as a value the deck reads where it acts, so a change
// applies at the next press. The DJ settings keep it up to date with their stored fields.
struct DeckSettings {
    using SyncMode = djsettings::SyncMode;
    using CueMode = djsettings::CueMode;
    using WaveformStyle = djsettings::WaveformStyle;

    bool keyLockDefault = true;
    CueMode cueMode = CueMode::cdj;
    bool quantize = true;
    double quantizeResolution = 1.0;  // beats: 0.125, 0.25, 0.5 or 1
    bool audibleScrub = true;
    double jogSensitivity = 1.0;
    bool rememberCues = true;
    bool autoGainMatch = true;
    bool lockPlayingDeck = true;
    bool autoCueOnLoad = true;
    bool autoHotCues = true;
    double pitchRange = 16;  // ± percent
    SyncMode syncMode = SyncMode::lock;

    bool operator==(const DeckSettings&) const = default;
};

}  // namespace marovelle
