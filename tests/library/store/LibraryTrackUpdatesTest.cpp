#include "library/store/StoreFixture.h"

namespace marovelle::test {
namespace {

using LibraryTrackUpdatesTest = StoreFixture;

TEST_F(LibraryTrackUpdatesTest, LookupsTakeTheFirstOfARepeatedIdAndIndexFollowsWrites) {
    LibraryManager& s = open();
    Job a = track(QStringLiteral("A"));
    Job twin = a;
    twin.title = QStringLiteral("Twin");
    s.setJobs({a, twin});
    EXPECT_EQ(s.job(a.id)->title, QStringLiteral("A"));
    const auto* index = &s.jobsByID();
    EXPECT_EQ(&s.jobsByID(), index);
    EXPECT_EQ(s.jobsByID().size(), 1);

    Job b = track(QStringLiteral("B"));
    s.setJobs({b, a});
    EXPECT_EQ(s.jobsByID().value(a.id), 1);
}

TEST_F(LibraryTrackUpdatesTest, UpdatesWriteOnlyRealChanges) {
    LibraryManager& s = open();
    Job a = track(QStringLiteral("A"));
    Job b = track(QStringLiteral("B"));
    s.setJobs({a, b});
    QSignalSpy counts(&s, &LibraryManager::countsChanged);
    qint64 revision = s.jobsRevision();

    s.updateJob(a.id, [](Job&) {});
    s.updateJob(QUuid::createUuid(), [](Job& j) { j.title = QStringLiteral("x"); });
    EXPECT_EQ(s.jobsRevision(), revision);
    s.updateJob(a.id, [](Job& j) { j.fileMissing = true; });
    EXPECT_EQ(s.jobsRevision(), ++revision);
    EXPECT_EQ(s.counts().missing, 1);
    EXPECT_EQ(counts.count(), 1);

    EXPECT_EQ(s.updateJobs({a.id, b.id}, [](Job& j) { j.fileMissing = true; }), 1);
    EXPECT_EQ(s.jobsRevision(), ++revision);
    s.setJobs(s.jobs());
    EXPECT_EQ(s.jobsRevision(), ++revision) << "writing the same list still raises the revision";
    EXPECT_EQ(counts.count(), 2) << "…but does not republish equal counters";
}

TEST_F(LibraryTrackUpdatesTest, PlaysAndSkips) {
    LibraryManager& s = open();
    Job a = track(QStringLiteral("A"));
    s.setJobs({a});
    const qint64 revision = s.jobsRevision();
    s.recordPlay(QUuid::createUuid());
    EXPECT_EQ(s.jobsRevision(), revision);
    s.recordPlay(a.id);
    EXPECT_EQ(s.jobsRevision(), revision + 2);
    EXPECT_EQ(s.job(a.id)->playCount, 1);
    EXPECT_TRUE(s.job(a.id)->lastPlayedAt);
    EXPECT_EQ(s.counts().lastPlayed, 1);
    s.recordSkip(a.id);
    s.recordSkip(a.id);
    EXPECT_EQ(s.job(a.id)->skipCount, 2);
}

TEST_F(LibraryTrackUpdatesTest, Ratings) {
    Job j;
    j.rating = 4;
    j.ratedAt = Date(10);
    LibraryManager::applyRating(j, 4, Date(20));
    EXPECT_EQ(j.ratedAt, Date(10));
    LibraryManager::applyRating(j, std::nullopt, Date(30));
    EXPECT_FALSE(j.rating);
    EXPECT_EQ(j.ratedAt, Date(30));

    LibraryManager& s = open();
    Job newer = track(QStringLiteral("N"));
    newer.rating = 3;
    newer.ratedAt = Date(100);
    Job older = track(QStringLiteral("O"));
    older.rating = 3;
    older.ratedAt = Date(100);
    Job same = track(QStringLiteral("S"));
    same.rating = 5;
    same.ratedAt = Date(1);
    s.setJobs({newer, older, same});
    const QHash<QString, std::pair<int, Date>> remote{{QStringLiteral("n"), {7, Date(200)}},
                                                      {QStringLiteral("o"), {5, Date(50)}},
                                                      {QStringLiteral("s"), {5, Date(300)}}};
    const QHash<QUuid, QString> keys{{newer.id, QStringLiteral("n")}, {older.id, QStringLiteral("o")},
                                     {same.id, QStringLiteral("s")}};
    EXPECT_EQ(s.applyRemoteRatings(remote, keys), 1);
    EXPECT_FALSE(s.job(newer.id)->rating) << "7 is no rating";
    EXPECT_EQ(s.job(older.id)->rating, 3);
    EXPECT_EQ(s.job(same.id)->ratedAt, Date(1));
}

TEST_F(LibraryTrackUpdatesTest, FileIdentity) {
    LibraryManager& s = open();
    Job a = track(QStringLiteral("A"));
    a.dj = DJMemory{};
    a.dj->cuePoint = 2;
    a.analysis = AudioAnalysis{};
    s.setJobs({a});

    s.storeAudioIdentity(identity('a'), a.id, QStringLiteral("/elsewhere.mp3"));
    EXPECT_FALSE(s.job(a.id)->audioIdentity) << "the file moved meanwhile";
    s.storeAudioIdentity(identity('a'), a.id, *a.outputPath);
    EXPECT_EQ(s.job(a.id)->audioIdentity, identity('a'));
    EXPECT_TRUE(s.job(a.id)->dj) << "a first identity keeps the preparation";

    DJMemory pending;
    pending.cuePoint = 9;
    s.setDJMemory(pending, a.id);
    s.storeAudioIdentity(identity('a', 201), a.id, *a.outputPath);
    EXPECT_FALSE(s.job(a.id)->dj) << "other audio, even by duration only";
    EXPECT_FALSE(s.job(a.id)->analysis);
    EXPECT_FALSE(s.pendingMemory().contains(a.id));

    QFile::remove(*a.outputPath);
    s.storeAudioIdentity(identity('b'), a.id, *a.outputPath);
    EXPECT_TRUE(s.job(a.id)->fileMissing);
    EXPECT_EQ(s.job(a.id)->audioIdentity, identity('a', 201));
}

TEST_F(LibraryTrackUpdatesTest, MergeAnalysisFillsOnlyGaps) {
    Job j;
    j.analysis = AudioAnalysis{};
    j.analysis->bpm = 124;
    j.analysis->gain = 1;
    AudioAnalysis given;
    given.bpm = 128;
    given.key = 5;
    given.gain = 3;
    given.loudness = -9;
    LibraryManager::mergeAnalysis(j, given);
    EXPECT_EQ(j.analysis->bpm, 124);
    EXPECT_EQ(j.analysis->key, 5);
    EXPECT_EQ(j.analysis->loudness, -9);
    EXPECT_EQ(j.analysis->gain, 1);
    Job empty;
    LibraryManager::mergeAnalysis(empty, given);
    EXPECT_EQ(empty.analysis, given);
}

TEST_F(LibraryTrackUpdatesTest, PlayableTracksReachTheFeed) {
    std::vector<Job> playable;
    int calls = 0;
    LibraryManager::Hooks hooks;
    hooks.playableChanged = [&](const JobList& jobs) {
        playable = jobs.toVector();
        ++calls;
    };
    LibraryManager& s = open(hooks);
    Job mp3 = track(QStringLiteral("A"));
    Job upper = track(QStringLiteral("B"), QStringLiteral("M4A"));
    Job ogg = track(QStringLiteral("C"), QStringLiteral("ogg"));
    Job missing = track(QStringLiteral("D"));
    missing.fileMissing = true;
    Job queued = Job::make(QStringLiteral("/in/e.wav"), QStringLiteral("E"));
    s.setJobs({mp3, upper, ogg, missing, queued});
    ASSERT_EQ(playable.size(), 2u);
    EXPECT_EQ(playable[1].id, upper.id);

    // Only a write that touches a playable track reaches the feed.
    calls = 0;
    s.updateJob(queued.id, [](Job& j) { j.progress = 0.5; });
    s.updateJob(ogg.id, [](Job& j) { j.rating = 2; });
    EXPECT_EQ(calls, 0);
    s.updateJob(missing.id, [](Job& j) { j.fileMissing = false; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(playable.size(), 3u);
    s.setRating(mp3.id, 5);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(playable[0].rating, 5);
}

}  // namespace
}  // namespace marovelle::test
