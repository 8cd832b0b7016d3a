#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// The DJ preferences a deck follows. The DJ settings keep them, persisted; the deck reads
// them where it acts, so a change applies at the next press.
struct DeckSettings {
    // What SYNC does.
    enum class SyncMode { once, tempo, lock };
    // How the CUE button behaves.
    enum class CueMode { cdj, denon, playOnRelease };
    // How waveforms are coloured; a mirrored deck shows the host's.
    enum class WaveformStyle { pioneer, rgb, bands, mono };
    // What a CUE press does.
    enum class CueAction { returnToCue, setCue, preview, arm };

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

    // The CUE press decision for a deck that plays or not and stands at its cue point or not.
    static CueAction cuePressAction(bool playing, bool atCue, CueMode mode) {
        if (playing)
            return mode == CueMode::playOnRelease ? CueAction::arm : CueAction::returnToCue;
        switch (mode) {
        case CueMode::cdj:
            return atCue ? CueAction::preview : CueAction::setCue;
        case CueMode::denon:
            return CueAction::preview;
        case CueMode::playOnRelease:
            return atCue ? CueAction::arm : CueAction::setCue;
        }
        return CueAction::setCue;
    }

    // The stored value of a quantize resolution: 0.125, 0.25 and 0.5 stay, anything else is 1.
    static double snappedResolution(double beats) {
        return beats == 0.125 || beats == 0.25 || beats == 0.5 ? beats : 1.0;
    }

    static QString rawValue(SyncMode mode);
    static std::optional<SyncMode> syncModeFromRaw(const QString& raw);
    static QString rawValue(CueMode mode);
    static std::optional<CueMode> cueModeFromRaw(const QString& raw);
    static QString rawValue(WaveformStyle style);
    static std::optional<WaveformStyle> waveformStyleFromRaw(const QString& raw);

    bool operator==(const DeckSettings&) const = default;
};

}  // namespace marovelle
