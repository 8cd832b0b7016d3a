#include <gtest/gtest.h>

#include "community/PlaylistOpenRoute.h"

using namespace marovelle;

namespace {
const QString id = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
}

TEST(PlaylistOpenRoute, ShareLinksAreReadStrictly) {
    const struct {
        QString link;
        bool names;
    } cases[] = {
        {"marovelle://playlist/" + id, true},
        {"MAROVELLE://PLAYLIST/" + id.toUpper(), true},
        {"https://marovelle.app/playlist/" + id, true},
        {"http://www.marovelle.app/Playlist/" + id, true},
        // Credentials, a port, another host, another shape or no UUID: not a share link.
        {"marovelle://user@playlist/" + id, false},
        {"marovelle://user:secret@playlist/" + id, false},
        {"marovelle://playlist:8080/" + id, false},
        {"https://marovelle.app:443/playlist/" + id, false},
        {"https://evil.example/playlist/" + id, false},
        {"https://marovelle.app.evil.example/playlist/" + id, false},
        {"https://marovelle.app/playlist/" + id + "/more", false},
        {"https://marovelle.app/" + id, false},
        {"marovelle://playlist/" + id + "/", false},
        {"marovelle://playlist/kein-uuid", false},
        {"ftp://marovelle.app/playlist/" + id, false},
    };
    for (const auto& c : cases) {
        const auto found = PlaylistOpenRoute::sharedPlaylistID(QUrl(c.link));
        EXPECT_EQ(found.has_value(), c.names) << c.link.toStdString();
        if (found)
            EXPECT_EQ(*found, QUuid::fromString(id));
        // As text the same, around blanks.
        EXPECT_EQ(PlaylistOpenRoute::sharedPlaylistIDFromText("  " + c.link + "\n").has_value(), c.names)
            << c.link.toStdString();
    }
    EXPECT_TRUE(PlaylistOpenRoute::sharedPlaylistIDFromText("marovelle.app/playlist/" + id).has_value());
    EXPECT_TRUE(PlaylistOpenRoute::sharedPlaylistIDFromText("www.marovelle.app/playlist/" + id).has_value());
    EXPECT_FALSE(PlaylistOpenRoute::sharedPlaylistIDFromText("see marovelle.app/playlist/" + id).has_value());
    EXPECT_FALSE(PlaylistOpenRoute::sharedPlaylistIDFromText(id).has_value());
    // A dropped exchange file is a route of its own, in any case of its extension.
    EXPECT_EQ(PlaylistOpenRoute::parse(QUrl::fromLocalFile(QStringLiteral("/x/Set.MAROVELLEPLAYLIST")))->kind,
              PlaylistOpenRoute::file);
    EXPECT_FALSE(PlaylistOpenRoute::parse(QUrl("marovelle://user@playlist/" + id)));
}
