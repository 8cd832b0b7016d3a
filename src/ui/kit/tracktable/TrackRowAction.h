#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "library/model/Job.h"

namespace marovelle {

// One per-row button a screen offers on its track list. "a" and "b" are the ids of the
// actions that load onto deck A and deck B; the first action is also the list's default.
struct TrackRowAction {
    QString id;  // unique per list
    QString label;
    std::optional<QString> systemImage;
    QColor tint;
    QString help;  // also the context menu's title
    std::function<void(const Job&)> perform;
};

}  // namespace marovelle
