#pragma once

#include <QUuid>

namespace marovelle {

// One active community share of a user playlist, as far as the library needs it: the
// share belongs to the community services, but playlist deletion asks about it and the
// library may not depend on the community layer.
struct PlaylistShare {
    QUuid token;        // as the backend issued it
    QUuid playlist_id;  // the shared user playlist
    bool operator==(const PlaylistShare&) const = default;
};

}  // namespace marovelle
