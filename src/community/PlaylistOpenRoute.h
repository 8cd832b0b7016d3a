#pragma once

#include <QUrl>
#include <QUuid>

#include <optional>

namespace marovelle {

// A playlist to open that arrived from outside: a shared playlist by its id, or a
// playlist exchange file.
struct PlaylistOpenRoute {
    enum Case { shared, file };

    Case kind = shared;
    QUuid id;   // `shared`
    QUrl url;   // `file`

    static PlaylistOpenRoute sharedPlaylist(const QUuid& id) { return {shared, id, {}}; }
    static PlaylistOpenRoute exchangeFile(const QUrl& url) { return {file, {}, url}; }

    // `file` for a local file whose extension, in any case, is "marovelleplaylist";
    // `shared` for "marovelle://playlist/<id>"; none for anything else.
    static std::optional<PlaylistOpenRoute> parse(const QUrl& url);

    bool operator==(const PlaylistOpenRoute&) const = default;
};

}  // namespace marovelle
