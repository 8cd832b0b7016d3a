#pragma once

#include <QString>

#include <array>
#include <optional>

namespace marovelle::djsettings {

// The choices of the DJ settings; each is stored by its case name.

enum class SyncMode { once, tempo, lock };
enum class CueMode { cdj, denon, playOnRelease };
enum class WaveformStyle { pioneer, rgb, bands, mono };
enum class WaveformPlacement { full, center };

inline constexpr std::array<SyncMode, 3> allSyncModes{SyncMode::once, SyncMode::tempo, SyncMode::lock};
inline constexpr std::array<CueMode, 3> allCueModes{CueMode::cdj, CueMode::denon, CueMode::playOnRelease};
inline constexpr std::array<WaveformStyle, 4> allWaveformStyles{WaveformStyle::pioneer, WaveformStyle::rgb,
                                                                WaveformStyle::bands, WaveformStyle::mono};
inline constexpr std::array<WaveformPlacement, 2> allWaveformPlacements{WaveformPlacement::full, WaveformPlacement::center};

QString rawValue(SyncMode v);
QString rawValue(CueMode v);
QString rawValue(WaveformStyle v);
QString rawValue(WaveformPlacement v);
template <class T>
std::optional<T> fromRawValue(const QString& raw);

QString detail(SyncMode v);
QString detail(CueMode v);
QString detail(WaveformStyle v);
QString detail(WaveformPlacement v);
QString title(WaveformPlacement v);

// What a CUE press does, as the deck carries it out.
enum class CueAction { returnAndStop, setCueHere, previewFromCue, cueAndStartOnRelease };
CueAction cuePress(CueMode mode, bool playing, bool atCuePoint);

// The crossfader's steepness: 0 the smooth mixing curve, 1 the scratch cut.
struct CrossfaderCurve {
    double sharpness = 0;

    QString label() const;
    // Gain of one side for a fader position from −1 (all A) to +1 (all B).
    double gain(bool sideB, double position) const;
    bool operator==(const CrossfaderCurve&) const = default;
};

}  // namespace marovelle::djsettings
