#pragma once

#include <QUuid>

namespace marovelle {

// A playlist or a folder dragged inside the sidebar.
struct PlaylistDrag {
    QUuid id;
    bool folder = false;  // true: `id` names a folder
    bool operator==(const PlaylistDrag&) const = default;
};

}  // namespace marovelle
