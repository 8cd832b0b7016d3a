#include "library/store/StoreFixture.h"

namespace marovelle::test {
namespace {

Job jobIn(Job::State state, double progress = 0) {
    Job j = Job::make(QStringLiteral("/x.mp3"), QStringLiteral("X"));
    j.state = state;
    j.progress = progress;
    return j;
}

Job doneTrack(const QString& path, bool analysed, bool grid) {
    Job j = jobIn(Job::State::done);
    j.outputPath = path;
    if (analysed) {
        j.analysis = AudioAnalysis{};
        j.analysis->bpm = 120;
        j.analysis->key = 3;
    }
    if (grid) {
        j.dj = DJMemory{};
        j.dj->gridOffset = 0.1;
    }
    return j;
}

TEST(LibraryCounts, EmptyLibraryCountsNothing) {
    const auto [c, loaded] = LibraryManager::computeCounts({});
    EXPECT_EQ(c, LibraryManager::Counts{});
    EXPECT_TRUE(loaded.empty());
}

TEST(LibraryCounts, StatesProgressAndPlaytime) {
    Job d1 = doneTrack(QStringLiteral("/a.mp3"), true, true);
    d1.duration = 100;
    Job d2 = doneTrack(QStringLiteral("/b.mp3"), true, true);
    d2.duration = -5;
    auto [only, _] = LibraryManager::computeCounts({d1, d2});
    EXPECT_EQ(only.progress, 1);
    EXPECT_EQ(only.playtime, 100);

    const std::vector<Job> jobs{d1, d2, jobIn(Job::State::queued), jobIn(Job::State::downloading, 0.5),
                                jobIn(Job::State::converting, 0.5), jobIn(Job::State::resolving),
                                jobIn(Job::State::failedWith(QStringLiteral("x"))), jobIn(Job::State::cancelled),
                                jobIn(Job::State::downloading, -1)};
    const auto [c, loaded] = LibraryManager::computeCounts(jobs);
    EXPECT_EQ(c.total, 9);
    EXPECT_EQ(c.done, 2);
    EXPECT_EQ(c.queued, 1);
    EXPECT_EQ(c.active, 4);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.cancelled, 1);
    EXPECT_EQ(c.clearable, 2);
    EXPECT_DOUBLE_EQ(c.runningProgress, 0.4 + 0.9);
    EXPECT_DOUBLE_EQ(c.progress, (2 + 0.4 + 0.9 + 2) / 9.0);
}

TEST(LibraryCounts, DoneRules) {
    Job missing = doneTrack(QStringLiteral("/gone.mp3"), false, false);
    missing.fileMissing = true;
    missing.lastPlayedAt = Date(1);
    missing.duration = 60;
    Job noGrid = doneTrack(QStringLiteral("/a.mp3"), true, false);
    Job played = doneTrack(QStringLiteral("/LOUD.MP3"), true, true);
    played.lastPlayedAt = Date(1);
    Job ogg = doneTrack(QStringLiteral("/a.ogg"), true, true);
    ogg.lastPlayedAt = Date(1);
    Job bare = doneTrack(QStringLiteral("/b.mp3"), false, false);

    const auto [c, _] = LibraryManager::computeCounts({missing, noGrid, played, ogg, bare});
    EXPECT_EQ(c.missing, 1);
    EXPECT_EQ(c.playtime, 60);
    EXPECT_EQ(c.lastPlayed, 1) << "capital extension counts, ogg and missing files don't";
    EXPECT_EQ(c.needsAnalysis, 2);
    EXPECT_EQ(c.missingGrid, 2);
    EXPECT_EQ(c.missingBPM, 1);
    EXPECT_EQ(c.missingKey, 1);
}

TEST(LibraryCounts, LoadedPlaylistsInOrderOfFirstAppearance) {
    Job a = jobIn(Job::State::done);
    a.playlistID = QStringLiteral("pl1");
    a.playlistTitle = QStringLiteral("Erster");
    Job b = jobIn(Job::State::queued);
    b.playlistID = QStringLiteral("pl1");
    b.playlistTitle = QStringLiteral("Zweiter");
    Job c = jobIn(Job::State::done);
    c.playlistID = QStringLiteral("pl2");
    const auto [_, loaded] = LibraryManager::computeCounts({a, c, b});
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], (LibraryManager::LoadedPlaylist{QStringLiteral("pl1"), QStringLiteral("Erster"), 2, true}));
    EXPECT_EQ(loaded[1], (LibraryManager::LoadedPlaylist{QStringLiteral("pl2"), QStringLiteral("Playlist"), 1, false}));
}

// The grid counters read the memory the analysis pass reads: the active account's.
using AccountMemoryTest = StoreFixture;

TEST_F(AccountMemoryTest, GridCountersFollowTheActiveAccount) {
    std::optional<QUuid> user;
    LibraryManager::Hooks hooks;
    hooks.signedInUser = [&] { return user; };
    LibraryManager& s = open(hooks);
    Job own = track(QStringLiteral("Own"));  // grid in the track itself only
    own.analysis = AudioAnalysis{};
    own.analysis->bpm = 120;
    own.analysis->key = 1;
    own.dj = DJMemory{};
    own.dj->gridOffset = 0.2;
    Job other = own;
    other.id = QUuid::createUuid();
    other.dj.reset();
    s.setJobs({own, other});
    EXPECT_EQ(s.counts().missingGrid, 1);
    // The tracks' own preparation went to an earlier account already, so this one starts empty.
    s.claimLegacyPreparation(QStringLiteral("earlier-account"));

    user = QUuid::fromString(QStringLiteral("{6A1F0000-0000-4000-8000-00000000ABCD}"));
    EXPECT_EQ(s.activeAccountKey(), QStringLiteral("6a1f0000-0000-4000-8000-00000000abcd"));
    DJMemory grid;
    grid.gridOffset = 0.3;
    s.setDJMemory(grid, other.id);
    EXPECT_EQ(s.counts().missingGrid, 1) << "the track's own grid does not count for the account";
    EXPECT_EQ(s.counts().needsAnalysis, 1);
    EXPECT_FALSE(s.job(other.id)->dj) << "an account write leaves the track alone";
    EXPECT_EQ(s.djMemory(other.id), grid);
    EXPECT_FALSE(s.djMemory(own.id)) << "a signed-in read ignores the track's own memory";

    // A local pending edit counts at once for the local account.
    user.reset();
    s.setDJMemory(grid, other.id);
    EXPECT_EQ(s.counts().missingGrid, 0);
}

TEST_F(AccountMemoryTest, LocalEditsArePendingAndFlushedOnce) {
    LibraryManager& s = open();
    Job j = track(QStringLiteral("T"));
    j.dj = DJMemory{};
    j.dj->cuePoint = 1;
    s.setJobs({j});
    DJMemory hot;
    hot.hotCues[0] = 4;
    s.setDJMemory(hot, j.id);
    EXPECT_EQ(s.djMemory(j.id), hot);
    EXPECT_EQ(s.job(j.id)->dj, j.dj);

    DJMemory tempoOnly;
    tempoOnly.bpm = 124;
    s.setDJMemory(tempoOnly, j.id);
    EXPECT_EQ(s.djMemory(j.id), tempoOnly) << "an empty memory with a tempo is kept";
    s.setDJMemory(DJMemory{}, j.id);
    EXPECT_FALSE(s.djMemory(j.id)) << "an empty memory removes it";

    const qint64 revision = s.jobsRevision();
    QSignalSpy jobs(&s, &LibraryManager::jobsChanged);
    clock.advance(2500);
    EXPECT_EQ(jobs.count(), 1);
    EXPECT_EQ(s.jobsRevision(), revision + 1);
    EXPECT_FALSE(s.job(j.id)->dj);
    EXPECT_TRUE(s.pendingMemory().isEmpty());
}

TEST_F(AccountMemoryTest, AccountNamedInTheWriteWins) {
    std::optional<QUuid> user = QUuid::createUuid();
    LibraryManager::Hooks hooks;
    hooks.signedInUser = [&] { return user; };
    LibraryManager& s = open(hooks);
    Job j = track(QStringLiteral("T"));
    s.setJobs({j});
    DJMemory m;
    m.cuePoint = 7;
    s.setDJMemory(m, j.id, QStringLiteral("local"));
    EXPECT_TRUE(s.pendingMemory().contains(j.id));
    user.reset();
    s.setDJMemory(m, j.id, QStringLiteral("andere"));
    EXPECT_EQ(s.accountMemory(j.id, QStringLiteral("andere")), m);
    const PersonalPreparation& record =
        s.preparationAccounts().at(QStringLiteral("andere")).at(LibraryManager::preparationKey(j));
    EXPECT_TRUE(record.dirty);
    EXPECT_FALSE(record.revision.isNull());
}

TEST_F(AccountMemoryTest, ANewIdentityRefilesTheAccountsPreparation) {
    LibraryManager& s = open();
    Job j = track(QStringLiteral("T"));
    s.setJobs({j});
    DJMemory m;
    m.cuePoint = 3;
    s.storeAccountMemory(m, j.id, QStringLiteral("acc"));
    EXPECT_TRUE(s.preparationAccounts().at(QStringLiteral("acc")).contains(QStringLiteral("job:") +
                                                                           j.id.toString(QUuid::WithoutBraces).toUpper()));
    s.storeAudioIdentity(identity('a'), j.id, *j.outputPath);
    const auto& records = s.preparationAccounts().at(QStringLiteral("acc"));
    EXPECT_TRUE(records.contains(QString(64, u'a')));
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(s.accountMemory(j.id, QStringLiteral("acc")), m);
}

}  // namespace
}  // namespace marovelle::test
