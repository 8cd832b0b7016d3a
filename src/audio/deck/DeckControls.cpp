#include "audio/deck/DeckControls.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

constexpr DeckControls::Key kKeys[] = {DeckControls::Key::pitch,  DeckControls::Key::volume, DeckControls::Key::eqLow,
                                       DeckControls::Key::eqMid,  DeckControls::Key::eqHigh, DeckControls::Key::filter,
                                       DeckControls::Key::keyShift};

} // namespace

QString DeckControls::name(Key key) {
    switch (key) {
    case Key::pitch:
        return QStringLiteral("pitch");
    case Key::volume:
        return QStringLiteral("volume");
    case Key::eqLow:
        return QStringLiteral("eqLow");
    case Key::eqMid:
        return QStringLiteral("eqMid");
    case Key::eqHigh:
        return QStringLiteral("eqHigh");
    case Key::filter:
        return QStringLiteral("filter");
    case Key::keyShift:
        return QStringLiteral("keyShift");
    }
    return {};
}

std::optional<DeckControls::Key> DeckControls::keyFromName(const QString& text) {
    for (const Key key : kKeys)
        if (name(key) == text)
            return key;
    return std::nullopt;
}

void DeckControls::pitchDidSet() {
    emit reported(name(Key::pitch), pitch_);
    if (applyRate)
        applyRate();
}

void DeckControls::setPitch(double value) {
    if (!std::isfinite(value))
        return;
    const bool changed = value != pitch_;
    pitch_ = value;
    if (changed)
        emit pitchChanged();
    pitchDidSet();
}

void DeckControls::setVolume(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    const bool changed = value != volume_;
    volume_ = value;
    if (changed)
        emit volumeChanged();
    emit reported(name(Key::volume), volume_);
    if (applyVolume)
        applyVolume();
}

#define MAROVELLE_EQ_SETTER(Setter, member, key, signal)      \
    void DeckControls::Setter(double value) {                 \
        if (!std::isfinite(value))                            \
            return;                                           \
        value = std::clamp(value, -1.0, 1.0);                 \
        const bool changed = value != member;                 \
        member = value;                                       \
        if (changed)                                          \
            emit signal();                                    \
        emit reported(name(key), member);                     \
        if (applyEQ)                                          \
            applyEQ();                                        \
    }

MAROVELLE_EQ_SETTER(setEqLow, eqLow_, Key::eqLow, eqLowChanged)
MAROVELLE_EQ_SETTER(setEqMid, eqMid_, Key::eqMid, eqMidChanged)
MAROVELLE_EQ_SETTER(setEqHigh, eqHigh_, Key::eqHigh, eqHighChanged)
#undef MAROVELLE_EQ_SETTER

void DeckControls::setFilter(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, -1.0, 1.0);
    const bool changed = value != filter_;
    filter_ = value;
    if (changed)
        emit filterChanged();
    emit reported(name(Key::filter), filter_);
    if (applyFilter)
        applyFilter();
}

void DeckControls::setKeyShift(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, -12.0, 12.0);
    const bool changed = value != keyShift_;
    keyShift_ = value;
    if (changed)
        emit keyShiftChanged();
    emit reported(name(Key::keyShift), keyShift_);
    if (applyRate)
        applyRate();
}

double DeckControls::value(Key key) const {
    switch (key) {
    case Key::pitch:
        return pitch_;
    case Key::volume:
        return volume_;
    case Key::eqLow:
        return eqLow_;
    case Key::eqMid:
        return eqMid_;
    case Key::eqHigh:
        return eqHigh_;
    case Key::filter:
        return filter_;
    case Key::keyShift:
        return keyShift_;
    }
    return 0;
}

void DeckControls::setValue(Key key, double value) {
    switch (key) {
    case Key::pitch:
        setPitch(value);
        break;
    case Key::volume:
        setVolume(value);
        break;
    case Key::eqLow:
        setEqLow(value);
        break;
    case Key::eqMid:
        setEqMid(value);
        break;
    case Key::eqHigh:
        setEqHigh(value);
        break;
    case Key::filter:
        setFilter(value);
        break;
    case Key::keyShift:
        setKeyShift(value);
        break;
    }
}

} // namespace marovelle
