#include "b2b/protocol/B2BParameter.h"

#include <array>
#include <cmath>
#include <utility>

#include "b2b/protocol/B2BValueCoding.h"

namespace marovelle {

namespace {

enum class Form { continuous, onOff, whole };

struct ParameterRule {
    QStringView name;
    double lo;
    double hi;
    Form form;
};

using P = B2BParameter;
constexpr Form C = Form::continuous, O = Form::onOff, W = Form::whole;

// In declaration order.
constexpr std::array<ParameterRule, P::count> rules{{
    {u"pitch", -90, 90, C},
    {u"volume", 0, 1, C},
    {u"trim", -1, 1, C},
    {u"eqHigh", -1, 1, C},
    {u"eqMid", -1, 1, C},
    {u"eqLow", -1, 1, C},
    {u"filter", -1, 1, C},
    {u"echo", 0, 1, C},
    {u"reverb", 0, 1, C},
    {u"fxDepth", 0, 1, C},
    {u"keyLock", 0, 1, O},
    {u"keyShift", -6, 6, W},
    {u"headphoneCue", 0, 1, O},
    {u"slip", 0, 1, O},
    {u"locked", 0, 1, O},
    {u"fxHold", 0, 1, O},
    {u"echoBeats", 0.0625, 16, C},
    {u"echoFeedback", 0, 1, C},
    {u"echoEnabled", 0, 1, O},
    {u"echoStyle", 0, 3, W},
    {u"echoDucking", 0, 1, C},
    {u"reverbDecay", 0.3, 5, C},
    {u"fxTails", 0, 1, O},
    {u"fxBeats", 0.125, 64, C},
    {u"beatJumpBeats", 0.125, 64, C},
    {u"autoLoopBeats", 0.125, 64, C},
    {u"crossfader", -1, 1, C},
    {u"masterVolume", 0, 1, C},
    {u"cueMix", 0, 1, C},
    {u"headphoneVolume", 0, 2, C},
    {u"samplerVolume", 0, 1, C},
    {u"quantize", 0, 1, O},
}};

template <size_t... I>
constexpr std::array<B2BParameter, sizeof...(I)> makeAll(std::index_sequence<I...>) {
    return {B2BParameter(P::Value(I))...};
}
constexpr auto allParameters = makeAll(std::make_index_sequence<P::count>());

}  // namespace

std::span<const B2BParameter> B2BParameter::allCases() { return allParameters; }

QString B2BParameter::name() const { return rules[size_t(m_value)].name.toString(); }

std::optional<B2BParameter> B2BParameter::fromName(QStringView name) {
    for (int i = 0; i < count; ++i)
        if (rules[size_t(i)].name == name)
            return B2BParameter(Value(i));
    return std::nullopt;
}

bool B2BParameter::accepts(double value) const {
    const ParameterRule& s = rules[size_t(m_value)];
    if (!b2bcoding::inRange(value, s.lo, s.hi))
        return false;
    switch (s.form) {
    case Form::onOff: return value == 0 || value == 1;
    case Form::whole: return std::round(value) == value;  // std::round: half away from zero
    case Form::continuous: return true;
    }
    return false;
}

bool B2BParameter::tableIsValid(const std::map<QString, double>& table, bool mixer) {
    if (table.size() != size_t(mixer ? count - deckCount : deckCount))
        return false;
    for (const auto& [key, value] : table) {
        const auto p = fromName(key);
        if (!p || p->isMixer() != mixer || !p->accepts(value))
            return false;
    }
    return true;
}

}  // namespace marovelle
