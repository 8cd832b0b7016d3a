#include "b2b/protocol/B2BSnapshot.h"

#include "b2b/protocol/B2BParameter.h"
#include "b2b/protocol/B2BValueCoding.h"

namespace marovelle {

using namespace Qt::Literals::StringLiterals;
using namespace b2bcoding;

namespace {

bool oneOf(const QString& text, std::initializer_list<QStringView> names) {
    for (QStringView n : names)
        if (text == n)
            return true;
    return false;
}

}  // namespace

bool B2BSnapshot::isValid() const {
    if (!oneOf(waveformStyle, {u"pioneer", u"rgb", u"bands", u"mono"}))
        return false;
    if (!isFinite(hostTime))
        return false;
    if (decks.size() != 2 || !isSide(decks[0].side) || !isSide(decks[1].side) || decks[0].side == decks[1].side)
        return false;
    for (const auto& deck : decks)
        if (!deck.isValid())
            return false;
    if (!isSide(masterSide))
        return false;
    if (!oneOf(allowedDeck, {u"both", u"A", u"B"}))
        return false;
    if (levels.size() != 2)
        return false;
    for (float level : levels)
        if (!inRange(level, 0, 32))  // -0 passes: it compares equal to 0
            return false;
    if (!inRange(recordingSeconds, 0, 31536000))
        return false;
    if (characterCount(headphoneRouting) > 32)
        return false;
    if (!oneOf(headphoneState, {u"off", u"unset", u"ready", u"active", u"pending", u"missing", u"failed"}))
        return false;
    if (autoFade && !isSide(*autoFade))
        return false;
    return B2BParameter::tableIsValid(parameters, true);
}

B2BSnapshot B2BSnapshot::fromJson(const QJsonValue& v, const B2BExactNumbers& at) {
    const coding::Reader r(v);
    B2BSnapshot s;
    s.revision = at.requiredUInt64(r, "revision"_L1);
    s.hostTime = r.required<double>("hostTime"_L1);
    s.decks = required(r, "decks"_L1, [&](const QJsonValue& list) {
        return decodeRecords<B2BDeckState>(list, at.member("decks"_L1));
    });
    s.parameters = r.required<std::map<QString, double>>("parameters"_L1);
    s.masterSide = r.required<QString>("masterSide"_L1);
    s.levels = required(r, "levels"_L1, decodeFloats);
    s.autoDJ = r.required<bool>("autoDJ"_L1);
    s.autoFade = r.optional<QString>("autoFade"_L1);
    s.headphoneRouting = r.required<QString>("headphoneRouting"_L1);
    s.headphoneState = r.required<QString>("headphoneState"_L1);
    s.recording = r.required<bool>("recording"_L1);
    s.recordingSeconds = r.required<double>("recordingSeconds"_L1);
    s.allowedDeck = r.required<QString>("allowedDeck"_L1);
    s.allowMixer = r.required<bool>("allowMixer"_L1);
    s.processedSequence = at.requiredUInt64(r, "processedSequence"_L1);
    s.waveformStyle = r.required<QString>("waveformStyle"_L1);
    return s;
}

QJsonValue B2BSnapshot::toJson(const B2BExactNumbers& at) const {
    coding::Writer w;
    at.putUInt64(w, "revision"_L1, revision);
    putNumber(w, "hostTime"_L1, hostTime);
    w.putRaw("decks"_L1, encodeRecords(decks, at.member("decks"_L1)));
    w.putRaw("parameters"_L1, numberMap(parameters));
    w.put("masterSide"_L1, masterSide);
    w.putRaw("levels"_L1, encodeFloats(levels));
    w.put("autoDJ"_L1, autoDJ);
    w.putIfPresent("autoFade"_L1, autoFade);
    w.put("headphoneRouting"_L1, headphoneRouting);
    w.put("headphoneState"_L1, headphoneState);
    w.put("recording"_L1, recording);
    putNumber(w, "recordingSeconds"_L1, recordingSeconds);
    w.put("allowedDeck"_L1, allowedDeck);
    w.put("allowMixer"_L1, allowMixer);
    at.putUInt64(w, "processedSequence"_L1, processedSequence);
    w.put("waveformStyle"_L1, waveformStyle);
    return w;
}

}  // namespace marovelle
