#include "audio/resume/SessionResumeCenter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckMotion.h"
#include "audio/deck/TestWave.h"
#include "audio/engine/AutoDJ.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "audio/resume/SessionKeeper.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

Job libraryJob(const QString& path, const QString& title) {
    Job job;
    job.id = QUuid::createUuid();
    job.title = title;
    job.outputPath = path;
    return job;
}

struct Session {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/resume-XXXXXX")};
    BackgroundWork work;
    ManualClock clock;
    Player player{clock, work};
    DJEngine engine{work, clock, [] {
                        DJEngine::Options options;
                        options.offline = true;
                        options.sampleRate = 44100;
                        return options;
                    }()};
    SessionSnapshotStore store{dir.filePath(QStringLiteral("data"))};
    std::vector<Job> jobs;
    SessionSnapshot::Mode mode = SessionSnapshot::Mode::player;

    Job& addTrack(const char* name, double seconds) {
        const QString path = dir.filePath(QLatin1String(name));
        test::writeWave(path, 44100, std::int64_t(seconds * 44100), [](std::int64_t f, int) { return 0.3 * std::sin(double(f) * 0.05); });
        jobs.push_back(libraryJob(path, QLatin1String(name)));
        return jobs.back();
    }
    void attach(SessionResumeCenter& center) {
        center.attach({&player, &engine, [this] { return mode; }, [this] { return SessionTrackLookup(jobs, {}, {}); },
                       [this](SessionSnapshot::Mode m) {
                           mode = m;
                           // Showing DJ mode is what starts the engine's audio.
                           if (m != SessionSnapshot::Mode::player)
                               engine.start();
                       }});
    }
};

TEST(SessionResumeCenterTest, RestoresADJSessionOntoBothDecksAtTheirPositions) {
    Session s;
    const Job a = s.addTrack("A.wav", 6);
    const Job b = s.addTrack("B.wav", 6);
    SessionSnapshot saved;
    saved.saved = QDateTime::fromSecsSinceEpoch(1766000000, Qt::UTC);
    saved.mode = SessionSnapshot::Mode::dj;
    saved.decks = {{QStringLiteral("A"), a.id, {QStringLiteral("old A"), std::nullopt}, 1.5},
                   {QStringLiteral("B"), b.id, {QStringLiteral("old B"), QStringLiteral("Artist")}, 3.25}};
    ASSERT_TRUE(s.store.write(saved));
    // Later positions from the small document win.
    ASSERT_TRUE(s.store.writePositions({1, saved.saved.addSecs(4), {{QStringLiteral("B"), b.id, 4.0}}}));

    SessionResumeCenter center(s.store, s.clock, s.work);
    s.attach(center);
    ASSERT_TRUE(center.offer());
    EXPECT_TRUE(center.offer()->canResume);
    ASSERT_EQ(center.offer()->lines.size(), 2u);
    EXPECT_EQ(center.offer()->lines[0].label.title, QStringLiteral("A.wav"));  // the library's naming now
    EXPECT_EQ(center.offer()->lines[1].deck, QStringLiteral("B"));

    std::optional<SessionResumeCenter::Result> result;
    center.resume([&](SessionResumeCenter::Result r) { result = r; });
    ASSERT_EQ(result, SessionResumeCenter::Result::decksReady);
    EXPECT_FALSE(center.offer());
    EXPECT_FALSE(center.resuming());
    EXPECT_EQ(s.mode, SessionSnapshot::Mode::dj);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.engine.deckA()->duration() > 0 && s.engine.deckB()->duration() > 0; }, 20000));
    EXPECT_EQ(s.engine.deckA()->track()->id, a.id);
    EXPECT_EQ(s.engine.deckB()->track()->id, b.id);
    EXPECT_NEAR(s.engine.deckA()->motion()->position(), 1.5, 0.05);
    EXPECT_NEAR(s.engine.deckB()->motion()->position(), 4.0, 0.05);

    // This run's session is the decks again, and quitting writes it as cleanly ended.
    const auto captured = center.capture();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->mode, SessionSnapshot::Mode::dj);
    ASSERT_EQ(captured->decks.size(), 2u);
    EXPECT_NEAR(captured->decks[1].position, 4.0, 0.05);
    center.finishAtQuit();
    const auto reread = s.store.read();
    ASSERT_EQ(reread.kind, SessionSnapshotStore::Reading::snapshot);
    EXPECT_TRUE(reread.value->endedCleanly);
    EXPECT_EQ(reread.value->decks[0].track, a.id);
}

TEST(SessionResumeCenterTest, OffersAreWithdrawnDismissedOrKeptForTheNextStart) {
    Session s;
    const Job a = s.addTrack("A.wav", 2);
    SessionSnapshot saved;
    saved.saved = QDateTime::fromSecsSinceEpoch(1766000000, Qt::UTC);
    saved.mode = SessionSnapshot::Mode::player;
    saved.player = SessionSnapshot::PlayerPart{{QStringLiteral("library"), std::nullopt}, QStringLiteral("Bibliothek"),
                                               {a.id}, {a.id}, {}, {}, {}, a.id, {QStringLiteral("A"), std::nullopt}, 0.5};
    ASSERT_TRUE(s.store.write(saved));
    {
        // Quitting with the offer still shown and nothing playing writes it again, cleanly ended.
        SessionResumeCenter center(s.store, s.clock, s.work);
        s.attach(center);
        ASSERT_TRUE(center.offer());
        EXPECT_FALSE(center.offer()->resumePosition());  // half a second is no place to name
        center.finishAtQuit();
    }
    ASSERT_TRUE(s.store.read().value->endedCleanly);
    {
        // Dismissed before this run wrote anything: both files go.
        SessionResumeCenter center(s.store, s.clock, s.work);
        s.attach(center);
        center.dismiss();
        EXPECT_EQ(s.store.read().kind, SessionSnapshotStore::Reading::none);
    }
    ASSERT_TRUE(s.store.write(saved));
    SessionResumeCenter center(s.store, s.clock, s.work);
    s.attach(center);
    ASSERT_TRUE(center.offer());
    std::optional<SessionResumeCenter::Result> result;
    center.resume([&](SessionResumeCenter::Result r) { result = r; });
    EXPECT_EQ(result, SessionResumeCenter::Result::playerReady);
    ASSERT_TRUE(s.player.current());
    EXPECT_EQ(s.player.current()->id, a.id);
    EXPECT_FALSE(s.player.isPlaying());
    center.resume([&](SessionResumeCenter::Result r) { result = r; });
    EXPECT_EQ(result, SessionResumeCenter::Result::notStarted);

    // The keeper writes this run's session once the change has settled.
    s.clock.advance(1600);
    QTest::qWaitFor([&] { return center.keeper()->sessionWrites() > 0; }, 1000);
    center.keeper()->drain();
    EXPECT_EQ(center.keeper()->sessionWrites(), 1);
    EXPECT_EQ(s.store.read().value->player->current, a.id);
}

TEST(SessionResumeCenterTest, APartyThatCannotReachTheDecksGoesOnInThePlayerFromItsFirstPlayableComingTrack) {
    Session s;
    const Job b = s.addTrack("B.wav", 2);
    const Job c = s.addTrack("C.wav", 2);
    SessionSnapshot saved;
    saved.saved = QDateTime::fromSecsSinceEpoch(1766000000, Qt::UTC);
    saved.mode = SessionSnapshot::Mode::party;
    saved.decks = {{QStringLiteral("A"), QUuid::createUuid(), {QStringLiteral("Gone"), std::nullopt}, 40}};
    saved.autoDJ = SessionSnapshot::AutoDJPart{QStringLiteral("Party"), {QUuid::createUuid(), b.id, c.id, b.id}, QStringLiteral("A")};
    ASSERT_TRUE(s.store.write(saved));
    SessionResumeCenter center(s.store, s.clock, s.work);
    center.attach({&s.player, &s.engine, [&] { return s.mode; }, [&] { return SessionTrackLookup(s.jobs, {}, {}); },
                   [&](SessionSnapshot::Mode m) { s.mode = m; }});  // the engine never starts
    ASSERT_TRUE(center.offer() && center.offer()->canResume);
    std::optional<SessionResumeCenter::Result> result;
    center.resume([&](SessionResumeCenter::Result r) { result = r; });
    EXPECT_TRUE(center.resuming());
    for (int i = 0; i < 80 && !result; ++i)
        s.clock.advance(50);
    ASSERT_EQ(result, SessionResumeCenter::Result::playerReady);
    EXPECT_EQ(s.mode, SessionSnapshot::Mode::party);
    ASSERT_TRUE(s.player.current());
    EXPECT_EQ(s.player.current()->id, b.id);
    const auto state = s.player.sessionState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->order, (std::vector<QUuid>{b.id, c.id}));
    EXPECT_EQ(state->name, QStringLiteral("Party"));
}

TEST(SessionResumeCenterTest, APartyGoesOnFromItsActiveDeckWithTheAutoDJsComingTracksAndIsCapturedSo) {
    Session s;
    const Job b = s.addTrack("B.wav", 6);
    const Job c = s.addTrack("C.wav", 2);
    const Job d = s.addTrack("D.wav", 2);
    SessionSnapshot saved;
    saved.saved = QDateTime::fromSecsSinceEpoch(1766000000, Qt::UTC);
    saved.mode = SessionSnapshot::Mode::party;
    saved.decks = {{QStringLiteral("A"), c.id, {QStringLiteral("C"), std::nullopt}, 0.5},
                   {QStringLiteral("B"), b.id, {QStringLiteral("B"), std::nullopt}, 1.5}};
    // The playing track and a vanished one are left out of the queue; the order stays.
    saved.autoDJ = SessionSnapshot::AutoDJPart{QStringLiteral("Party"), {d.id, QUuid::createUuid(), b.id, c.id}, QStringLiteral("B")};
    ASSERT_TRUE(s.store.write(saved));
    SessionResumeCenter center(s.store, s.clock, s.work);
    s.attach(center);
    std::optional<SessionResumeCenter::Result> result;
    center.resume([&](SessionResumeCenter::Result r) { result = r; });
    ASSERT_EQ(result, SessionResumeCenter::Result::partyReady);
    EXPECT_EQ(s.mode, SessionSnapshot::Mode::party);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.engine.deckB()->duration() > 0; }, 20000));
    EXPECT_EQ(s.engine.deckB()->track()->id, b.id);
    EXPECT_FALSE(s.engine.deckA()->track());
    EXPECT_NEAR(s.engine.deckB()->motion()->position(), 1.5, 0.05);
    EXPECT_FALSE(s.engine.deckB()->isPlaying());  // waits for Play

    const AutoDJ& autoDJ = *s.engine.autoDJ();
    EXPECT_TRUE(autoDJ.isActive());
    EXPECT_EQ(autoDJ.activeSide(), Side::b);
    EXPECT_EQ(autoDJ.sourceName(), QStringLiteral("Party"));
    std::vector<QUuid> coming;
    for (const auto& t : autoDJ.upNext())
        coming.push_back(t.id);
    EXPECT_EQ(coming, (std::vector<QUuid>{d.id, c.id}));

    // The running Auto-DJ is what the keeper writes for this run.
    s.clock.advance(1600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.keeper()->sessionWrites() > 0; }, 5000));
    center.keeper()->drain();
    const auto written = s.store.read();
    ASSERT_EQ(written.kind, SessionSnapshotStore::Reading::snapshot);
    EXPECT_EQ(written.value->mode, SessionSnapshot::Mode::party);
    ASSERT_EQ(written.value->decks.size(), 1u);
    EXPECT_EQ(written.value->decks[0].side, QStringLiteral("B"));
    ASSERT_TRUE(written.value->autoDJ);
    EXPECT_EQ(*written.value->autoDJ, (SessionSnapshot::AutoDJPart{QStringLiteral("Party"), {d.id, c.id}, QStringLiteral("B")}));

    // DJ mode keeps the decks only, even while the Auto-DJ runs; a stopped Auto-DJ leaves no part.
    s.mode = SessionSnapshot::Mode::dj;
    EXPECT_FALSE(center.capture()->autoDJ);
    s.mode = SessionSnapshot::Mode::party;
    s.engine.autoDJ()->stop();
    EXPECT_FALSE(center.capture()->autoDJ);
}

}  // namespace
}  // namespace marovelle
