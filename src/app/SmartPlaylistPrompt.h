#pragma once

#include <QString>
#include <QUuid>

#include <optional>

#include "library/playlists/TrackSort.h"

namespace marovelle {

// A request for the smart-playlist editor.
struct SmartPlaylistPrompt {
    enum Case { create, edit, rename };

    Case kind = create;
    // `create`: the rule as typed in the search field, with its sort.
    QString query;
    std::optional<TrackSort::Value> sort;
    bool ascending = true;
    QUuid id;  // `edit`, `rename`

    static SmartPlaylistPrompt creating(const QString& query, std::optional<TrackSort::Value> sort, bool ascending) {
        return {create, query, sort, ascending, {}};
    }
    static SmartPlaylistPrompt editing(const QUuid& id) { return {edit, {}, std::nullopt, true, id}; }
    static SmartPlaylistPrompt renaming(const QUuid& id) { return {rename, {}, std::nullopt, true, id}; }

    QString identity() const;

    bool operator==(const SmartPlaylistPrompt&) const = default;
};

}  // namespace marovelle
