#include <gtest/gtest.h>

#include "library/model/MusicSearchProvider.h"
#include "library/model/SocialTrack.h"

using namespace marovelle;

namespace {

QString address(MusicSearchProvider provider, const QString& artist, const QString& title) {
    SocialTrack track;
    track.id = QStringLiteral("1");
    track.title = title;
    track.artist = artist;
    const auto url = MusicSearchProvider::url(provider, track);
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

TEST(MusicSearchProvider, RawValuesAndOrder) {
    ASSERT_EQ(MusicSearchProvider::all().size(), 2u);
    EXPECT_EQ(MusicSearchProvider(MusicSearchProvider::all()[0]).rawValue(), u"youtube");
    EXPECT_EQ(MusicSearchProvider(MusicSearchProvider::all()[1]).rawValue(), u"spotify");
    EXPECT_EQ(MusicSearchProvider::fromRaw(QStringLiteral("spotify")), MusicSearchProvider(MusicSearchProvider::spotify));
    EXPECT_FALSE(MusicSearchProvider::fromRaw(QStringLiteral("YouTube")).has_value());
}

TEST(MusicSearchProvider, AddressesPerProvider) {
    struct Case {
        const char* artist;
        const char* title;
        const char* youtube;
        const char* spotify;
    };
    const Case cases[] = {
        {"Daft Punk", "One More Time", "https://www.youtube.com/results?search_query=Daft%20Punk%20One%20More%20Time",
         "https://open.spotify.com/search/Daft%20Punk%20One%20More%20Time"},
        // White space of every kind collapses to single spaces, none at the ends.
        {"  Daft\t\tPunk\n", "\u00A0One  More\r\nTime ", "https://www.youtube.com/results?search_query=Daft%20Punk%20One%20More%20Time",
         "https://open.spotify.com/search/Daft%20Punk%20One%20More%20Time"},
        // A slash is no new path segment; "&", "=", "+" and "#" never leave the query value.
        {"AC/DC", "Back in Black", "https://www.youtube.com/results?search_query=AC/DC%20Back%20in%20Black",
         "https://open.spotify.com/search/AC%2FDC%20Back%20in%20Black"},
        {"Simon & Garfunkel", "1+1=2 #1?", "https://www.youtube.com/results?search_query=Simon%20%26%20Garfunkel%201%2B1%3D2%20%231?",
         "https://open.spotify.com/search/Simon%20&%20Garfunkel%201+1=2%20%231%3F"},
        {"Röyksopp", "Eple", "https://www.youtube.com/results?search_query=R%C3%B6yksopp%20Eple",
         "https://open.spotify.com/search/R%C3%B6yksopp%20Eple"},
        {"", " \t\n", "<none>", "<none>"},
        {"", "", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(address(MusicSearchProvider::youtube, c.artist, c.title), QString::fromUtf8(c.youtube));
        EXPECT_EQ(address(MusicSearchProvider::spotify, c.artist, c.title), QString::fromUtf8(c.spotify));
    }
}

TEST(MusicSearchProvider, QueryOf481CharactersAtMost) {
    // "artist title": 240 + 1 + 240 characters, then one more.
    const QString artist(240, u'a');
    EXPECT_TRUE(MusicSearchProvider::url(MusicSearchProvider::youtube, artist, QString(240, u'b')).has_value());
    EXPECT_FALSE(MusicSearchProvider::url(MusicSearchProvider::youtube, artist, QString(241, u'b')).has_value());
    EXPECT_FALSE(MusicSearchProvider::url(MusicSearchProvider::spotify, artist, QString(241, u'b')).has_value());
    // Characters as a reader counts them: "e" with a combining accent is one.
    QString accented;
    for (int i = 0; i < 240; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_TRUE(MusicSearchProvider::url(MusicSearchProvider::spotify, artist, accented).has_value());
}

}  // namespace
