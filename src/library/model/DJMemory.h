#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

#include "library/model/CueColor.h"

namespace marovelle {

// What a DJ prepared on one track. Positions are seconds from the start of the track.
//
// A memory read from JSON keeps these rules, and writers should keep them too: in a slot
// without a hot cue the name, colour and loop end are empty; a hot loop end lies more than
// 1 ms after its cue; `memoryCues` is normalised (see `normalizedMemoryCues`).
struct DJMemory {
    static constexpr int hotCueSlots = 8;

    struct MemoryCue {
        QUuid id = QUuid::createUuid();
        double start = 0;             // never negative
        std::optional<double> end;    // more than 1 ms after `start`
        std::optional<QString> name;  // 1…64 characters, trimmed
        std::optional<CueColor> color;

        static MemoryCue fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const MemoryCue&) const = default;
    };

    struct SavedLoop {
        QUuid id = QUuid::createUuid();
        double start = 0;
        double beats = 0;
        std::optional<QString> name;

        static SavedLoop fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const SavedLoop&) const = default;
    };

    // The grid as it was before the last edit.
    struct GridBackup {
        double offset = 0;
        double bpm = 0;

        static GridBackup fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const GridBackup&) const = default;
    };

    std::optional<double> cuePoint;
    std::array<std::optional<double>, hotCueSlots> hotCues{};
    std::array<std::optional<QString>, hotCueSlots> hotCueNames{};
    std::optional<double> gridOffset;
    std::optional<bool> gridIsManual;
    std::optional<int> gridAnalysisVersion;
    std::optional<double> gridConfidence;
    std::optional<double> gridDownbeatConfidence;
    std::optional<GridBackup> gridBackup;
    std::optional<double> bpm;
    std::vector<SavedLoop> loops;
    std::optional<double> introEnd;
    std::optional<double> outroStart;
    std::array<std::optional<CueColor>, hotCueSlots> hotCueColors{};
    std::array<std::optional<double>, hotCueSlots> hotLoopEnds{};
    std::vector<MemoryCue> memoryCues;

    // No cue point, hot cue, grid offset, saved loop, intro end, outro start or memory cue.
    // Tempo, confidences, the manual flag, the analysis version and the backup don't count.
    bool isEmpty() const;

    // Sorted by start, then end (a cue without an end first); of cues whose starts and
    // ends lie within 5 ms of each other only the first stays.
    static std::vector<MemoryCue> normalizedMemoryCues(std::vector<MemoryCue> cues);
    // Trimmed, nothing when empty, at most `limit` user-perceived characters.
    static std::optional<QString> cleanName(const std::optional<QString>& name, int limit);
    static std::optional<QString> cleanCueName(const std::optional<QString>& name) { return cleanName(name, 14); }

    // Reading repairs what it can (see the rules above); it fails only on a wrong-typed
    // cue point, hot cue, name, grid value, backup, tempo, saved loop, intro or outro.
    static DJMemory fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const DJMemory&) const = default;
};

}  // namespace marovelle
