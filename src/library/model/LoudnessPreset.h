#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marovelle {

// A named integrated-loudness target offered for normalisation.
struct LoudnessPreset {
    QString id;
    QString label;
    double value = 0;  // LUFS
    QString hint;

    bool operator==(const LoudnessPreset&) const = default;

    // Club, DJ, Streaming, Ruhig; texts looked up once per run.
    static const std::vector<LoudnessPreset>& all();
    // The first preset less than 0.01 LUFS away from `lufs`.
    static std::optional<LoudnessPreset> matching(double lufs);
};

}  // namespace marovelle
