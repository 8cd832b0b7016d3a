#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include "ui/library/SmartCrate.h"

namespace marovelle {

// What the library page shows. Only the payload of its own case is set; the factories
// keep the others empty so that equality compares the case's payload alone.
struct LibraryFilter {
    enum Case { sets, communityHot, communityNetwork, communityCircle, dashboard, playlists, all, artists,
                artist, active, done, failed, playlist, userPlaylist, smart, smartPlaylist, playlistFolder };

    Case kind = all;
    QString text;                             // `artist`, `playlist`
    QUuid id;                                 // `userPlaylist`, `smartPlaylist`, `playlistFolder`
    SmartCrate::Value crate = SmartCrate::recent;  // `smart`

    LibraryFilter(Case kind = all) : kind(kind) {}

    static LibraryFilter ofArtist(const QString& name) { return withText(artist, name); }
    static LibraryFilter ofPlaylist(const QString& identifier) { return withText(playlist, identifier); }
    static LibraryFilter ofUserPlaylist(const QUuid& id) { return withID(userPlaylist, id); }
    static LibraryFilter ofSmartPlaylist(const QUuid& id) { return withID(smartPlaylist, id); }
    static LibraryFilter ofFolder(const QUuid& id) { return withID(playlistFolder, id); }
    static LibraryFilter ofCrate(SmartCrate::Value c) {
        LibraryFilter f(smart);
        f.crate = c;
        return f;
    }

    bool isCrate(SmartCrate::Value c) const { return kind == smart && crate == c; }

    bool operator==(const LibraryFilter&) const = default;

private:
    static LibraryFilter withText(Case k, const QString& t) {
        LibraryFilter f(k);
        f.text = t;
        return f;
    }
    static LibraryFilter withID(Case k, const QUuid& id) {
        LibraryFilter f(k);
        f.id = id;
        return f;
    }
};

// The case's index, then its payload; a crate hashes by its raw value.
inline size_t qHash(const LibraryFilter& f, size_t seed = 0) noexcept {
    switch (f.kind) {
        case LibraryFilter::artist:
        case LibraryFilter::playlist: return qHashMulti(seed, int(f.kind), f.text);
        case LibraryFilter::userPlaylist:
        case LibraryFilter::smartPlaylist:
        case LibraryFilter::playlistFolder: return qHashMulti(seed, int(f.kind), f.id);
        case LibraryFilter::smart: return qHashMulti(seed, int(f.kind), SmartCrate::rawValue(f.crate));
        default: return qHashMulti(seed, int(f.kind));
    }
}

}  // namespace marovelle
