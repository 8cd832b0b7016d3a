#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

#include "library/model/CueColor.h"
#include "library/model/DJMemory.h"

namespace marovelle {

// Cue names and colours, memory cues, grid backup, mix marks and live flags of one host deck.
struct B2BAnnotations {
    std::vector<std::optional<QString>> hotCueNames = std::vector<std::optional<QString>>(8);  // 8 slots
    std::vector<std::optional<CueColor>> hotCueColors = std::vector<std::optional<CueColor>>(8);
    std::vector<std::optional<double>> hotLoopEnds = std::vector<std::optional<double>>(8);
    std::vector<DJMemory::MemoryCue> memoryCues;
    std::optional<DJMemory::GridBackup> gridBackup;
    std::optional<bool> gridIsManual;
    std::optional<double> introEnd;
    std::optional<double> outroStart;
    bool cuePreviewing = false;
    bool cueArmed = false;
    bool scratching = false;
    std::optional<QString> syncNote;

    bool isValid() const;

    bool operator==(const B2BAnnotations&) const = default;

    // Every key required except the optionals; throws CodingError.
    static B2BAnnotations fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

}  // namespace marovelle
