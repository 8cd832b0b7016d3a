#include <QTest>

#include <gtest/gtest.h>

#include "library/model/CommunityTrack.h"
#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

class SharedPreparationTest : public test::StoreFixture {
protected:
    std::optional<QUuid> user;
    LibraryManager& openStore() {
        LibraryManager::Hooks hooks;
        hooks.signedInUser = [this] { return user; };
        return open(std::move(hooks));
    }
    Job song(const QString& title, const QString& extension = QStringLiteral("mp3")) {
        Job j = track(title, extension);
        j.artist = QStringLiteral("Artist");
        j.duration = 200;
        return j;
    }
    static SocialTrack reference(const QString& id, std::optional<AudioIdentity> identity = std::nullopt) {
        return {id, QStringLiteral("Ref ") + id, QStringLiteral("Someone"), std::nullopt, std::nullopt, identity,
                std::nullopt};
    }
    static DJMemory cue(double at) {
        DJMemory m;
        m.cuePoint = at;
        return m;
    }
};

TEST_F(SharedPreparationTest, SharedListCarriesSanitizedPreparationAndUnownedReferences) {
    LibraryManager& s = openStore();
    Job a = song(QStringLiteral("A"));
    a.audioIdentity = test::identity('1');
    a.dj = cue(10);
    a.dj->bpm = 400;
    Job b = song(QStringLiteral("B"), QStringLiteral("flac"));
    Job c = song(QStringLiteral("C"));
    Job d = song(QStringLiteral("D"));
    Job nameless = song(QString());
    s.setJobs({a, b, c, d, nameless});
    UserPlaylist p;
    p.id = QUuid::createUuid();
    p.trackIDs = {a.id, b.id, a.id, nameless.id, c.id, d.id};
    const QString ownedID = CommunityTrack::fromJob(c)->id;
    // Unmatched references keep about their place; one past the end goes last.
    p.referenceTracks = std::vector<SocialTrack>{reference(ownedID), reference(QStringLiteral("r1"))};
    p.referenceTracks->insert(p.referenceTracks->end(), 7, reference(ownedID));
    p.referenceTracks->push_back(reference(QStringLiteral("late")));

    const auto shared = s.sharedTracks(p);
    QStringList titles;
    for (const auto& t : shared)
        titles.append(t.title);
    EXPECT_EQ(titles, (QStringList{"A", "Ref r1", "B", "C", "D", "Ref late"}));
    ASSERT_TRUE(shared[0].preparation && shared[0].preparation->memory);
    EXPECT_EQ(shared[0].preparation->memory->cuePoint, 10.0);
    EXPECT_FALSE(shared[0].preparation->memory->bpm);  // 400 BPM is refused
    EXPECT_FALSE(shared[2].audio_identity || shared[2].preparation);
}

TEST_F(SharedPreparationTest, AdoptionNeverReplacesAndMarksInheritedForAccounts) {
    LibraryManager& s = openStore();
    Job mine = song(QStringLiteral("Mine"));
    mine.audioIdentity = test::identity('1');
    Job prepared = song(QStringLiteral("Prepared"));
    prepared.audioIdentity = test::identity('2');
    prepared.dj = cue(1);
    Job other = song(QStringLiteral("Other audio"));
    other.audioIdentity = test::identity('3');
    Job fresh = song(QStringLiteral("Fresh"));
    fresh.audioIdentity = test::identity('4');
    s.setJobs({mine, prepared, other, fresh});

    AudioAnalysis analysis;
    analysis.bpm = 124;
    analysis.key = 5;
    auto received = [&](const QString& id, char digit) {
        SocialTrack t = reference(id, test::identity(digit));
        t.preparation = TrackPreparation::make(analysis, cue(42));
        return t;
    };
    const std::vector<SocialTrack> shared{received("m", '1'), received("p", '2'), received("o", '9')};
    QHash<QString, Job> matches{{"m", mine}, {"p", prepared}, {"o", other}};

    s.storeSharedPreparations(shared, matches, QStringLiteral("someone-else"));  // not the active account
    EXPECT_EQ(s.djMemory(mine.id), std::nullopt);

    s.storeSharedPreparations(shared, matches, QStringLiteral("local"));
    EXPECT_EQ(s.djMemory(mine.id), cue(42));     // pending edit of the track's own memory
    EXPECT_EQ(s.djMemory(prepared.id), cue(1));  // kept
    EXPECT_EQ(s.job(prepared.id)->analysis->bpm, 124.0);  // missing tempo still filled
    EXPECT_FALSE(s.djMemory(other.id));          // other audio

    user = QUuid::createUuid();
    const QString account = user->toString(QUuid::WithoutBraces).toLower();
    s.storeSharedPreparations({received("m", '1'), received("f", '4')}, {{"m", mine}, {"f", fresh}}, account);
    const auto& records = s.preparationAccounts().at(account);
    // The first sign-in took over the tracks' own preparation; only the unprepared track adopts.
    EXPECT_FALSE(records.at(QString(64, u'1')).inherited);
    EXPECT_EQ(records.at(QString(64, u'4')).inherited, true);
    EXPECT_EQ(records.at(QString(64, u'4')).memory, cue(42));
    EXPECT_TRUE(records.at(QString(64, u'4')).dirty);
}

TEST_F(SharedPreparationTest, ReceivedPreparationComesFromPlaylistsOfThisAccount) {
    LibraryManager& s = openStore();
    auto withPreparation = [&](const QString& id, double at, std::optional<QString> timebase = std::nullopt) {
        SocialTrack t = reference(id, test::identity('4'));
        t.preparation = TrackPreparation::make(std::nullopt, cue(at));
        if (timebase)
            t.preparation->timebase = *timebase;
        return t;
    };
    UserPlaylist foreign;
    foreign.id = QUuid::createUuid();
    foreign.origin = PlaylistOrigin{QUuid::createUuid(), "x", "now", "other-account"};
    foreign.referenceTracks = std::vector<SocialTrack>{withPreparation("f", 1)};
    UserPlaylist refused;
    refused.id = QUuid::createUuid();
    refused.referenceTracks = std::vector<SocialTrack>{withPreparation("r", 2, QStringLiteral("old")),
                                                       withPreparation("r2", 3)};
    UserPlaylist good;
    good.id = QUuid::createUuid();
    good.origin = PlaylistOrigin{QUuid::createUuid(), "x", "now", "local"};
    good.referenceTracks = std::vector<SocialTrack>{withPreparation("g", 4)};
    s.setPlaylists({foreign, refused, good});
    const auto found = s.sharedPreparation(test::identity('4'));
    ASSERT_TRUE(found && found->memory);
    EXPECT_EQ(found->memory->cuePoint, 4.0);
    EXPECT_FALSE(s.sharedPreparation(test::identity('5')));
}

TEST_F(SharedPreparationTest, PreparedListStopsWhileLiveAndFollowsTheStoredPlaylist) {
    LibraryManager& s = openStore();
    Job a = song(QStringLiteral("A"));
    s.setJobs({a});
    const QUuid id = s.createPlaylist(QStringLiteral("P"), {a.id});
    const UserPlaylist p = *s.playlist(id);

    s.setLiveMode(true);
    bool called = false;
    s.preparedSharedTracks(p, {}, [&](auto result) {
        called = true;
        EXPECT_FALSE(result);
    });
    EXPECT_TRUE(called);
    s.setLiveMode(false);

    std::optional<std::optional<std::vector<SocialTrack>>> result;
    s.preparedSharedTracks(p, std::make_shared<std::atomic<bool>>(false), [&](auto r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(*result);
    ASSERT_EQ((*result)->size(), 1u);

    result.reset();
    s.preparedSharedTracks(p, {}, [&](auto r) { result = r; });
    s.removePlaylists({id});
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(*result);
}

}  // namespace
}  // namespace marovelle
