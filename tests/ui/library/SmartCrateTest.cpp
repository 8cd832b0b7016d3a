#include <gtest/gtest.h>

#include "ui/library/LibraryFilter.h"
#include "ui/library/SmartCrate.h"

using namespace marovelle;

namespace {

const Date kNow(800'000'000);

struct T {
    QString title;
    Job::State::Case state = Job::State::done;
    bool output = true;
    bool missing = false;
    std::optional<int> plays = std::nullopt;
    std::optional<int> rating = std::nullopt;
    std::optional<double> daysAgo = std::nullopt;  // last played
    std::optional<double> bpm = std::nullopt;
    std::optional<qint64> key = std::nullopt;
    double added = 0;
};

Job make(const T& t) {
    Job j;
    j.title = t.title;
    j.state = t.state;
    if (t.output)
        j.outputPath = QStringLiteral("/music/%1.mp3").arg(t.title);
    j.fileMissing = t.missing;
    j.playCount = t.plays;
    j.rating = t.rating;
    if (t.daysAgo)
        j.lastPlayedAt = Date(kNow.secondsSinceReferenceDate - *t.daysAgo * 86400);
    if (t.bpm || t.key) {
        j.analysis = AudioAnalysis{};
        j.analysis->bpm = t.bpm;
        j.analysis->key = t.key;
    }
    j.addedAt = Date(t.added);
    return j;
}

QStringList titles(const std::vector<Job>& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out << j.title;
    return out;
}

std::vector<Job> fixture() {
    return {
        make({.title = "importing", .state = Job::State::converting, .output = true, .missing = true, .plays = 3, .bpm = 120}),
        make({.title = "noOutput", .output = false, .missing = true, .plays = 2, .rating = 6}),
        make({.title = "fresh", .plays = 0, .bpm = 118, .added = 300}),
        make({.title = "onceUnrated", .plays = 1, .daysAgo = 1, .bpm = 128, .added = 100}),
        make({.title = "rated5recent", .plays = 4, .rating = 5, .daysAgo = 59, .bpm = 0, .added = 200}),
        make({.title = "rated5old", .plays = 4, .rating = 5, .daysAgo = 60, .bpm = 117.9}),
        make({.title = "rated6never", .rating = 6}),
        make({.title = "rated5year", .missing = true, .plays = 9, .rating = 5, .daysAgo = 365}),
        make({.title = "negativePlays", .plays = -1, .rating = 9}),
    };
}

}  // namespace

TEST(SmartCrate, SelectionAndOrderPerCrate) {
    const auto lib = fixture();
    struct Case {
        SmartCrate::Value crate;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {SmartCrate::recent, {"fresh", "rated5recent", "onceUnrated", "rated5old", "rated6never", "rated5year", "negativePlays"}},
        {SmartCrate::lastPlayed, {"onceUnrated", "rated5recent", "rated5old", "rated5year"}},
        {SmartCrate::mostPlayed, {"rated5year", "rated5recent", "rated5old", "onceUnrated"}},
        {SmartCrate::neverPlayed, {"fresh", "rated6never"}},
        {SmartCrate::topRated, {"negativePlays", "rated6never", "rated5year", "rated5recent", "rated5old"}},
        {SmartCrate::unrated, {"onceUnrated"}},
        {SmartCrate::forgotten, {"rated6never", "rated5year", "rated5old"}},
        {SmartCrate::warmup, {"rated5old"}},
        {SmartCrate::house, {"fresh"}},
        {SmartCrate::peak, {"onceUnrated"}},
        {SmartCrate::harmonic, {}},
        {SmartCrate::missing, {"noOutput", "rated5year"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(SmartCrate::tracks(lib, std::nullopt, c.crate, kNow)), c.expected)
            << SmartCrate::rawValue(c.crate).toStdString();
}

TEST(SmartCrate, CountsInOnePassMatchTheSelectionExceptAtInvalidValues) {
    const auto lib = fixture();
    const auto counts = SmartCrate::counts(lib, std::nullopt, kNow);
    for (SmartCrate::Value crate : SmartCrate::allCases) {
        int expected = int(SmartCrate::tracks(lib, std::nullopt, crate, kNow).size());
        // The count reads a play count below 0 as never played and a rating outside 1-6 as none.
        if (crate == SmartCrate::neverPlayed)
            expected += 1;
        if (crate == SmartCrate::topRated)
            expected -= 1;
        const auto it = counts.find(crate);
        EXPECT_EQ(it == counts.end() ? 0 : it->second, expected) << SmartCrate::rawValue(crate).toStdString();
        if (expected == 0) {
            EXPECT_EQ(it, counts.end()) << "a crate without tracks has no entry";
        }
    }
}

TEST(SmartCrate, HarmonicFollowsTempoAndCamelotDistance) {
    // A minor (8A) at 128 BPM is playing.
    Player::Track current{QUuid::createUuid(), QStringLiteral("now"), AudioAnalysis{}};
    current.analysis->bpm = 128;
    current.analysis->key = 21;
    Job self = make({.title = "self", .bpm = 128, .key = 21});
    self.id = current.id;
    const std::vector<Job> lib{
        self,
        make({.title = "half8A", .bpm = 64, .key = 21}),
        make({.title = "fast8A", .bpm = 136, .key = 21}),      // 6.25 % off
        make({.title = "9A", .bpm = 130, .key = 16}),          // E minor
        make({.title = "8B", .bpm = 126, .key = 0}),           // C major
        make({.title = "9B", .bpm = 128, .key = 7}),           // G major: distance 2
        make({.title = "10A", .bpm = 128, .key = 23}),         // B minor
        make({.title = "noKey", .bpm = 128}),
        make({.title = "double8A", .bpm = 250, .key = 21}),
    };
    EXPECT_EQ(titles(SmartCrate::tracks(lib, current, SmartCrate::harmonic, kNow)),
              (QStringList{"half8A", "9A", "8B", "double8A"}));
    EXPECT_EQ(SmartCrate::counts(lib, current, kNow).at(SmartCrate::harmonic), 4);

    // Without a reference key, tempo alone decides.
    current.analysis->key.reset();
    EXPECT_EQ(titles(SmartCrate::tracks(lib, current, SmartCrate::harmonic, kNow)),
              (QStringList{"half8A", "9A", "8B", "9B", "10A", "noKey", "double8A"}));

    // No tempo to go by: empty, and no count.
    current.analysis->bpm.reset();
    EXPECT_TRUE(SmartCrate::tracks(lib, current, SmartCrate::harmonic, kNow).empty());
    EXPECT_FALSE(SmartCrate::counts(lib, current, kNow).contains(SmartCrate::harmonic));
}

TEST(SmartCrate, RawValuesTitlesAndSymbols) {
    for (SmartCrate::Value crate : SmartCrate::allCases) {
        EXPECT_EQ(SmartCrate::fromRawValue(SmartCrate::rawValue(crate)), crate);
        EXPECT_FALSE(SmartCrate::title(crate).isEmpty());
    }
    EXPECT_EQ(SmartCrate::fromRawValue(QStringLiteral("Recent")), std::nullopt);
    EXPECT_EQ(SmartCrate::title(SmartCrate::house), u"House · 118–128 BPM");
    EXPECT_EQ(SmartCrate::title(SmartCrate::warmup), u"Warm-up · unter 118 BPM");
    EXPECT_EQ(SmartCrate::symbol(SmartCrate::harmonic), u"wand.and.stars");
}

TEST(LibraryFilter, EqualityAndHashFollowCaseAndPayload) {
    EXPECT_EQ(LibraryFilter::ofCrate(SmartCrate::recent), LibraryFilter::ofCrate(SmartCrate::recent));
    EXPECT_NE(LibraryFilter::ofCrate(SmartCrate::recent), LibraryFilter::ofCrate(SmartCrate::peak));
    EXPECT_NE(LibraryFilter::ofArtist(QStringLiteral("A")), LibraryFilter::ofPlaylist(QStringLiteral("A")));
    const QUuid id = QUuid::createUuid();
    EXPECT_NE(LibraryFilter::ofUserPlaylist(id), LibraryFilter::ofSmartPlaylist(id));
    EXPECT_EQ(LibraryFilter(), LibraryFilter(LibraryFilter::all));
    EXPECT_EQ(qHash(LibraryFilter::ofCrate(SmartCrate::house)), qHash(LibraryFilter::ofCrate(SmartCrate::house)));
    QSet<LibraryFilter> cache{LibraryFilter::ofArtist(QStringLiteral("A")), LibraryFilter::ofPlaylist(QStringLiteral("A"))};
    EXPECT_EQ(cache.size(), 2);
}
