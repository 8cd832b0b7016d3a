#include "b2b/protocol/B2BAction.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "b2b/protocol/B2BValueCoding.h"
#include "library/model/Coding.h"

namespace marovelle {

using namespace Qt::Literals::StringLiterals;

namespace {

using Op = B2BAction::Operation;

// One number of an operation: an inclusive range, optionally whole, or one of two exact values.
struct ValueRule {
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool whole = false;
    bool choice = false;  // exactly lo or hi

    bool accepts(double v) const {
        if (choice)
            return v == lo || v == hi;
        return v >= lo && v <= hi && (!whole || std::round(v) == v);
    }
};

constexpr ValueRule range(double lo, double hi) { return {lo, hi, false, false}; }
constexpr ValueRule magnitude(double m) { return {-m, m, false, false}; }
constexpr ValueRule whole(double lo, double hi) { return {lo, hi, true, false}; }
constexpr ValueRule oneOf(double a, double b) { return {a, b, false, true}; }
constexpr ValueRule anyNumber{};

enum class TextRule { free, colour, fxPreset, pad, eqStems, quality, mark };

struct OperationRule {
    QStringView name;
    bool sideAbsent = false;  // else the side is required (`set` decides by its parameter)
    int minValues = 0;
    int maxValues = 0;
    ValueRule first{};   // the first value
    ValueRule rest{};    // every further value
    bool identifier = false;
    TextRule text = TextRule::free;
};

constexpr OperationRule none(QStringView name) { return {name, false, 0, 0, {}, {}, false, TextRule::free}; }
constexpr OperationRule one(QStringView name, ValueRule v) { return {name, false, 1, 1, v, v, false, TextRule::free}; }
constexpr OperationRule anyValues(QStringView name, bool identifier, TextRule text = TextRule::free) {
    return {name, false, 0, 4, anyNumber, anyNumber, identifier, text};
}
constexpr OperationRule withText(OperationRule s, TextRule text) {
    s.text = text;
    return s;
}
constexpr OperationRule sideless(OperationRule s) {
    s.sideAbsent = true;
    return s;
}

constexpr double track = b2bcoding::trackLimit;

// In declaration order.
constexpr std::array<OperationRule, Op::count> operations{{
    none(u"set"),  // checked by its parameter
    anyValues(u"load", true),
    none(u"togglePlay"),
    none(u"play"),
    none(u"pause"),
    one(u"seek", range(0, track)),
    one(u"scrub", range(0, track)),
    none(u"cuePress"),
    none(u"cueRelease"),
    none(u"cue"),
    none(u"beginScratch"),
    one(u"scratch", range(0, track)),
    none(u"endScratch"),
    one(u"jog", magnitude(1440)),
    one(u"bend", magnitude(0.5)),
    one(u"nudge", magnitude(60)),
    none(u"endNudge"),
    one(u"hotCue", whole(0, 7)),
    one(u"beatJump", magnitude(64)),
    one(u"toggleLoop", range(0.125, 64)),
    one(u"scaleLoop", oneOf(2, 0.5)),
    none(u"setLoopIn"),
    none(u"setLoopOut"),
    none(u"reloop"),
    none(u"saveLoop"),
    anyValues(u"recallLoop", true),
    anyValues(u"forgetLoop", true),
    one(u"startRoll", range(0.125, 64)),
    none(u"endRoll"),
    one(u"brake", range(0.05, 8)),
    none(u"backspin"),
    none(u"startCensor"),
    none(u"endCensor"),
    one(u"echoOut", range(0.125, 64)),
    none(u"pressSync"),
    sideless(none(u"syncIncoming")),
    none(u"sync"),
    none(u"syncOnce"),
    none(u"lockSync"),
    none(u"clearSync"),
    none(u"setMaster"),
    none(u"instantDouble"),
    none(u"matchKey"),
    {u"beatFX", false, 2, 2, whole(0, 16), range(0.125, 64), false, TextRule::free},
    none(u"allEffectsOff"),
    withText(none(u"selectFXPreset"), TextRule::fxPreset),
    none(u"resetAmbience"),
    anyValues(u"mixerMode", false, TextRule::eqStems),
    one(u"lowerStem", whole(0, 3)),
    {u"stemGain", false, 2, 2, whole(0, 3), range(0, 1), false, TextRule::free},
    one(u"toggleStem", whole(0, 3)),
    {u"stemMix", false, 4, 4, range(0, 1), range(0, 1), false, TextRule::free},
    anyValues(u"prepareStems", false, TextRule::quality),
    none(u"tapTempo"),
    one(u"setBPM", range(20, 400)),
    one(u"scaleBPM", oneOf(2, 0.5)),
    none(u"setGridHere"),
    one(u"nudgeGrid", magnitude(1)),
    one(u"shiftDownbeat", whole(-32, 32)),
    none(u"restoreGrid"),
    none(u"reanalyzeGrid"),
    one(u"transition", range(1, 64)),
    sideless(none(u"cancelTransition")),
    sideless(anyValues(u"sampler", false, TextRule::pad)),
    none(u"cancelCue"),
    none(u"latchCue"),
    none(u"toggleBeatFX"),
    none(u"nextBeatFX"),
    one(u"nameHotCue", whole(0, 7)),
    withText(one(u"colorHotCue", whole(0, 7)), TextRule::colour),
    anyValues(u"nameLoop", true),
    anyValues(u"toggleSavedLoop", true),
    none(u"addMemoryCue"),
    none(u"deleteMemoryCue"),
    anyValues(u"removeMemoryCue", true),
    none(u"removeAllMemoryCues"),
    anyValues(u"colorMemoryCue", true, TextRule::colour),
    one(u"callMemoryCue", oneOf(1, -1)),
    anyValues(u"callMemoryCueID", true),
    {u"setMixMark", false, 0, 1, range(0, track), range(0, track), false, TextRule::mark},
    withText(none(u"clearMixMark"), TextRule::mark),
    withText(one(u"nudgeMixMark", whole(-64, 64)), TextRule::mark),
    none(u"adoptMixMarks"),
}};

template <size_t... I>
constexpr std::array<Op, sizeof...(I)> makeAll(std::index_sequence<I...>) {
    return {Op(Op::Value(I))...};
}
constexpr auto allOperations = makeAll(std::make_index_sequence<Op::count>());

constexpr std::array<QStringView, 13> presetNames{u"cleanEcho", u"pingPong", u"lowCut", u"dub", u"room",
                                                  u"hall", u"chorus", u"tremolo", u"autopan", u"flanger",
                                                  u"phaser", u"gate", u"crush"};
constexpr std::array<QStringView, 8> padNames{u"horn", u"siren", u"laser", u"kick",
                                              u"clap", u"snare", u"riser", u"drop"};
constexpr std::array<QStringView, 2> eqStemsNames{u"EQ", u"STEMS"};
constexpr std::array<QStringView, 2> qualityNames{u"balanced", u"studio"};
constexpr std::array<QStringView, 2> markNames{u"intro", u"outro"};

bool listed(std::span<const QStringView> names, const std::optional<QString>& text) {
    if (!text)
        return false;
    for (QStringView n : names)
        if (n == *text)
            return true;
    return false;
}

bool textFits(TextRule rule, const std::optional<QString>& text) {
    switch (rule) {
    case TextRule::free: return true;
    case TextRule::colour: return !text || B2BAction::isColorText(*text);
    case TextRule::fxPreset: return listed(presetNames, text);
    case TextRule::pad: return listed(padNames, text);
    case TextRule::eqStems: return listed(eqStemsNames, text);
    case TextRule::quality: return listed(qualityNames, text);
    case TextRule::mark: return listed(markNames, text);
    }
    return false;
}

}  // namespace

std::span<const B2BAction::Operation> B2BAction::Operation::allCases() { return allOperations; }

QString B2BAction::Operation::name() const { return operations[size_t(m_value)].name.toString(); }

std::optional<B2BAction::Operation> B2BAction::Operation::fromName(QStringView name) {
    for (int i = 0; i < count; ++i)
        if (operations[size_t(i)].name == name)
            return Operation(Value(i));
    return std::nullopt;
}

std::span<const QStringView> B2BAction::fxPresetNames() { return presetNames; }
std::span<const QStringView> B2BAction::samplerPadNames() { return padNames; }

bool B2BAction::isColorText(QStringView text) {
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        ++i;
    const bool negative = i == 1 && text[0] == u'-';
    if (i == text.size())
        return false;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        if (value > 0xFFFFFF)  // also stops long before a 64-bit overflow
            return false;
    }
    return !negative || value == 0;
}

bool B2BAction::isValid() const {
    if (values.size() > 4)
        return false;
    for (double v : values)
        if (!b2bcoding::isFinite(v))
            return false;
    if (text && b2bcoding::characterCount(*text) > 80)
        return false;
    if (side && !b2bcoding::isSide(*side))
        return false;

    if (operation == Operation::set) {
        if (!parameter || values.size() != 1 || !parameter->accepts(values[0]))
            return false;
        return side.has_value() != parameter->isMixer();
    }

    const OperationRule& rule = operations[size_t(Operation::Value(operation))];
    if (side.has_value() == rule.sideAbsent)
        return false;
    const auto count = qsizetype(values.size());
    if (count < rule.minValues || count > rule.maxValues)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (!(i == 0 ? rule.first : rule.rest).accepts(values[size_t(i)]))
            return false;
    if (rule.identifier && !identifier)
        return false;
    return textFits(rule.text, text);
}

QString B2BAction::parameterKey() const {
    QString key = side.value_or(QStringLiteral("mix")) + u'.';
    if (operation != Operation::set)
        return key + QStringLiteral("transport");
    return key + (parameter ? parameter->name() : QStringLiteral("invalid"));
}

bool B2BAction::isContinuous() const {
    switch (operation) {
    case Operation::set:
    case Operation::scratch:
    case Operation::jog:
    case Operation::bend:
    case Operation::nudge:
        return true;
    default:
        return false;
    }
}

bool B2BAction::isRelease() const {
    switch (operation) {
    case Operation::cueRelease:
    case Operation::endScratch:
    case Operation::endNudge:
    case Operation::endRoll:
    case Operation::endCensor:
    case Operation::cancelCue:
        return true;
    case Operation::bend:
        return values.empty() || values[0] == 0;
    case Operation::beatFX:
        return !flag;
    default:
        return false;
    }
}

B2BAction B2BAction::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    B2BAction a;
    const QString op = r.required<QString>("operation"_L1);
    const auto operation = Operation::fromName(op);
    if (!operation)
        coding::nested(QStringLiteral("operation"), [&] {
            coding::fail(CodingError::Kind::dataCorrupted,
                         QStringLiteral("Cannot initialize Operation from invalid String value %1").arg(op));
        });
    a.operation = *operation;
    a.side = r.optional<QString>("side"_L1);
    if (const auto name = r.optional<QString>("parameter"_L1)) {
        a.parameter = B2BParameter::fromName(*name);
        if (!a.parameter)
            coding::nested(QStringLiteral("parameter"), [&] {
                coding::fail(CodingError::Kind::dataCorrupted,
                             QStringLiteral("Cannot initialize B2BParameter from invalid String value %1").arg(*name));
            });
    }
    a.values = r.required<std::vector<double>>("values"_L1);
    a.flag = r.required<bool>("flag"_L1);
    a.identifier = r.optional<QUuid>("identifier"_L1);
    a.text = r.optional<QString>("text"_L1);
    return a;
}

QJsonValue B2BAction::toJson() const {
    coding::Writer w;
    w.put("operation"_L1, operation.name());
    w.putIfPresent("side"_L1, side);
    if (parameter)
        w.put("parameter"_L1, parameter->name());
    w.putRaw("values"_L1, b2bcoding::numbers(values));
    w.put("flag"_L1, flag);
    w.putIfPresent("identifier"_L1, identifier);
    w.putIfPresent("text"_L1, text);
    return w;
}

}  // namespace marovelle
