#include "b2b/protocol/B2BDeckState.h"

#include "b2b/protocol/B2BParameter.h"
#include "b2b/protocol/B2BValueCoding.h"

namespace marovelle {

using namespace Qt::Literals::StringLiterals;
using namespace b2bcoding;

namespace {

constexpr qsizetype textBytes = 2048;
constexpr qsizetype nameBytes = 320;
constexpr size_t maxSavedLoops = 128;

bool isSyncState(const QString& s) {
    return s == u"off" || s == u"matched" || s == u"tempo" || s == u"locked";
}

// Integers are compared unsigned, so a negative one fails its range.
bool unsignedAtMost(qint64 v, quint64 max) { return quint64(v) <= max; }

QJsonArray savedLoopsJson(const std::vector<DJMemory::SavedLoop>& loops) {
    QJsonArray a;
    for (const auto& loop : loops) {
        QJsonObject o = loop.toJson().toObject();
        o.insert("start"_L1, number(loop.start));
        o.insert("beats"_L1, number(loop.beats));
        a.append(o);
    }
    return a;
}

}  // namespace

bool B2BDeckState::isValid() const {
    if (track && !track->isValid())
        return false;
    if (!inRange(duration, 0, trackLimit))
        return false;
    if (!onTrack(position))
        return false;
    if (!magnitudeAtMost(speed, 128))
        return false;
    if (!inRange(level, 0, 32))
        return false;
    if (!optionalInRange(bpm, 1, 1000))
        return false;
    if (!B2BParameter::tableIsValid(parameters, false))
        return false;
    if (!onTrack(cuePoint))
        return false;
    if (cues.size() != 8)
        return false;
    for (const auto& cue : cues)
        if (!optionalOnTrack(cue))
            return false;
    if (!onTrack(gridOffset))
        return false;
    if (!inRange(gridConfidence, 0, 1))
        return false;
    if (!optionalOnTrack(firstKick))
        return false;
    if (!isSyncState(sync))
        return false;
    if (!optionalInRange(loopBeats, 0.015625, 1024))
        return false;
    if (!onTrack(loopStart))
        return false;
    if (!optionalOnTrack(loopIn))
        return false;
    if (savedLoops.size() > maxSavedLoops)
        return false;
    for (const auto& loop : savedLoops)
        if (!onTrack(loop.start) || !inRange(loop.beats, 0.015625, 1024) || !utf8AtMost(loop.name, nameBytes))
            return false;
    if (!optionalInRange(rollBeats, 0.015625, 64))
        return false;
    if (!unsignedAtMost(fxKind, 16))
        return false;
    if (!inRange(fxBeats, 0.125, 64))
        return false;
    if (mixerMode != u"EQ" && mixerMode != u"STEMS")
        return false;
    if (!unsignedAtMost(lowerStem, 3))
        return false;
    if (stemGains.size() != 4)
        return false;
    for (float gain : stemGains)
        if (!inRange(gain, 0, 1))
            return false;
    if (stemSolo && !unsignedAtMost(*stemSolo, 3))
        return false;
    if (!utf8AtMost(error, textBytes) || !utf8AtMost(syncMessage, textBytes) || !utf8AtMost(stemError, textBytes) ||
        !utf8AtMost(effect, textBytes))
        return false;
    return annotations.isValid();
}

B2BDeckState B2BDeckState::fromJson(const QJsonValue& v, const B2BExactNumbers& at) {
    const coding::Reader r(v);
    B2BDeckState d;
    d.side = r.required<QString>("side"_L1);
    d.generation = r.required<QUuid>("generation"_L1);
    d.track = r.optional<B2BTrack>("track"_L1);
    d.duration = r.required<double>("duration"_L1);
    d.position = r.required<double>("position"_L1);
    d.speed = r.required<double>("speed"_L1);
    d.level = required(r, "level"_L1, decodeFloat);
    d.playing = r.required<bool>("playing"_L1);
    d.loading = r.required<bool>("loading"_L1);
    d.error = r.optional<QString>("error"_L1);
    d.bpm = r.optional<double>("bpm"_L1);
    d.parameters = r.required<std::map<QString, double>>("parameters"_L1);
    d.cuePoint = r.required<double>("cuePoint"_L1);
    d.cues = r.required<std::vector<std::optional<double>>>("cues"_L1);
    d.gridOffset = r.required<double>("gridOffset"_L1);
    d.gridDetected = r.required<bool>("gridDetected"_L1);
    d.gridConfidence = r.required<double>("gridConfidence"_L1);
    d.firstKick = r.optional<double>("firstKick"_L1);
    d.sync = r.required<QString>("sync"_L1);
    d.syncMessage = r.optional<QString>("syncMessage"_L1);
    d.syncDrifted = r.required<bool>("syncDrifted"_L1);
    d.loopBeats = r.optional<double>("loopBeats"_L1);
    d.loopStart = r.required<double>("loopStart"_L1);
    d.loopIn = r.optional<double>("loopIn"_L1);
    d.savedLoops = r.required<std::vector<DJMemory::SavedLoop>>("savedLoops"_L1);
    d.rollBeats = r.optional<double>("rollBeats"_L1);
    d.effect = r.optional<QString>("effect"_L1);
    d.fxKind = r.required<qint64>("fxKind"_L1);
    d.fxBeats = r.required<double>("fxBeats"_L1);
    d.fxActive = r.required<bool>("fxActive"_L1);
    d.mixerMode = r.required<QString>("mixerMode"_L1);
    d.lowerStem = r.required<qint64>("lowerStem"_L1);
    d.stemsReady = r.required<bool>("stemsReady"_L1);
    d.stemsLoading = r.required<bool>("stemsLoading"_L1);
    d.stemError = r.optional<QString>("stemError"_L1);
    d.stemGains = required(r, "stemGains"_L1, decodeFloats);
    d.stemSolo = r.optional<qint64>("stemSolo"_L1);
    d.waveformID = r.optional<QUuid>("waveformID"_L1);
    d.stemWaveformID = r.optional<QUuid>("stemWaveformID"_L1);
    d.appliedSerial = at.requiredUInt64(r, "appliedSerial"_L1);
    d.annotations = r.required<B2BAnnotations>("annotations"_L1);
    d.fxTailActive = r.required<bool>("fxTailActive"_L1);
    return d;
}

QJsonValue B2BDeckState::toJson(const B2BExactNumbers& at) const {
    coding::Writer w;
    w.put("side"_L1, side);
    w.put("generation"_L1, generation);
    w.putIfPresent("track"_L1, track);
    putNumber(w, "duration"_L1, duration);
    putNumber(w, "position"_L1, position);
    putNumber(w, "speed"_L1, speed);
    putNumber(w, "level"_L1, double(level));
    w.put("playing"_L1, playing);
    w.put("loading"_L1, loading);
    w.putIfPresent("error"_L1, error);
    putNumber(w, "bpm"_L1, bpm);
    w.putRaw("parameters"_L1, numberMap(parameters));
    putNumber(w, "cuePoint"_L1, cuePoint);
    w.putRaw("cues"_L1, optionalNumbers(cues));
    putNumber(w, "gridOffset"_L1, gridOffset);
    w.put("gridDetected"_L1, gridDetected);
    putNumber(w, "gridConfidence"_L1, gridConfidence);
    putNumber(w, "firstKick"_L1, firstKick);
    w.put("sync"_L1, sync);
    w.putIfPresent("syncMessage"_L1, syncMessage);
    w.put("syncDrifted"_L1, syncDrifted);
    putNumber(w, "loopBeats"_L1, loopBeats);
    putNumber(w, "loopStart"_L1, loopStart);
    putNumber(w, "loopIn"_L1, loopIn);
    w.putRaw("savedLoops"_L1, savedLoopsJson(savedLoops));
    putNumber(w, "rollBeats"_L1, rollBeats);
    w.putIfPresent("effect"_L1, effect);
    w.put("fxKind"_L1, fxKind);
    putNumber(w, "fxBeats"_L1, fxBeats);
    w.put("fxActive"_L1, fxActive);
    w.put("mixerMode"_L1, mixerMode);
    w.put("lowerStem"_L1, lowerStem);
    w.put("stemsReady"_L1, stemsReady);
    w.put("stemsLoading"_L1, stemsLoading);
    w.putIfPresent("stemError"_L1, stemError);
    w.putRaw("stemGains"_L1, encodeFloats(stemGains));
    w.putIfPresent("stemSolo"_L1, stemSolo);
    w.putIfPresent("waveformID"_L1, waveformID);
    w.putIfPresent("stemWaveformID"_L1, stemWaveformID);
    at.putUInt64(w, "appliedSerial"_L1, appliedSerial);
    w.put("annotations"_L1, annotations);
    w.put("fxTailActive"_L1, fxTailActive);
    return w;
}

}  // namespace marovelle
