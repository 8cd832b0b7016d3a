#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// "Artist – Title" as sets, chapters and resume offers show a track; an empty or absent
// part is left out with its dash.
QString trackLine(const std::optional<QString>& artist, const QString& title);

}  // namespace marovelle
