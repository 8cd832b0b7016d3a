#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace marovelle {

// The media a guest needs to draw a loaded deck: overview waveform in four series,
// cover image and stem peaks. Compared by nobody, so it has no equality.
struct B2BAsset {
    static constexpr size_t maxPoints = 8192;
    static constexpr qsizetype maxCoverBytes = 262144;
    static constexpr size_t maxStemPeaks = 16384;

    QUuid id;          // the host sets it to the deck's load generation
    QString side;      // "A" or "B"
    QUuid generation;
    std::optional<QUuid> waveformID;
    std::vector<float> amplitude;
    std::vector<float> low;
    std::vector<float> mid;
    std::vector<float> high;
    std::optional<QByteArray> cover;
    std::vector<float> stemPeaks;  // four per point, one per stem

    bool isValid() const;

    static B2BAsset fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

}  // namespace marovelle
