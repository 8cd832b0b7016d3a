#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace marovelle {

// The look of a playlist. Stored values are kept as read, so a name written by another
// version survives a load; only use and saving map unknown values to the defaults.
struct PlaylistDesign {
    std::optional<QString> style;
    std::optional<QString> palette;
    std::optional<QString> symbol;
    std::optional<QString> subtitle;

    static constexpr qsizetype subtitleLimit = 180;

    // In the order the name sheet offers them; the first is the default.
    static const QStringList& palettes();
    static const QStringList& symbols();

    // Every field present and from the fixed lists; the subtitle trimmed, then cut.
    PlaylistDesign normalized() const;
    // The palette's colour; "ocean" follows the appearance.
    QColor color(bool dark) const;
    QString paletteLabel() const;
    QString symbolLabel() const;

    static PlaylistDesign fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const PlaylistDesign&) const = default;
};

}  // namespace marovelle
