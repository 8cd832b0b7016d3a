#include "audio/djsettings/DJSettingChoices.h"

#include "text/TextLookup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle::djsettings {

namespace {
template <class T, std::size_t N>
std::optional<T> find(const std::array<T, N>& all, const QString& raw) {
    for (T v : all)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}
QString lookedUp(const char* text) { return localizedText(QString::fromUtf8(text)); }
}  // namespace

QString rawValue(SyncMode v) {
    switch (v) {
    case SyncMode::once: return QStringLiteral("once");
    case SyncMode::tempo: return QStringLiteral("tempo");
    case SyncMode::lock: return QStringLiteral("lock");
    }
    return {};
}
QString rawValue(CueMode v) {
    switch (v) {
    case CueMode::cdj: return QStringLiteral("cdj");
    case CueMode::denon: return QStringLiteral("denon");
    case CueMode::playOnRelease: return QStringLiteral("playOnRelease");
    }
    return {};
}
QString rawValue(WaveformStyle v) {
    switch (v) {
    case WaveformStyle::pioneer: return QStringLiteral("pioneer");
    case WaveformStyle::rgb: return QStringLiteral("rgb");
    case WaveformStyle::bands: return QStringLiteral("bands");
    case WaveformStyle::mono: return QStringLiteral("mono");
    }
    return {};
}
QString rawValue(WaveformPlacement v) { return v == WaveformPlacement::full ? QStringLiteral("full") : QStringLiteral("center"); }

template <>
std::optional<SyncMode> fromRawValue<SyncMode>(const QString& raw) { return find(allSyncModes, raw); }
template <>
std::optional<CueMode> fromRawValue<CueMode>(const QString& raw) { return find(allCueModes, raw); }
template <>
std::optional<WaveformStyle> fromRawValue<WaveformStyle>(const QString& raw) { return find(allWaveformStyles, raw); }
template <>
std::optional<WaveformPlacement> fromRawValue<WaveformPlacement>(const QString& raw) { return find(allWaveformPlacements, raw); }

QString detail(SyncMode v) {
    switch (v) {
    case SyncMode::once: return lookedUp("Ein Druck gleicht Tempo und Takt einmal an, danach läuft das Deck frei – nichts schiebt am Ton");
    case SyncMode::tempo: return lookedUp("Das Tempo folgt dem Master dauerhaft. Der Takt rastet beim Drücken ein und bleibt danach in deiner Hand");
    case SyncMode::lock: return lookedUp("Tempo und Takt folgen dauerhaft; kleine Abweichungen werden mit höchstens 0,4 % nachgeführt");
    }
    return {};
}
QString detail(CueMode v) {
    switch (v) {
    case CueMode::cdj: return lookedUp("Steht das Deck, setzt CUE den Punkt hier. Am Punkt gehalten spielt es vor, Loslassen springt zurück. Läuft das Deck, geht es zurück zum Punkt und hält an.");
    case CueMode::denon: return lookedUp("Der Cue-Punkt wandert dorthin, wo du zuletzt PLAY gedrückt hast. CUE springt immer dorthin zurück und spielt gehalten vor – gesetzt wird mit CUE nie.");
    case CueMode::playOnRelease: return lookedUp("CUE springt zum Punkt und wartet. Beim Loslassen startet das Deck von dort – für Einsätze auf den Schlag.");
    }
    return {};
}
QString detail(WaveformStyle v) {
    switch (v) {
    case WaveformStyle::pioneer: return lookedUp("Bass blau, Mitten orange, Höhen weiß, wie auf CDJs und in rekordbox");
    case WaveformStyle::rgb: return lookedUp("Farbe aus Bass, Mitten und Höhen gemischt");
    case WaveformStyle::bands: return lookedUp("Bass, Mitten und Höhen als Schichten, wie in Serato");
    case WaveformStyle::mono: return lookedUp("Ruhig in der Deckfarbe");
    }
    return {};
}
QString detail(WaveformPlacement v) {
    return v == WaveformPlacement::full ? lookedUp("Beide Wellenformen spannen sich über das ganze Fenster")
                                        : lookedUp("Die Wellenform sitzt über dem Mischpult, die Decks wachsen dafür nach oben");
}
QString title(WaveformPlacement v) {
    return v == WaveformPlacement::full ? lookedUp("Über volle Breite") : lookedUp("Mittig zwischen den Decks");
}

CueAction cuePress(CueMode mode, bool playing, bool atCuePoint) {
    switch (mode) {
    case CueMode::cdj:
        return playing ? CueAction::returnAndStop : atCuePoint ? CueAction::previewFromCue : CueAction::setCueHere;
    case CueMode::denon:
        return playing ? CueAction::returnAndStop : CueAction::previewFromCue;
    case CueMode::playOnRelease:
        return playing || atCuePoint ? CueAction::cueAndStartOnRelease : CueAction::setCueHere;
    }
    return CueAction::returnAndStop;
}

QString CrossfaderCurve::label() const {
    if (sharpness < 0.15)
        return lookedUp("Weich (Mixen)");
    if (sharpness < 0.7)
        return lookedUp("Mittel");
    return lookedUp("Scharf (Scratch)");
}

double CrossfaderCurve::gain(bool sideB, double position) const {
    double x = std::clamp((position + 1) / 2, 0.0, 1.0);
    if (sideB)
        x = 1 - x;
    const double w = 1 - 0.96 * sharpness;
    const double t = (x - (1 - w)) / w;
    if (t < 0)
        return 1;
    return std::cos(std::min(t, 1.0) * std::numbers::pi / 2);
}

}  // namespace marovelle::djsettings
