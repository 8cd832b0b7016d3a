#include "library/model/DJMemory.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "library/model/Coding.h"

namespace marovelle {

namespace {

constexpr double minimumLoopLength = 0.001;
constexpr double duplicateTolerance = 0.005;
constexpr int memoryCueNameLimit = 64;

QLatin1StringView key(const char* text) { return QLatin1StringView(text); }

// Stored slot lists may be shorter or longer than the eight slots.
template <class T>
std::array<std::optional<T>, DJMemory::hotCueSlots> fitSlots(const std::vector<std::optional<T>>& list) {
    std::array<std::optional<T>, DJMemory::hotCueSlots> cells{};
    std::copy_n(list.begin(), std::min<size_t>(list.size(), cells.size()), cells.begin());
    return cells;
}

template <class T>
QJsonArray slotArray(const std::array<std::optional<T>, DJMemory::hotCueSlots>& cells) {
    QJsonArray a;
    for (const auto& s : cells)
        a.append(coding::Coder<std::optional<T>>::encode(s));
    return a;
}

template <class T>
bool anySlot(const std::array<std::optional<T>, DJMemory::hotCueSlots>& cells) {
    return std::any_of(cells.begin(), cells.end(), [](const auto& s) { return s.has_value(); });
}

// A broken element costs only its own slot: a value that isn't a list reads as no list,
// an element that doesn't decode as an empty slot.
template <class T>
std::vector<std::optional<T>> lenientSlots(const QJsonValue& v) {
    std::vector<std::optional<T>> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue& e : v.toArray()) {
        try {
            out.push_back(coding::Coder<std::optional<T>>::decode(e));
        } catch (const CodingError&) {
            out.push_back(std::nullopt);
        }
    }
    return out;
}

// A broken memory cue is left out; the others stay.
std::vector<DJMemory::MemoryCue> lenientMemoryCues(const QJsonValue& v) {
    std::vector<DJMemory::MemoryCue> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue& e : v.toArray()) {
        try {
            out.push_back(DJMemory::MemoryCue::fromJson(e));
        } catch (const CodingError&) {
        }
    }
    return out;
}

}  // namespace

// MARK: - Memory cue

DJMemory::MemoryCue DJMemory::MemoryCue::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    // A fresh id only when the document has none: making one costs more than reading one.
    const auto id = r.optional<QUuid>(key("id"));
    MemoryCue cue{.id = id ? *id : QUuid::createUuid()};
    cue.start = std::max(0.0, r.required<double>(key("start")));
    if (auto end = r.optional<double>(key("end")); end && cue.start + minimumLoopLength < *end)
        cue.end = end;
    cue.name = cleanName(r.optional<QString>(key("name")), memoryCueNameLimit);
    cue.color = r.lenient<CueColor>(key("color"));
    return cue;
}

QJsonValue DJMemory::MemoryCue::toJson() const {
    return coding::Writer()
        .put(key("id"), id)
        .put(key("start"), start)
        .putIfPresent(key("end"), end)
        .putIfPresent(key("name"), name)
        .putIfPresent(key("color"), color);
}

// MARK: - Saved loop and grid backup

DJMemory::SavedLoop DJMemory::SavedLoop::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .id = r.required<QUuid>(key("id")),
        .start = r.required<double>(key("start")),
        .beats = r.required<double>(key("beats")),
        .name = r.optional<QString>(key("name")),
    };
}

QJsonValue DJMemory::SavedLoop::toJson() const {
    return coding::Writer()
        .put(key("id"), id)
        .put(key("start"), start)
        .put(key("beats"), beats)
        .putIfPresent(key("name"), name);
}

DJMemory::GridBackup DJMemory::GridBackup::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {.offset = r.required<double>(key("offset")), .bpm = r.required<double>(key("bpm"))};
}

QJsonValue DJMemory::GridBackup::toJson() const {
    return coding::Writer().put(key("offset"), offset).put(key("bpm"), bpm);
}

// MARK: - Memory

bool DJMemory::isEmpty() const {
    return !cuePoint && !anySlot(hotCues) && !gridOffset && loops.empty() && !introEnd && !outroStart &&
           memoryCues.empty();
}

std::vector<DJMemory::MemoryCue> DJMemory::normalizedMemoryCues(std::vector<MemoryCue> cues) {
    std::stable_sort(cues.begin(), cues.end(), [](const MemoryCue& a, const MemoryCue& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.end.value_or(-1) < b.end.value_or(-1);
    });
    std::vector<MemoryCue> result;
    result.reserve(cues.size());
    for (MemoryCue& cue : cues) {
        const bool duplicate = std::any_of(result.begin(), result.end(), [&](const MemoryCue& kept) {
            if (std::abs(kept.start - cue.start) > duplicateTolerance)
                return false;
            if (!kept.end && !cue.end)
                return true;
            return kept.end && cue.end && std::abs(*kept.end - *cue.end) <= duplicateTolerance;
        });
        if (!duplicate)
            result.push_back(std::move(cue));
    }
    return result;
}

std::optional<QString> DJMemory::cleanName(const std::optional<QString>& name, int limit) {
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Count user-perceived characters, so that an accent or an emoji is never cut in half.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++count;
    }
    return trimmed.left(std::max<qsizetype>(end, 0));
}

DJMemory DJMemory::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    DJMemory m;
    m.cuePoint = r.optional<double>(key("cuePoint"));
    m.hotCues = fitSlots(r.value<std::vector<std::optional<double>>>(key("hotCues"), {}));
    m.hotCueNames = fitSlots(r.value<std::vector<std::optional<QString>>>(key("hotCueNames"), {}));
    for (int i = 0; i < hotCueSlots; ++i) {
        if (!m.hotCues[i])
            m.hotCueNames[i].reset();
    }
    m.gridOffset = r.optional<double>(key("gridOffset"));
    m.gridIsManual = r.optional<bool>(key("gridIsManual"));
    m.gridAnalysisVersion = r.optional<int>(key("gridAnalysisVersion"));
    m.gridConfidence = r.optional<double>(key("gridConfidence"));
    m.gridDownbeatConfidence = r.lenient<double>(key("gridDownbeatConfidence"));
    m.gridBackup = r.optional<GridBackup>(key("gridBackup"));
    m.bpm = r.optional<double>(key("bpm"));
    m.loops = r.value<std::vector<SavedLoop>>(key("loops"), {});
    m.introEnd = r.optional<double>(key("introEnd"));
    m.outroStart = r.optional<double>(key("outroStart"));

    m.hotCueColors = fitSlots(lenientSlots<CueColor>(r.raw(key("hotCueColors"))));
    m.hotLoopEnds = fitSlots(lenientSlots<double>(r.raw(key("hotLoopEnds"))));
    for (int i = 0; i < hotCueSlots; ++i) {
        if (!m.hotCues[i])
            m.hotCueColors[i].reset();
        const auto& end = m.hotLoopEnds[i];
        if (!m.hotCues[i] || !end || !(*m.hotCues[i] + minimumLoopLength < *end))
            m.hotLoopEnds[i].reset();
    }

    m.memoryCues = normalizedMemoryCues(lenientMemoryCues(r.raw(key("memoryCues"))));
    return m;
}

QJsonValue DJMemory::toJson() const {
    coding::Writer w;
    w.putIfPresent(key("cuePoint"), cuePoint)
        .putRaw(key("hotCues"), slotArray(hotCues))
        .putRaw(key("hotCueNames"), slotArray(hotCueNames))
        .putIfPresent(key("gridOffset"), gridOffset)
        .putIfPresent(key("gridIsManual"), gridIsManual)
        .putIfPresent(key("gridAnalysisVersion"), gridAnalysisVersion)
        .putIfPresent(key("gridConfidence"), gridConfidence)
        .putIfPresent(key("gridDownbeatConfidence"), gridDownbeatConfidence)
        .putIfPresent(key("gridBackup"), gridBackup)
        .putIfPresent(key("bpm"), bpm)
        .put(key("loops"), loops)
        .putIfPresent(key("introEnd"), introEnd)
        .putIfPresent(key("outroStart"), outroStart);
    if (anySlot(hotCueColors))
        w.putRaw(key("hotCueColors"), slotArray(hotCueColors));
    if (anySlot(hotLoopEnds))
        w.putRaw(key("hotLoopEnds"), slotArray(hotLoopEnds));
    if (!memoryCues.empty())
        w.put(key("memoryCues"), memoryCues);
    return w;
}

}  // namespace marovelle
