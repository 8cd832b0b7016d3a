#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <limits>

#include "library/playlists/TrackQuery.h"

namespace marovelle {
namespace {

using T = TrackQuery::Term;
using F = TrackQuery::Field;
using N = TrackQuery::Number;
using C = TrackQuery::Comparison;

const Date now = Date(800'000'000);

Date daysAgo(double days) { return Date(now.secondsSinceReferenceDate - days * 86400); }

struct TrackSpec {
    QString title;
    std::optional<QString> artist;
    std::optional<double> bpm;
    std::optional<qint64> key;
    std::optional<int> rating;
    std::optional<int> plays;
    std::optional<double> duration;
    std::optional<double> addedDaysAgo;
    std::optional<double> loudness;
};

Job track(const TrackSpec& s) {
    Job j;
    j.title = s.title;
    j.artist = s.artist;
    if (s.bpm || s.key || s.loudness) {
        AudioAnalysis a;
        a.bpm = s.bpm;
        a.key = s.key;
        a.loudness = s.loudness;
        j.analysis = a;
    }
    j.rating = s.rating;
    j.playCount = s.plays;
    j.duration = s.duration;
    if (s.addedDaysAgo)
        j.addedAt = daysAgo(*s.addedDaysAgo);
    j.outputPath = QStringLiteral("/music/") + s.title + QStringLiteral(".mp3");
    return j;
}

// Eight tracks, each known by a letter. Keys: 21 = 8A, 14 = 7A, 16 = 9A, 0 = 8B, 15 = 2A, 11 = 1B.
std::vector<std::pair<char, Job>> fixture() {
    Job a = track({"Deep House Groove", "Abc", 63, 21, {}, {}, 240, 1, -9});
    TrackTagValues aTags;
    aTags.year = QStringLiteral("2019");
    aTags.genre = QStringLiteral("Deep House");
    aTags.comment = QStringLiteral("warm up");
    aTags.albumArtist = QStringLiteral("Various");
    a.importedTags = aTags;

    Job b = track({"Live Set", QStringLiteral("ÄBC"), 126, 14, 3, 4, 299, 10, -10.5});
    TrackTagValues bTags;
    bTags.year = QStringLiteral("2019-05-01");
    bTags.genre = QStringLiteral("Techno");
    b.importedTags = bTags;

    Job c = track({QStringLiteral("Ｔｅｃｈｎｏ Anthem"), "Abcd", 133, 16, 5, 12, 300, 400, -6});

    Job d = track({QStringLiteral("Café del Mar"), {}, 252, 0, {}, {}, 210, 20, {}});
    d.channel = QStringLiteral("Chill Channel");
    d.playlistTitle = QStringLiteral("Summer Mix");

    Job e = track({"  ", {}, {}, {}, {}, {}, {}, {}, {}});
    TrackTagValues eTags;  // edited: the user cleared the artist
    eTags.albumArtist = QStringLiteral(" \t");
    e.tags = eTags;

    Job f = track({"Track 2", "Zed", 128.49, 15, {}, {}, 90, 7, {}});
    Job g = track({"Track 10", "Zed", 127.5, 30, {}, {}, 149, {}, {}});
    Job h = track({"Eins Zwei", "Live Band", 128.5, 11, {}, {}, {}, {}, {}});
    return {{'A', a}, {'B', b}, {'C', c}, {'D', d}, {'E', e}, {'F', f}, {'G', g}, {'H', h}};
}

std::string matching(const QString& text) {
    const TrackQuery q = TrackQuery::parse(text);
    std::string out;
    for (const auto& [letter, job] : fixture()) {
        if (q.matches(job, now))
            out += letter;
    }
    return out;
}

TEST(TrackQueryTest, QueriesOverTheFixtureLibrary) {
    const std::pair<const char*, const char*> cases[] = {
        // words, negation, alternatives
        {"", "ABCDEFGH"},
        {" \t ", "ABCDEFGH"},
        {"house", "A"},
        {"house -live", "A"},
        {"live", "BH"},
        {"-live", "ACDEFG"},
        {"--live", "BH"},
        {"house | live", "ABH"},
        {"| house", "A"},
        {"house |", "A"},
        // folding: diacritics, case, full-width forms
        {"cafe", "D"},
        {"CAFÉ", "D"},
        {"techno", "C"},
        {"abc", "ABC"},
        // text fields
        {"artist:=Abc", "AB"},
        {"artist:abc", "ABC"},
        {"artist:chill", "D"},
        {"artist:various", "A"},
        {"title:\"\"", "E"},
        {"artist:\"\"", "E"},
        {"genre:house", "A"},
        {"kommentar:WARM", "A"},
        {"crate:summer", "D"},
        {"title:\"live set\"", "B"},
        {"\"title:live set\"", ""},
        {"~house", ""},
        {"foo:bar", ""},
        {"title:", "ABCDEFGH"},
        // numbers
        {"bpm:128", "FG"},
        {"bpm:130-120", "BFGH"},
        {"tempo:128,5", "FH"},
        {"~bpm:126", "ABCDFGH"},
        {"~bpm:135", "CFGH"},
        {"~bpm:0", ""},
        {"rating:0", "ADEFGH"},
        {"plays:0", "ADEFGH"},
        {"bewertung:>=3", "BC"},
        {"duration:4", "AB"},
        {"dauer:3:30", "AD"},
        {"duration:90s", "FG"},
        {"duration:>4:59", "C"},
        {"added:7", "AF"},
        {"added:<7d", "A"},
        {"dabei:>1y", "C"},
        {"added:2w-1m", "D"},
        {"lufs:-9", "A"},
        {"lautheit:<-9", "B"},
        {"lufs:-10--6", "ABCDEFGH"},
        {"year:2019", "A"},
        {"-bpm:>120", "AE"},
        // keys
        {"key:8A", "A"},
        {"key:Am", "A"},
        {"key:a-moll", "A"},
        {"tonart:\"a moll\"", "A"},
        {"key:C", "D"},
        {"camelot:1b", "H"},
        {"key:H", "H"},
        {"key:B", "H"},
        {"~key:8A", "ABCD"},
        {"key:m", "ABCDEFGH"},
        {"key:x", "ABCDEFGH"},
        // compound
        {"bpm:120-130 ~key:7A", "B"},
        {"bpm:>125 -key:2A | key:8B", "BCDGH"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(matching(QString::fromUtf8(text)), expected) << text;
}

TEST(TrackQueryTest, ParsedForms) {
    using Alternatives = std::vector<std::vector<T>>;
    const std::pair<const char*, Alternatives> cases[] = {
        {"a | b", {{T::text(F::any, "a")}, {T::text(F::any, "b")}}},
        {"a | | b", {{T::text(F::any, "a")}, {T::text(F::any, "b")}}},
        {"a|b", {{T::text(F::any, "a|b")}}},
        {"a\tb\nc", {{T::text(F::any, "a"), T::text(F::any, "b"), T::text(F::any, "c")}}},
        {"--x", {{T::negated(T::negated(T::text(F::any, "x")))}}},
        {"- -- \"\" \"\"\"", {}},
        {":x foo:", {{T::text(F::any, ":x"), T::text(F::any, "foo:")}}},
        {"~house", {{T::text(F::any, "~house")}}},
        {"title:\"two words\"", {{T::text(F::title, "two words")}}},
        {"\"title:two words\"", {{T::text(F::any, "title:two words")}}},
        {"TITEL:„zwei Wörter“", {{T::text(F::title, QStringLiteral("zwei Wörter"))}}},
        {"KÜNSTLER:x", {{T::text(F::artist, "x")}}},
        {"title:\"a b", {{T::text(F::title, "a b")}}},
        {"artist:=\"Abc\"", {{T::exact(F::artist, "Abc")}}},
        {"genre:\"\"", {{T::empty(F::genre)}}},
        {"bpm:130-120", {{T::number(N::bpm, C::range(120, 130))}}},
        {"bpm:128", {{T::number(N::bpm, C::range(127.5, 128.49))}}},
        {"~bpm:126", {{T::mixableBPM(126)}}},
        {"~bpm:0", {{T::number(N::bpm, C::range(-0.5, 0.49))}}},
        {"~rating:3", {{T::number(N::rating, C::range(3, 3))}}},
        {"duration:>6m", {{T::number(N::duration, C::greater(360, false))}}},
        {"length:<=2min", {{T::number(N::duration, C::less(120, true))}}},
        {"duration:1:02:03", {{T::number(N::duration, C::range(3723, 3782))}}},
        {"duration:3: lufs:-10--6 bpm:fast", {}},
        {"added:7", {{T::number(N::added, C::less(7, true))}}},
        {"added:<7d", {{T::number(N::added, C::less(7, false))}}},
        {"added:>1y", {{T::number(N::added, C::greater(365, false))}}},
        {"added:2w-1m", {{T::number(N::added, C::range(14, 30))}}},
        {"lufs:<-9", {{T::number(N::loudness, C::less(-9, false))}}},
        {"~key:8A", {{T::harmonicKey(21)}}},
        {"plays:00000000000000000000000000000000000000000000000000000000000000000007.5", {{T::number(N::plays, C::range(7.5, 7.5))}}},
        {"plays:<1e999", {{T::number(N::plays, C::less(std::numeric_limits<double>::infinity(), false))}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_TRUE(TrackQuery::parse(QString::fromUtf8(text)).alternatives == expected) << text;
    EXPECT_TRUE(TrackQuery::parse(QStringLiteral("bpm:130-120")) == TrackQuery::parse(QStringLiteral("bpm:120-130")));
    EXPECT_TRUE(TrackQuery::parse(QStringLiteral("  ")).isEmpty());
}

TEST(TrackQueryTest, KeyNames) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8A", 21},  {"Am", 21},   {"a-moll", 21}, {" a moll ", 21}, {"A minor", 21}, {"C", 0},      {"c-dur", 0},
        {"Cmaj", 0}, {"Fis", 6},   {"H", 11},      {"B", 11},        {"Bb", 10},      {"es", 3},     {"as", 8},
        {"des", 1},  {"F♯m", 18},  {"E♭ major", 3}, {"12B", 4},       {"1a", 20},      {"m", {}},     {"moll", {}},
        {"x", {}},   {"dur", {}},  {"", {}},        {"cx", {}},       {"13a", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TrackQuery::parseKey(QString::fromUtf8(text)), expected) << text;
}

TEST(TrackQueryTest, CamelotWheel) {
    EXPECT_EQ(TrackQuery::camelotCode(0), QStringLiteral("8B"));
    EXPECT_EQ(TrackQuery::camelotCode(21), QStringLiteral("8A"));
    EXPECT_EQ(TrackQuery::camelotDistance(21, 15), 6);
    EXPECT_EQ(TrackQuery::camelotDistance(21, 0), 1);
    EXPECT_EQ(TrackQuery::camelotDistance(21, 14), 1);
    EXPECT_EQ(TrackQuery::camelotDistance(0, 14), 2);
    // Every code reads back as its own key.
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(TrackQuery::parseKey(TrackQuery::camelotCode(k)), k) << k;
}

TEST(TrackQueryTest, FieldValuesFollowTheEffectiveTags) {
    Job j = track({"T", "Channel Artist", {}, {}, {}, {}, {}, {}, {}});
    TrackTagValues imported;
    imported.albumArtist = QStringLiteral("Imported AA");
    j.importedTags = imported;
    EXPECT_EQ(TrackQuery::fieldValues(F::artist, j), (QStringList{"Channel Artist", "Imported AA"}));
    TrackTagValues edited;
    edited.artist = QStringLiteral("Edited");
    j.tags = edited;
    // Edited tags win, empty album artist included.
    EXPECT_EQ(TrackQuery::fieldValues(F::artist, j), (QStringList{"Edited", ""}));
    EXPECT_EQ(TrackQuery::numberValue(N::year, j, now), std::nullopt);
    EXPECT_EQ(TrackQuery::numberValue(N::added, track({"x", {}, {}, {}, {}, {}, {}, -3, {}}), now), 0.0);
}

TEST(TrackQueryTest, CacheKeepsTheLastText) {
    using Cache = TrackQuery::QueryCache;
    EXPECT_TRUE(Cache::query(QStringLiteral("bpm:128")) == TrackQuery::parse(QStringLiteral("bpm:128")));
    EXPECT_TRUE(Cache::query(QStringLiteral("bpm:128")) == TrackQuery::parse(QStringLiteral("bpm:128")));
    EXPECT_TRUE(Cache::query(QString()).isEmpty());
}

}  // namespace
}  // namespace marovelle
