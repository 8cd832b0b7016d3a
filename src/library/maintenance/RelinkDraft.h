#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "library/maintenance/RelinkPlan.h"
#include "library/maintenance/RelinkTrack.h"

namespace marovelle {

// The candidates of every missing track in ranked tiers, before any length was measured.
struct RelinkDraft {
    struct Tier {
        RelinkPlan::Reason reason = RelinkPlan::Reason::sameName;  // movedFolder, sameName or similarName
        std::vector<QString> paths;                                 // never empty
        bool operator==(const Tier&) const = default;
    };
    struct Item {
        RelinkTrack track;
        std::vector<Tier> tiers;
        bool blocked = false;  // no tier because every match is another track's file
        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;
    std::optional<RelinkPlan::Move> move;
    int scanned = 0;

    // The first tier's paths of every item, each once: measured ahead, in parallel.
    std::vector<QString> pathsToCheck() const;
    bool operator==(const RelinkDraft&) const = default;
};

}  // namespace marovelle
