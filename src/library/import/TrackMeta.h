#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// What a track import found out about one file before it writes it: overrides for the
// job's own title, artist, album and year, and the measured length.
struct TrackMeta {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> year;
    std::optional<double> duration;  // seconds

    bool operator==(const TrackMeta&) const = default;
};

}  // namespace marovelle
