#pragma once

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <span>

namespace marovelle {

// A remotely settable deck or mixer control. Wire form: its name.
// Members 0…25 are deck parameters (the action carries a side), 26…31 mixer parameters.
class B2BParameter {
public:
    enum Value : quint8 {
        pitch,
        volume,
        trim,
        eqHigh,
        eqMid,
        eqLow,
        filter,
        echo,
        reverb,
        fxDepth,
        keyLock,
        keyShift,
        headphoneCue,
        slip,
        locked,
        fxHold,
        echoBeats,
        echoFeedback,
        echoEnabled,
        echoStyle,
        echoDucking,
        reverbDecay,
        fxTails,
        fxBeats,
        beatJumpBeats,
        autoLoopBeats,
        crossfader,
        masterVolume,
        cueMix,
        headphoneVolume,
        samplerVolume,
        quantize,
    };
    static constexpr int count = 32;
    static constexpr int deckCount = 26;

    constexpr B2BParameter(Value v) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // All members in declaration order.
    static std::span<const B2BParameter> allCases();

    QString name() const;
    static std::optional<B2BParameter> fromName(QStringView name);

    bool isMixer() const { return int(m_value) >= deckCount; }

    // Finite, within the inclusive range, and of the member's form (on/off, whole, continuous).
    bool accepts(double value) const;

    // Exactly the deck parameters (mixer false) or exactly the mixer parameters (mixer true),
    // keyed by name, every value accepted.
    static bool tableIsValid(const std::map<QString, double>& table, bool mixer);

private:
    Value m_value;
};

}  // namespace marovelle
