#pragma once

#include <QString>

#include <optional>

#include "library/model/JobList.h"
#include "ui/library/LibraryFilter.h"

namespace marovelle {

class LibraryFeed;
class LibraryManager;

// The window's title and subtitle for the library page's filter.
struct LibraryTitles {
    // The progress store's current level, for the overview.
    struct Level {
        int number = 1;
        QString name;
    };

    static QString title(const LibraryFilter& filter, const LibraryManager& manager, const LibraryFeed* feed);
    // `visible` is the page's visible list; `level` is read only for the overview.
    static QString subtitle(const LibraryFilter& filter, const LibraryManager& manager, const JobList& visible,
                            const std::optional<Level>& level);
};

}  // namespace marovelle
