#include "library/formats/RekordboxConversion.h"

#include <algorithm>
#include <cmath>

#include "library/formats/RekordboxLibrary.h"

namespace marovelle {

namespace {

constexpr int hotCueNameLimit = 14;
constexpr int memoryCueNameLimit = 64;
constexpr int maxSavedLoops = 8;
constexpr double shortestLoop = 0.001;

bool isCueOrLoop(const RekordboxLibrary::Mark& mark) {
    return mark.type == 0 || mark.type == 4;
}

std::optional<QString> trimmedName(const QString& name, int limit) {
    return DJMemory::cleanName(name, limit);
}

// The end of a loop mark moved with its clamped start, so that the length stays.
std::optional<double> loopEnd(const RekordboxLibrary::Mark& mark, double clampedStart) {
    if (mark.type != 4 || !mark.end || !(mark.start + shortestLoop < *mark.end))
        return std::nullopt;
    return (*mark.end - mark.start) + clampedStart;
}

// Moves a grid start back onto the first beat of a bar at or after zero.
double firstBarOffset(double offset, double beat) {
    const double bar = 4 * beat;
    // A far negative start would take endless single steps; jump most of the way.
    if (offset < -0.0005 && (-offset / bar) > 64)
        offset = std::fmod(offset, bar);
    while (offset < -0.0005)
        offset += bar;
    return offset;
}

}  // namespace

std::optional<DJMemory> RekordboxLibrary::Track::djMemory(double timeShift) const {
    const auto clamp = [&](double x) { return std::max(x - timeShift, 0.0); };
    DJMemory memory;
    const std::optional<double> tempo = gridBPM ? gridBPM : bpm;
    const bool hasTempo = tempo && *tempo > 0;

    if (gridStart && hasTempo) {
        const double beat = 60 / *tempo;
        const double offset = firstBarOffset((*gridStart - timeShift) - beat * (gridBeat - 1), beat);
        if (std::isfinite(offset)) {
            memory.gridOffset = std::max(offset, 0.0);
            memory.gridIsManual = true;
            memory.bpm = tempo;
        }
    }

    for (const Mark& mark : marks) {
        if (mark.num < 0 || mark.num >= DJMemory::hotCueSlots || !isCueOrLoop(mark))
            continue;
        const auto slot = size_t(mark.num);
        if (memory.hotCues[slot])
            continue;
        const double start = clamp(mark.start);
        memory.hotCues[slot] = start;
        memory.hotCueNames[slot] = trimmedName(mark.name, hotCueNameLimit);
        memory.hotCueColors[slot] = mark.color;
        memory.hotLoopEnds[slot] = loopEnd(mark, start);
    }

    for (const Mark& mark : marks) {
        if (mark.num < 0 && (mark.type == 0 || mark.type == 3)) {
            memory.cuePoint = clamp(mark.start);
            break;
        }
    }

    std::vector<DJMemory::MemoryCue> cues;
    for (const Mark& mark : marks) {
        if (mark.num >= 0 || !isCueOrLoop(mark))
            continue;
        const double start = clamp(mark.start);
        cues.push_back({QUuid::createUuid(), start, loopEnd(mark, start), trimmedName(mark.name, memoryCueNameLimit),
                        mark.color});
    }
    memory.memoryCues = DJMemory::normalizedMemoryCues(std::move(cues));

    if (hasTempo) {
        for (const Mark& mark : marks) {
            if (memory.loops.size() >= maxSavedLoops)
                break;
            if (mark.type != 4 || mark.num >= 0 || !mark.end || !(mark.start < *mark.end))
                continue;
            const double beats = (*mark.end - mark.start) * *tempo / 60;
            const double rounded = std::exp2(std::round(std::log2(beats)));
            if (rounded < 0.125 || rounded > 64 || std::abs(beats - rounded) / rounded >= 0.08)
                continue;
            memory.loops.push_back({QUuid::createUuid(), clamp(mark.start), rounded,
                                    trimmedName(mark.name, hotCueNameLimit)});
        }
    }

    if (memory.isEmpty() && !memory.bpm)
        return std::nullopt;
    return memory;
}

DJMemory mergingImport(const DJMemory& current, const DJMemory& imported) {
    DJMemory merged = current;
    if (imported.gridOffset && !(current.gridOffset && current.gridIsManual == true)) {
        merged.gridOffset = imported.gridOffset;
        merged.gridIsManual = imported.gridIsManual;
        merged.bpm = imported.bpm;
        merged.gridAnalysisVersion.reset();
    }
    if (!current.cuePoint)
        merged.cuePoint = imported.cuePoint;
    if (std::none_of(current.hotCues.begin(), current.hotCues.end(), [](const auto& cue) { return cue.has_value(); })) {
        merged.hotCues = imported.hotCues;
        merged.hotCueNames = imported.hotCueNames;
        merged.hotCueColors = imported.hotCueColors;
        merged.hotLoopEnds = imported.hotLoopEnds;
    }
    if (current.loops.empty())
        merged.loops = imported.loops;
    if (current.memoryCues.empty())
        merged.memoryCues = imported.memoryCues;
    return merged;
}

}  // namespace marovelle
