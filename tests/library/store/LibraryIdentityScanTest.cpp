#include "library/store/Mp3Tracks.h"

namespace marovelle::test {
namespace {

class LibraryIdentityScanTest : public StoreFixture {
protected:
    Job mp3(const QString& name, int frames = 6) {
        return mp3Track(folder, name + QStringLiteral(".mp3"), mp3Bytes(name.toLatin1().constData(), frames));
    }
    bool scanEnds(LibraryManager& s) {
        return waitFor([&] { return !s.scanningIdentities(); });
    }
};

TEST_F(LibraryIdentityScanTest, CandidateRule) {
    const Job plain = track(QStringLiteral("Plain"));
    Job upper = track(QStringLiteral("Upper"), QStringLiteral("MP3"));
    Job m4a = track(QStringLiteral("Other"), QStringLiteral("m4a"));
    Job missing = plain;
    missing.fileMissing = true;
    Job queued = plain;
    queued.state = Job::State::queued;
    Job noPath = plain;
    noPath.outputPath.reset();
    Job identified = plain;
    identified.audioIdentity = identity('a');
    Job identifiedWithTags = identified;
    identifiedWithTags.tags = TrackTagValues{};
    Job identifiedWithImported = identified;
    identifiedWithImported.importedTags = TrackTagValues{};
    Job taggedWithoutIdentity = plain;
    taggedWithoutIdentity.tags = TrackTagValues{};

    const std::pair<const Job*, bool> cases[] = {
        {&plain, true},   {&upper, true},     {&m4a, false},      {&missing, false},
        {&queued, false}, {&noPath, false},   {&identified, true}, {&identifiedWithTags, false},
        {&identifiedWithImported, false},     {&taggedWithoutIdentity, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(LibraryManager::needsIdentityScan(*cases[i].first), cases[i].second) << "case " << i;
}

TEST_F(LibraryIdentityScanTest, FillsIdentityAndEmbeddedTagsButNeverTheTrackText) {
    LibraryManager& s = open();
    Job good = mp3(QStringLiteral("Good"));
    good.title = QStringLiteral("Own title");
    // "ID3" alone: neither an identity nor a tag; the stale identity goes, nothing else changes.
    Job broken = track(QStringLiteral("Broken"));
    broken.audioIdentity = identity('b');
    Job other = track(QStringLiteral("Other"), QStringLiteral("m4a"));
    s.setJobs({good, broken, other});

    s.scanIdentities();
    EXPECT_TRUE(s.scanningIdentities());
    ASSERT_TRUE(scanEnds(s));

    const Job g = *s.job(good.id);
    ASSERT_TRUE(g.audioIdentity);
    EXPECT_TRUE(g.audioIdentity->isValid());
    EXPECT_EQ(g.audioIdentity->frames, 7);
    ASSERT_TRUE(g.importedTags);
    EXPECT_EQ(g.importedTags->title, QStringLiteral("Good"));
    EXPECT_EQ(g.importedTags->artist, QStringLiteral("Artist"));
    EXPECT_EQ(g.title, QStringLiteral("Own title"));
    EXPECT_FALSE(g.tags);
    EXPECT_FALSE(g.artist);

    const Job b = *s.job(broken.id);
    EXPECT_FALSE(b.audioIdentity);
    EXPECT_FALSE(b.importedTags);
    EXPECT_EQ(*s.job(other.id), other);

    EXPECT_EQ(s.identityScanUnavailable(), 1);
    EXPECT_EQ(s.identityScanProgress(), 1.0);
    EXPECT_TRUE(waitForSave()) << "the results are saved";
    EXPECT_EQ(document()["jobs"].toArray()[0].toObject()["audioIdentity"].toObject()["frames"].toInt(), 7);

    // Everything found: the next run has nothing to do and writes nothing.
    const qint64 revision = s.jobsRevision();
    s.scanIdentities();
    ASSERT_TRUE(scanEnds(s));
    EXPECT_EQ(s.jobsRevision(), revision);
}

TEST_F(LibraryIdentityScanTest, StartsThatDoNothing) {
    LibraryManager& s = open();
    s.setJobs({track(QStringLiteral("Video"), QStringLiteral("mp4"))});
    const qint64 revision = s.jobsRevision();
    QSignalSpy scanning(&s, &LibraryManager::scanningIdentitiesChanged);

    // Without candidates the run ends at once.
    s.scanIdentities();
    EXPECT_FALSE(s.scanningIdentities());
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(s.identityScanProgress(), 0.0);
    EXPECT_EQ(s.identityScanUnavailable(), 0);
    EXPECT_EQ(s.jobsRevision(), revision);

    // Live mode: not even started.
    s.setLiveMode(true);
    s.scanIdentities();
    EXPECT_EQ(scanning.count(), 2);
    s.setLiveMode(false);

    // A second start during a run changes nothing.
    s.setJobs({mp3(QStringLiteral("A"))});
    s.scanIdentities();
    s.scanIdentities();
    EXPECT_EQ(scanning.count(), 3);
    ASSERT_TRUE(scanEnds(s));
    EXPECT_EQ(scanning.count(), 4);
}

TEST_F(LibraryIdentityScanTest, LiveModeEndsTheRunBeforeTheNextFile) {
    LibraryManager& s = open();
    s.setIdentityScanFlushInterval(0);
    const Job a = mp3(QStringLiteral("A")), b = mp3(QStringLiteral("B")), c = mp3(QStringLiteral("C"));
    s.setJobs({a, b, c});
    QObject::connect(&s, &LibraryManager::jobsChanged, &s, [&] { s.setLiveMode(true); });

    s.scanIdentities();
    ASSERT_TRUE(scanEnds(s));
    EXPECT_TRUE(s.job(a.id)->audioIdentity);
    EXPECT_FALSE(s.job(b.id)->audioIdentity);
    EXPECT_FALSE(s.job(c.id)->audioIdentity);
    EXPECT_DOUBLE_EQ(s.identityScanProgress(), 1.0 / 3);
}

TEST_F(LibraryIdentityScanTest, StopDropsTheFileBeingReadAndTheNextRunStartsAfresh) {
    LibraryManager& s = open();
    const Job a = mp3(QStringLiteral("A")), b = mp3(QStringLiteral("B"));
    s.setJobs({a, b});
    const qint64 revision = s.jobsRevision();

    s.scanIdentities();
    s.stopIdentityScan();
    ASSERT_TRUE(scanEnds(s));
    EXPECT_EQ(s.jobsRevision(), revision);
    EXPECT_EQ(s.identityScanProgress(), 0.0);

    s.scanIdentities();
    ASSERT_TRUE(scanEnds(s));
    EXPECT_TRUE(s.job(a.id)->audioIdentity);
    EXPECT_TRUE(s.job(b.id)->audioIdentity);
}

TEST_F(LibraryIdentityScanTest, TracksChangedDuringTheReadKeepTheirState) {
    LibraryManager& s = open();
    const Job edited = mp3(QStringLiteral("Edited")), moved = mp3(QStringLiteral("Moved")), plain = mp3(QStringLiteral("Plain"));
    const Job elsewhere = mp3(QStringLiteral("Elsewhere"), 9);
    s.setJobs({edited, moved, plain});

    s.scanIdentities();
    // Before any file's value is back on the main thread.
    const TrackTagValues mine = mp3::values({{&TrackTagValues::title, QStringLiteral("Mine")}});
    s.updateJob(edited.id, [&](Job& j) { j.tags = mine; });
    s.updateJob(moved.id, [&](Job& j) { j.outputPath = elsewhere.outputPath; });
    ASSERT_TRUE(scanEnds(s));

    EXPECT_EQ(s.job(edited.id)->tags, mine);
    EXPECT_FALSE(s.job(edited.id)->audioIdentity);
    EXPECT_FALSE(s.job(edited.id)->importedTags);
    EXPECT_FALSE(s.job(moved.id)->audioIdentity) << "the identity of the old file is not the new file's";
    EXPECT_TRUE(s.job(plain.id)->audioIdentity);
}

TEST_F(LibraryIdentityScanTest, ResultsReachTheLibraryInBatchesOfFifty) {
    LibraryManager& s = open();
    s.setIdentityScanFlushInterval(3600 * 1000);
    const QByteArray bytes = mp3Bytes("Same");
    std::vector<Job> jobs;
    for (int i = 0; i < 120; ++i)
        jobs.push_back(mp3Track(folder, QStringLiteral("%1.mp3").arg(i), bytes));
    s.setJobs(jobs);
    const qint64 revision = s.jobsRevision();
    std::vector<int> identified;
    QObject::connect(&s, &LibraryManager::jobsChanged, &s, [&] {
        identified.push_back(int(std::count_if(s.jobs().begin(), s.jobs().end(),
                                               [](const Job& j) { return j.audioIdentity.has_value(); })));
    });
    std::vector<double> progress;
    QObject::connect(&s, &LibraryManager::identityScanProgressChanged, &s,
                     [&] { progress.push_back(s.identityScanProgress()); });

    s.scanIdentities();
    ASSERT_TRUE(scanEnds(s));
    EXPECT_EQ(identified, (std::vector<int>{50, 100, 120}));
    EXPECT_EQ(s.jobsRevision(), revision + 3);
    EXPECT_EQ(progress, (std::vector<double>{50.0 / 120, 100.0 / 120, 1.0}));
}

}  // namespace
}  // namespace marovelle::test
