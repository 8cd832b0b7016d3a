#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// The tags the encoder writes into a converted file.
struct TrackTags {
    QString title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> year;
    std::optional<qint64> track;
    std::optional<qint64> trackCount;
    std::optional<QString> comment;
    std::optional<double> bpm;

    bool operator==(const TrackTags&) const = default;
};

}  // namespace marovelle
