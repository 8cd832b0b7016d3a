#include "audio/deck/DeckState.h"

namespace marovelle {

QString DeckState::rawValue(SyncState state) {
    switch (state) {
    case SyncState::off: return QStringLiteral("off");
    case SyncState::matched: return QStringLiteral("matched");
    case SyncState::tempo: return QStringLiteral("tempo");
    case SyncState::locked: return QStringLiteral("locked");
    }
    return {};
}

std::optional<DeckState::SyncState> DeckState::syncStateFromRaw(const QString& raw) {
    for (const SyncState state : {SyncState::off, SyncState::matched, SyncState::tempo, SyncState::locked})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

QString DeckState::rawValue(MixerMode mode) {
    return mode == MixerMode::stems ? QStringLiteral("STEMS") : QStringLiteral("EQ");
}

std::optional<DeckState::MixerMode> DeckState::mixerModeFromRaw(const QString& raw) {
    for (const MixerMode mode : {MixerMode::eq, MixerMode::stems})
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

}  // namespace marovelle
