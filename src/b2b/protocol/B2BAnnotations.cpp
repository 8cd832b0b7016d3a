#include "b2b/protocol/B2BAnnotations.h"

#include "b2b/protocol/B2BValueCoding.h"

namespace marovelle {

using namespace Qt::Literals::StringLiterals;
using namespace b2bcoding;

namespace {
constexpr qsizetype nameBytes = 320;
constexpr qsizetype noteBytes = 2048;
constexpr size_t slotCount = 8;
constexpr size_t maxMemoryCues = 128;

// The library's writers repair numbers that are not finite; on the wire they stay as they are.
QJsonArray memoryCuesJson(const std::vector<DJMemory::MemoryCue>& cues) {
    QJsonArray a;
    for (const auto& cue : cues) {
        QJsonObject o = cue.toJson().toObject();
        o.insert("start"_L1, number(cue.start));
        if (cue.end)
            o.insert("end"_L1, number(*cue.end));
        a.append(o);
    }
    return a;
}
}  // namespace

bool B2BAnnotations::isValid() const {
    if (hotCueNames.size() != slotCount)
        return false;
    for (const auto& name : hotCueNames)
        if (!utf8AtMost(name, nameBytes))
            return false;
    if (hotCueColors.size() != slotCount)
        return false;
    if (hotLoopEnds.size() != slotCount)
        return false;
    for (const auto& end : hotLoopEnds)
        if (!optionalOnTrack(end))
            return false;
    if (memoryCues.size() > maxMemoryCues)
        return false;
    for (const auto& cue : memoryCues)
        if (!onTrack(cue.start) || !optionalOnTrack(cue.end) || !utf8AtMost(cue.name, nameBytes))
            return false;
    if (gridBackup && (!onTrack(gridBackup->offset) || !inRange(gridBackup->bpm, 1, 1000)))
        return false;
    if (!optionalOnTrack(introEnd) || !optionalOnTrack(outroStart))
        return false;
    return utf8AtMost(syncNote, noteBytes);
}

B2BAnnotations B2BAnnotations::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    B2BAnnotations a;
    a.hotCueNames = r.required<std::vector<std::optional<QString>>>("hotCueNames"_L1);
    a.hotCueColors = r.required<std::vector<std::optional<CueColor>>>("hotCueColors"_L1);
    a.hotLoopEnds = r.required<std::vector<std::optional<double>>>("hotLoopEnds"_L1);
    a.memoryCues = r.required<std::vector<DJMemory::MemoryCue>>("memoryCues"_L1);
    a.gridBackup = r.optional<DJMemory::GridBackup>("gridBackup"_L1);
    a.gridIsManual = r.optional<bool>("gridIsManual"_L1);
    a.introEnd = r.optional<double>("introEnd"_L1);
    a.outroStart = r.optional<double>("outroStart"_L1);
    a.cuePreviewing = r.required<bool>("cuePreviewing"_L1);
    a.cueArmed = r.required<bool>("cueArmed"_L1);
    a.scratching = r.required<bool>("scratching"_L1);
    a.syncNote = r.optional<QString>("syncNote"_L1);
    return a;
}

QJsonValue B2BAnnotations::toJson() const {
    coding::Writer w;
    w.put("hotCueNames"_L1, hotCueNames);
    w.put("hotCueColors"_L1, hotCueColors);
    w.putRaw("hotLoopEnds"_L1, optionalNumbers(hotLoopEnds));
    w.putRaw("memoryCues"_L1, memoryCuesJson(memoryCues));
    if (gridBackup)
        w.putRaw("gridBackup"_L1, QJsonObject{{"offset"_L1, number(gridBackup->offset)}, {"bpm"_L1, number(gridBackup->bpm)}});
    w.putIfPresent("gridIsManual"_L1, gridIsManual);
    putNumber(w, "introEnd"_L1, introEnd);
    putNumber(w, "outroStart"_L1, outroStart);
    w.put("cuePreviewing"_L1, cuePreviewing);
    w.put("cueArmed"_L1, cueArmed);
    w.put("scratching"_L1, scratching);
    w.putIfPresent("syncNote"_L1, syncNote);
    return w;
}

}  // namespace marovelle
