#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle {

// The look of a playlist.
struct PlaylistDesign {
    std::optional<QString> style;
    std::optional<QString> palette;
    std::optional<QString> symbol;
    std::optional<QString> subtitle;

    static PlaylistDesign fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PlaylistDesign&) const = default;
};

}  // namespace marovelle
