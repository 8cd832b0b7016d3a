#include "audio/deck/DeckSettings.h"

#include <array>
#include <utility>

namespace marovelle {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::pair<Enum, const char*>, N>& table, const QString& raw) {
    for (const auto& [value, name] : table)
        if (raw == QLatin1StringView(name))
            return value;
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString toRaw(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [candidate, name] : table)
        if (candidate == value)
            return QString::fromLatin1(name);
    return {};
}

constexpr std::array<std::pair<DeckSettings::SyncMode, const char*>, 3> syncModes{
    {{DeckSettings::SyncMode::once, "once"}, {DeckSettings::SyncMode::tempo, "tempo"}, {DeckSettings::SyncMode::lock, "lock"}}};
constexpr std::array<std::pair<DeckSettings::CueMode, const char*>, 3> cueModes{{{DeckSettings::CueMode::cdj, "cdj"},
                                                                                 {DeckSettings::CueMode::denon, "denon"},
                                                                                 {DeckSettings::CueMode::playOnRelease,
                                                                                  "playOnRelease"}}};
constexpr std::array<std::pair<DeckSettings::WaveformStyle, const char*>, 4> waveformStyles{
    {{DeckSettings::WaveformStyle::pioneer, "pioneer"},
     {DeckSettings::WaveformStyle::rgb, "rgb"},
     {DeckSettings::WaveformStyle::bands, "bands"},
     {DeckSettings::WaveformStyle::mono, "mono"}}};

}  // namespace

QString DeckSettings::rawValue(SyncMode mode) { return toRaw(syncModes, mode); }
std::optional<DeckSettings::SyncMode> DeckSettings::syncModeFromRaw(const QString& raw) { return fromRaw(syncModes, raw); }
QString DeckSettings::rawValue(CueMode mode) { return toRaw(cueModes, mode); }
std::optional<DeckSettings::CueMode> DeckSettings::cueModeFromRaw(const QString& raw) { return fromRaw(cueModes, raw); }
QString DeckSettings::rawValue(WaveformStyle style) { return toRaw(waveformStyles, style); }
std::optional<DeckSettings::WaveformStyle> DeckSettings::waveformStyleFromRaw(const QString& raw) {
    return fromRaw(waveformStyles, raw);
}

}  // namespace marovelle
