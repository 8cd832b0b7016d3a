#include <gtest/gtest.h>

#include "library/maintenance/LibraryArtist.h"
#include "library/maintenance/LibraryOverview.h"

namespace marovelle {
namespace {

Job byArtist(const std::optional<QString>& artist, std::optional<double> bpm = std::nullopt,
             Job::State::Case state = Job::State::done) {
    Job j = Job::make(QStringLiteral("/m/x.mp3"), QStringLiteral("x"));
    j.state = state;
    j.artist = artist;
    if (bpm) {
        j.analysis = AudioAnalysis{};
        j.analysis->bpm = bpm;
    }
    return j;
}

QStringList names(const std::vector<LibraryArtist>& groups) {
    QStringList out;
    for (const auto& g : groups)
        out.append(g.name);
    return out;
}

TEST(LibraryArtistTest, GroupsByNormalisedArtistAndSortsNaturally) {
    const std::vector<Job> jobs{byArtist(QStringLiteral("   ")),         byArtist(QStringLiteral("dj  10")),
                                byArtist(QStringLiteral("DJ 10")),       byArtist(QStringLiteral("DJ 2")),
                                byArtist(QStringLiteral("abba")),        byArtist(QStringLiteral("ＡＢＢＡ")),
                                byArtist(QStringLiteral("banana"))};
    const auto sorted = LibraryArtist::group(jobs, false);
    EXPECT_EQ(names(sorted), (QStringList{QStringLiteral("abba"), QStringLiteral("banana"), QStringLiteral("DJ 2"),
                                          QStringLiteral("dj 10"), QStringLiteral("Ohne Künstlerangabe")}));
    EXPECT_EQ(sorted.back().id, QStringLiteral("unknown:"));
    EXPECT_EQ(sorted[0].jobs.size(), 2u);  // full-width and plain letters meet
    EXPECT_EQ(sorted[3].jobs.size(), 2u);  // case and inner spacing ignored, first spelling named

    const auto ordered = LibraryArtist::group(jobs, true);
    EXPECT_EQ(ordered.front().id, QStringLiteral("unknown:"));
    EXPECT_EQ(ordered[1].name, QStringLiteral("dj 10"));
}

TEST(LibraryOverviewTest, TempoBinsWidenToSixteenAtMost) {
    struct Case {
        std::vector<double> tempos;
        int width;
        int first;
        size_t bins;
    };
    const std::vector<Case> cases{
        {{120.0, 121.9, 123.99, 124.0}, 4, 120, 2},
        {{60, 180}, 8, 56, 16},
        {{60, 200}, 16, 48, 10},
    };
    for (const Case& c : cases) {
        std::vector<Job> jobs;
        for (double t : c.tempos)
            jobs.push_back(byArtist(std::nullopt, t));
        const LibraryOverview o(jobs);
        ASSERT_EQ(o.tempo.size(), c.bins);
        EXPECT_EQ(o.tempo.front().width, c.width);
        EXPECT_EQ(o.tempo.front().start, c.first);
        EXPECT_EQ(o.analyzed, int(c.tempos.size()));
    }
    const LibraryOverview narrow({byArtist(std::nullopt, 120.0), byArtist(std::nullopt, 121.9),
                                  byArtist(std::nullopt, 123.99), byArtist(std::nullopt, 124.0)});
    EXPECT_EQ(narrow.tempo[0].count, 3);
    EXPECT_EQ(narrow.tempo[0].query(), QStringLiteral("bpm:>=120 bpm:<124"));

    const LibraryOverview none({byArtist(std::nullopt, 0), byArtist(std::nullopt, -5), byArtist(std::nullopt, 1000.5),
                                byArtist(std::nullopt, std::numeric_limits<double>::infinity()),
                                byArtist(std::nullopt, std::nan("")),
                                byArtist(std::nullopt, 120, Job::State::queued)});
    EXPECT_TRUE(none.tempo.empty());
    EXPECT_EQ(none.analyzed, 0);
}

TEST(LibraryOverviewTest, TopArtistsCountStoredTextByCountThenName) {
    std::vector<Job> jobs;
    const std::vector<std::pair<const char*, int>> counts{{"F", 1}, {"E", 2}, {"B", 3}, {"D", 2}, {"A", 3}, {"C", 2}};
    for (const auto& [name, n] : counts)
        for (int i = 0; i < n; ++i)
            jobs.push_back(byArtist(QString::fromLatin1(name)));
    jobs.push_back(byArtist(QStringLiteral("A ")));  // not trimmed: a different artist here
    const LibraryOverview o(jobs);
    ASSERT_EQ(o.artists.size(), 5u);
    QStringList order;
    for (const auto& a : o.artists)
        order.append(a.name);
    EXPECT_EQ(order, (QStringList{"A", "B", "C", "D", "E"}));
}

TEST(LibraryOverviewTest, CacheBuildsOncePerRevision) {
    LibraryOverviewCache cache;
    const std::vector<Job> jobs{byArtist(QStringLiteral("A"), 128)};
    cache.overview(1, jobs);
    cache.overview(1, jobs);
    EXPECT_EQ(cache.builds, 1);
    EXPECT_EQ(cache.overview(2, jobs).analyzed, 1);
    EXPECT_EQ(cache.builds, 2);
}

}  // namespace
}  // namespace marovelle
