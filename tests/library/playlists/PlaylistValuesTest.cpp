#include <gtest/gtest.h>

#include <cmath>

#include "library/model/Coding.h"
#include "library/playlists/PlaylistDrag.h"
#include "library/playlists/PlaylistGallerySort.h"
#include "library/playlists/TrackDrag.h"
#include "library/playlists/TrackSignals.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const QUuid A = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
const QUuid B = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000B"));

TEST(PlaylistValuesTest, DragPayloadsTravelAsJson) {
    const PlaylistDrag drag{A, true};
    EXPECT_EQ(drag.encoded(), R"({"folder":true,"id":"00000000-0000-0000-0000-00000000000A"})");
    EXPECT_EQ(PlaylistDrag::decoded(drag.encoded()), drag);
    EXPECT_FALSE(PlaylistDrag::decoded(R"({"id":"00000000-0000-0000-0000-00000000000A"})"));
    EXPECT_FALSE(PlaylistDrag::decoded("nonsense"));

    const TrackDrag single{A, std::nullopt};
    EXPECT_EQ(single.encoded(), R"({"id":"00000000-0000-0000-0000-00000000000A"})");
    EXPECT_EQ(TrackDrag::decoded(R"({"id":"00000000-0000-0000-0000-00000000000A","selection":null})"), single);
    EXPECT_FALSE(TrackDrag::decoded(R"({"selection":[]})"));
}

TEST(PlaylistValuesTest, TrackIDsOfDrops) {
    using Ids = std::vector<QUuid>;
    EXPECT_EQ(TrackDrag::payloadTrackIDs({A, std::nullopt}), Ids{A});
    EXPECT_EQ(TrackDrag::payloadTrackIDs({A, Ids{B}}), Ids{A});  // the row was not selected
    EXPECT_EQ(TrackDrag::payloadTrackIDs({A, Ids{B, A, B}}), (Ids{B, A}));
    EXPECT_EQ(TrackDrag::trackIDs({{A, std::nullopt}, {B, Ids{B, A}}}), (Ids{A, B}));
}

TEST(PlaylistValuesTest, GalleryOrdersAreTotal) {
    UserPlaylist older = UserPlaylist::make(QStringLiteral("Track 10"), {A});
    older.created = Date(100);
    older.id = B;
    UserPlaylist newer = UserPlaylist::make(QStringLiteral("track 2"), {A});
    newer.created = Date(200);
    newer.id = A;
    using S = PlaylistGallerySort;
    EXPECT_TRUE(S::areInIncreasingOrder(newer, older, S::recent));
    EXPECT_TRUE(S::areInIncreasingOrder(newer, older, S::name));  // numbers by value, case ignored
    // Never modified counts as modified when created.
    older.modified = Date(300);
    EXPECT_TRUE(S::areInIncreasingOrder(older, newer, S::modified));
    // Equal counts and dates: the id text decides.
    older.created = newer.created;
    EXPECT_TRUE(S::areInIncreasingOrder(newer, older, S::count));
    EXPECT_FALSE(S::areInIncreasingOrder(older, newer, S::count));
    older.trackIDs.push_back(B);
    EXPECT_TRUE(S::areInIncreasingOrder(older, newer, S::count));

    EXPECT_EQ(S::fromStored(QStringLiteral("count")), S::count);
    EXPECT_EQ(S::fromStored(QStringLiteral("bogus")), S::recent);
    EXPECT_EQ(S::title(S::modified), u"Zuletzt geändert");
}

TEST(PlaylistValuesTest, TrackSignalScores) {
    Job job = Job::make(QStringLiteral("/a.mp3"), QStringLiteral("a"));
    job.rating = 7;
    job.playCount = 7;
    auto s = TrackSignals::fromJob(job, Date(0));
    EXPECT_FALSE(s.rating);
    EXPECT_DOUBLE_EQ(s.score(), 0.42);

    job.rating = 6;
    job.playCount.reset();
    job.skipCount = 2;
    EXPECT_NEAR(TrackSignals::fromJob(job, Date(0)).score(), 0.69, 1e-12);

    job.rating = 0;
    job.skipCount = -2;
    s = TrackSignals::fromJob(job, Date(0));
    EXPECT_EQ(s.plays, 0);
    EXPECT_EQ(s.skips, 0);
    EXPECT_EQ(s.score(), 0);

    for (const auto& [level, expected] : {std::pair{1, -0.75}, std::pair{6, 0.75}}) {
        job.rating = level;
        EXPECT_DOUBLE_EQ(TrackSignals::fromJob(job, Date(0)).score(), expected);
    }
    job.rating.reset();
    job.skipCount = 1'000'000;
    EXPECT_GT(TrackSignals::fromJob(job, Date(0)).score(), -0.6);
    EXPECT_EQ(TrackSignals::ratingLabel(5), u"Floorfiller");
    EXPECT_EQ(TrackSignals::ratingDescription(1), u"Kommt nicht mehr in ein Set");
}

}  // namespace
}  // namespace marovelle
