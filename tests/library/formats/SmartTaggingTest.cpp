#include <gtest/gtest.h>

#include "library/formats/SmartTagging.h"
#include "library/model/Job.h"

namespace marovelle {
namespace {

using SmartTagging::Reading;

struct TextCase {
    const char* text;
    const char* artist;
    const char* title;
    double confidence;
};

TEST(SmartTagging, ReadsFileNamesWithTheirConfidence) {
    const double recased = SmartTagging::recasedSplitConfidence;
    const TextCase cases[] = {
        {"01. Artist Name - Track Title (Extended Mix)", "Artist Name", "Track Title (Extended Mix)", 0.85},
        {"8A - 126 - Artist - Track", "Artist", "Track", 0.85},
        {"A1. Artist - Track", "Artist", "Track", 0.85},
        {"05 - Artist - Title", "Artist", "Title", 0.85},
        {"artist_name_-_track_title_(official_video)", "Artist Name", "Track Title", recased},
        {"dj foo - some track", "DJ Foo", "Some Track", recased},
        {"ARTIST - TRACK TITLE", "Artist", "Track Title", recased},
        {"Track Title (Original Mix) - Artist", "Artist", "Track Title (Original Mix)", 0.6},
        {"Artist - Track - Extended Mix", "Artist", "Track (Extended Mix)", 0.75},
        {"Artist - Track - Part 2", "Artist", "Track - Part 2", 0.65},
        {"Artist ft. Someone - Track Extended Mix", "Artist feat. Someone", "Track (Extended Mix)", 0.85},
        {"Track Title", "", "Track Title", 0.5},
        {"01 Track Title", "", "Track Title", 0.5},
        {"1. Title", "", "1. Title", 0.5},
        {"Artist - Track (Official Video) HD", "Artist", "Track", 0.85},
        {"Artist - Track Official Video HD", "Artist", "Track", 0.85},
        {"Artist - Track copy 2", "Artist", "Track", 0.85},
        {"Artist - Track (1)", "Artist", "Track", 0.85},
        {"Artist - Track [www.example.com]", "Artist", "Track", 0.85},
        {"Artist%20Name - Track (Official Remix)", "Artist Name", "Track (Official Remix)", 0.85},
        {"Same - same", "", "same", 0.85},
        {"Artist – Track | Label", "Artist", "Track - Label", 0.65},
        {"Beyoncé - Halo", "Beyoncé", "Halo", 0.85},
    };
    for (const TextCase& c : cases) {
        const auto r = SmartTagging::reading(QString::fromUtf8(c.text));
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(*r, (Reading{QString::fromUtf8(c.artist), QString::fromUtf8(c.title), c.confidence})) << c.text;
    }
}

TEST(SmartTagging, RecasedConfidenceIsTheExactSubtraction) {
    EXPECT_EQ(SmartTagging::recasedSplitConfidence, 0.85 - 0.05);
    EXPECT_NE(SmartTagging::recasedSplitConfidence, 0.8);
}

TEST(SmartTagging, NoiseAloneGivesNoReading) {
    EXPECT_EQ(SmartTagging::reading(u"(Official Video)"_qs), std::nullopt);
    EXPECT_EQ(SmartTagging::reading(u"   "_qs), std::nullopt);
    EXPECT_EQ(SmartTagging::refine({u""_qs, u"(Official Video)"_qs, 0.7}), (Reading{u""_qs, u""_qs, 0.7}));
}

TEST(SmartTagging, TrackNumbersGoOnlyBeforeArtistAndTitle) {
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"8A - 126 - Artist - Track"_qs), u"Artist - Track"_qs);
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"12A-128.5-Artist - Track"_qs), u"Artist - Track"_qs);
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"[03] Title"_qs), u"[03] Title"_qs);  // no separator after it
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"03. Title"_qs), u"Title"_qs);        // a leading zero is enough
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"1. Title"_qs), u"1. Title"_qs);
    EXPECT_EQ(SmartTagging::stripTrackNumber(u"(2) 01 - A - B"_qs), u"A - B"_qs);     // applied again
}

TEST(SmartTagging, BuildingBlocks) {
    EXPECT_EQ(SmartTagging::segments(u"Artist – Title | Label"_qs), (QStringList{u"Artist"_qs, u"Title"_qs, u"Label"_qs}));
    EXPECT_EQ(SmartTagging::segments(u"A-B ~ C —  D"_qs), (QStringList{u"A-B"_qs, u"C"_qs, u"D"_qs}));
    // White space is collapsed before the empty brackets go, so their blanks stay.
    EXPECT_EQ(SmartTagging::tidy(u" -  a\t ( ) b [] – "_qs), u"a  b"_qs);
    EXPECT_EQ(SmartTagging::wordKeys(u"Beyoncé & JAY-Z"_qs), (QStringList{u"beyonce"_qs, u"jay"_qs, u"z"_qs}));
    EXPECT_TRUE(SmartTagging::matchesByWords(u"Beyoncé & JAY-Z"_qs, u"beyonce jay z"_qs));
    EXPECT_TRUE(SmartTagging::matchesByWords(u"ＡＢＣ"_qs, u"abc"_qs));  // full-width forms
    EXPECT_FALSE(SmartTagging::matchesByWords(u"a b"_qs, u"ab"_qs));

    const auto groups = SmartTagging::bracketGroups(u"Track (Extended Mix) [HD]{x}"_qs);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (SmartTagging::BracketGroup{5, 15, u"Extended Mix"_qs}));
    EXPECT_EQ(groups[1].inner, u"HD"_qs);
    EXPECT_TRUE(SmartTagging::bracketGroups(u"a ((b) c)"_qs).size() == 1);  // only the innermost pair

    EXPECT_TRUE(SmartTagging::isSingleCase(u"DJ SHADOW - midnight"_qs));
    EXPECT_FALSE(SmartTagging::isSingleCase(u"Daft Punk"_qs));
    EXPECT_FALSE(SmartTagging::isSingleCase(u"AB c d"_qs));  // fewer than four letters in long words
    EXPECT_TRUE(SmartTagging::isSingleCase(u"ÄRZTE"_qs));

    EXPECT_EQ(SmartTagging::titleCased(u"dj  mc feat. x (vip) ß-bahn 123 (extended mix)"_qs),
              u"DJ MC feat. x (VIP) SS-bahn 123 (Extended Mix)"_qs);
    EXPECT_EQ(SmartTagging::bracketMixSuffix(u"Track Extended Mix"_qs), u"Track (Extended Mix)"_qs);
    EXPECT_EQ(SmartTagging::bracketMixSuffix(u"Track (Live) Radio Edit"_qs), u"Track (Live) Radio Edit"_qs);
    EXPECT_EQ(SmartTagging::bracketMixSuffix(u" club mix"_qs), u" club mix"_qs);  // not after the first character

    EXPECT_EQ(SmartTagging::stripNoise(u"Artist_-_Song (Lyrics) (Remix) www.x.com"_qs), u"Artist - Song (Remix)"_qs);
    // Decomposed input comes out composed.
    EXPECT_EQ(SmartTagging::stripNoise(u"Beyonce\u0301"_qs), u"Beyoncé"_qs);
}

TEST(SmartTagging, RefineKeepsTheConfidence) {
    EXPECT_EQ(SmartTagging::refine({u"ARTIST FT. OTHER"_qs, u"SONG (OFFICIAL VIDEO)"_qs, 0.85}),
              (Reading{u"Artist feat. Other"_qs, u"Song"_qs, 0.85}));
    EXPECT_EQ(SmartTagging::refine({u"Artist."_qs, u"- Song Club Mix"_qs, 0.7}),
              (Reading{u"Artist"_qs, u"Song (Club Mix)"_qs, 0.7}));
}

Job importedTrack(const QString& path, std::optional<TrackTagValues> tags = std::nullopt) {
    Job job;
    job.url = path;
    job.isImport = true;
    job.importedTags = std::move(tags);
    return job;
}

TrackTagValues tagged(const QString& title, const QString& artist) {
    TrackTagValues t;
    t.title = title;
    t.artist = artist;
    return t;
}

TEST(SmartTagging, ReadingForATrack) {
    // The title tag held "Artist - Title": taken as it stands, not refined.
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/x.mp3"_qs, tagged(u"Artist Name - Track Title"_qs, u"Artist Name"_qs))),
              (Reading{u"Artist Name"_qs, u"Track Title"_qs, 0.85}));
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/x.mp3"_qs, tagged(u" Song (HD) "_qs, u" Band "_qs))),
              (Reading{u"Band"_qs, u"Song"_qs, 0.85}));

    // Only an artist tag: the file name decides, as long as it names the same artist.
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/some artist - Track.mp3"_qs, tagged({}, u"Some Artist"_qs))),
              (Reading{u"Some Artist"_qs, u"Track"_qs, 0.85}));
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/some artist - Track.mp3"_qs, tagged({}, u"Other Artist"_qs))),
              std::nullopt);
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/Track.mp3"_qs, tagged({}, u"Band"_qs))),
              (Reading{u"Band"_qs, u"Track"_qs, 0.5}));

    // A reading with an artist beats a surer one without.
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/Band - Song.mp3"_qs, tagged(u"Song"_qs, {}))),
              (Reading{u"Band"_qs, u"Song"_qs, 0.85}));

    // Given tags win over the track's; a library track reads its file, not its source.
    Job library = importedTrack(u"/old/Wrong - Name.mp3"_qs, tagged(u"Old"_qs, u"Old"_qs));
    library.isImport = false;
    library.outputPath = u"/lib/Right - Name.mp3"_qs;
    EXPECT_EQ(SmartTagging::reading(library, TrackTagValues{}), (Reading{u"Right"_qs, u"Name"_qs, 0.85}));
    EXPECT_EQ(SmartTagging::reading(importedTrack(u"/m/(Official Video).mp3"_qs)), std::nullopt);
}

TEST(SmartTagging, NeedsReview) {
    struct Case {
        const char* title;
        const char* artist;
        std::optional<QString> file;
        bool expected;
    };
    const Case cases[] = {
        {"  ", "A", std::nullopt, true},
        {"My Song", "A", u"/m/my-song.mp3"_qs, true},
        {"My Song", "A", u"/m/other.mp3"_qs, false},
        {"my_song", "A", std::nullopt, true},
        {"Artist - Title", "", std::nullopt, true},
        {"Artist - Title", "Artist", std::nullopt, false},
        {"a1. Artist - Title", "X", std::nullopt, true},
        {"04 Title", "A", std::nullopt, true},
        {"4 Title", "A", std::nullopt, false},
        {"Title www.example.org", "A", std::nullopt, true},
        {"Title (Official Video)", "A", std::nullopt, true},
        {"Title (Official Remix)", "A", std::nullopt, false},
        {"Title", "A", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmartTagging::needsReview(QString::fromUtf8(c.title), QString::fromUtf8(c.artist), c.file), c.expected)
            << c.title;
}

}  // namespace
}  // namespace marovelle
