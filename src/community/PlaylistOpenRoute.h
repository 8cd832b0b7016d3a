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

    // The web site whose share links name playlists, bare or with "www.".
    static constexpr const char* webHost = "marovelle.app";
    // The shared playlist a link names, read strictly: no user, password or port; either
    // "marovelle://playlist/<id>" or an http(s) link to the web site with the path
    // "/playlist/<id>"; scheme, host and "playlist" in any case; the id a UUID.
    static std::optional<QUuid> sharedPlaylistID(const QUrl& link);
    // The same for a dropped or pasted text: trimmed, a link when it holds "://" or starts
    // with the web site's host and "/" (then read as https); anything else names none.
    static std::optional<QUuid> sharedPlaylistIDFromText(const QString& text);

    bool operator==(const PlaylistOpenRoute&) const = default;
};

}  // namespace marovelle
