#pragma once

#include <QString>

#include "library/playlists/PlaylistFolderExport.h"

namespace marovelle {

// The stem cache as the playlist folder export sees it: a set found while planning is the
// one exported, so a set replaced in between is refused before anything is written.
PlaylistFolderExport::StemServices playlistStemServices(const QString& dataFolder);

}  // namespace marovelle
