#pragma once

#include <QString>
#include <QUuid>

#include <vector>

namespace marovelle {

// A request for the playlist name dialog. Only the payload of its own case is set.
struct PlaylistPrompt {
    enum Case { create, rename, createInFolder };

    Case kind = create;
    std::vector<QUuid> trackIDs;  // `create`, in order
    QUuid id;                     // the playlist (`rename`) or the folder (`createInFolder`)

    static PlaylistPrompt creating(std::vector<QUuid> trackIDs) { return {create, std::move(trackIDs), {}}; }
    static PlaylistPrompt renaming(const QUuid& playlist) { return {rename, {}, playlist}; }
    static PlaylistPrompt creatingIn(const QUuid& folder) { return {createInFolder, {}, folder}; }

    // Tells one request from the next; never stored.
    QString identity() const;

    bool operator==(const PlaylistPrompt&) const = default;
};

}  // namespace marovelle
