#include <QSignalSpy>

#include <gtest/gtest.h>

#include "audio/player/LiveHandover.h"
#include "audio/player/Player.h"

namespace marovelle {
namespace {

Player::Track track(const char* title) { return {QUuid::createUuid(), QString::fromUtf8(title), std::nullopt}; }

std::vector<QUuid> ids(std::initializer_list<Player::Track> tracks) {
    std::vector<QUuid> out;
    for (const Player::Track& t : tracks)
        out.push_back(t.id);
    return out;
}

class PlayerQueueTest : public ::testing::Test {
protected:
    Player player;
    Player::Track a = track("A"), b = track("B"), c = track("C"), d = track("D"), x = track("X"), y = track("Y");
    Player::QueueSource library{Player::QueueSource::library, {}};
};

TEST_F(PlayerQueueTest, TrackFromALibraryTrack) {
    Job job = Job::make(QStringLiteral("/in/a.mp3"), QStringLiteral("Titel"));
    job.outputPath = QStringLiteral("/music/a.mp3");
    job.artist = QStringLiteral("Künstlerin");
    job.dj = DJMemory{};
    const Player::Track t = Player::Track::from(job);
    EXPECT_EQ(t.id, job.id);
    EXPECT_EQ(t.url, QUrl::fromLocalFile(QStringLiteral("/music/a.mp3")));
    EXPECT_EQ(t.subtitle, QStringLiteral("Künstlerin"));
    EXPECT_EQ(t.memory, job.dj);
    job.outputPath.reset();
    EXPECT_TRUE(Player::Track::from(job).url.toLocalFile().isEmpty());
    EXPECT_TRUE(Player::playableExtensions().contains(QStringLiteral("m4b")));
    EXPECT_FALSE(Player::playableExtensions().contains(QStringLiteral("ogg")));
}

TEST_F(PlayerQueueTest, PlayBuildsAUniqueQueueAndResumesTheCurrentTrack) {
    player.play(c, {a, b, a}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player.order(), ids({c, a, b})) << "a missing track leads, repeats go";
    EXPECT_EQ(player.current(), c);
    const QUuid run = player.listeningSession();

    player.playNext(d);
    player.pause();
    player.setTime(12);
    player.play(c, {a, b, c}, library, QStringLiteral("Andere"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.time(), 12) << "the same track continues where it stood";
    EXPECT_EQ(player.listeningSession(), run);
    EXPECT_EQ(player.order(), ids({a, b, c}));
    EXPECT_TRUE(player.manualIDs().isEmpty());
    EXPECT_TRUE(player.guestIDs().isEmpty());

    player.play(a, {}, library, QStringLiteral("Eins"));
    EXPECT_EQ(player.order(), ids({a}));
    EXPECT_NE(player.listeningSession(), run);
    EXPECT_EQ(player.time(), 0);
}

TEST_F(PlayerQueueTest, PlayNextAndEnqueueEditWhatComesNext) {
    player.play(a, {a, b, c, d}, library, QStringLiteral("Liste"));
    player.playNext(c);
    EXPECT_EQ(player.order(), ids({a, c, b, d})) << "an upcoming track moves up";
    player.playNext(a);
    EXPECT_EQ(player.order(), ids({a, c, b, d})) << "the current track stays";
    player.playNext(x);
    EXPECT_EQ(player.order(), ids({a, x, c, b, d}));
    EXPECT_EQ(player.queue().back(), x);
    EXPECT_EQ(player.guestIDs(), QSet<QUuid>{x.id});
    player.enqueue(y);
    player.enqueue(b);
    EXPECT_EQ(player.order(), ids({a, x, c, b, d, y})) << "an id in the order keeps its place";
    EXPECT_EQ(player.manualIDs(), (QSet<QUuid>{c.id, x.id, y.id, b.id}));

    player.removeUpcoming(a.id);
    player.removeUpcoming(QUuid::createUuid());
    EXPECT_EQ(player.order().size(), 6u) << "only upcoming tracks can be taken out";
    player.removeUpcoming(d.id);
    EXPECT_EQ(player.order(), ids({a, x, c, b, y}));
    player.enqueue(d);
    EXPECT_EQ(player.order(), ids({a, x, c, b, y, d})) << "an excluded track comes back at the end";
    EXPECT_FALSE(player.excludedIDs().contains(d.id));

    player.next();
    EXPECT_EQ(player.current(), x);
    EXPECT_FALSE(player.manualIDs().contains(x.id)) << "a started track loses its mark";
}

TEST_F(PlayerQueueTest, WithNothingLoadedBothStartAQueueOfTheirOwn) {
    player.enqueue(a);
    EXPECT_EQ(player.current(), a);
    EXPECT_EQ(player.queueName(), QStringLiteral("Warteschlange"));
    EXPECT_EQ(player.queueSource(), library);
    player.stop();
    player.playNext(b);
    EXPECT_EQ(player.order(), ids({b}));
}

TEST_F(PlayerQueueTest, UndoRestoresWhileTheSameTrackPlaysElseRemovesOnlyTheAddedOne) {
    player.play(a, {a, b, c}, library, QStringLiteral("Liste"));
    player.playNext(c);
    const Player::QueueSnapshot before = player.queueSnapshot();
    for (const auto& t : {y, x})
        player.playNext(t);
    player.undoInsert(before, x.id);
    player.undoInsert(before, y.id);
    EXPECT_EQ(player.queueSnapshot(), before);

    for (const auto& t : {y, x})
        player.playNext(t);
    player.next();  // x plays now
    player.undoInsert(before, x.id);
    player.undoInsert(before, y.id);
    EXPECT_EQ(player.current(), x);
    EXPECT_EQ(player.order(), ids({a, x, c, b})) << "the playing one stays, the upcoming one goes";
    EXPECT_TRUE(player.excludedIDs().contains(y.id));

    Player fresh;
    const auto empty = fresh.queueSnapshot();
    EXPECT_FALSE(empty.currentID);
    fresh.enqueue(a);
    fresh.enqueue(b);
    fresh.undoInsert(empty, b.id);
    EXPECT_EQ(fresh.order(), ids({a})) << "a snapshot without a current track removes only";
}

TEST_F(PlayerQueueTest, HandOverCapturesTheQueueAndStops) {
    player.play(b, {a, b, c}, Player::QueueSource{Player::QueueSource::playlist, x.id}, QStringLiteral("Set"));
    player.enqueue(y);
    player.removeUpcoming(c.id);
    player.setTempo(4);
    QSignalSpy tempo(&player, &Player::tempoChanged);
    const Player::LiveSession session = player.handOver();
    EXPECT_EQ(session.order, ids({a, b, y}));
    EXPECT_EQ(session.queue.size(), 4u);
    EXPECT_EQ(session.manualIDs, QSet<QUuid>{y.id});
    EXPECT_EQ(session.guestIDs, QSet<QUuid>{y.id});
    EXPECT_EQ(session.excludedIDs, QSet<QUuid>{c.id});
    EXPECT_EQ(session.source, (Player::QueueSource{Player::QueueSource::playlist, x.id}));
    EXPECT_EQ(session.name, QStringLiteral("Set"));
    EXPECT_FALSE(player.current());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.tempo(), 0);
    EXPECT_EQ(tempo.count(), 1);
}

TEST_F(PlayerQueueTest, TakingBackFromTheDecksRestoresTheQueueWithTheDecksTrack) {
    player.play(a, {a, b, c}, library, QStringLiteral("Alle Titel"));
    const Player::LiveSession session = player.handOver();

    // The handed-over track comes back paused at the deck's place.
    player.resumeLive(session, {b, 42.5, false, 1});
    EXPECT_EQ(player.current(), b);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.time(), 42.5);
    EXPECT_EQ(player.order(), ids({a, b, c}));
    EXPECT_EQ(player.queueName(), QStringLiteral("Alle Titel"));

    // A track the decks brought from elsewhere joins the queue where it plays.
    player.handOver();
    player.resumeLive(session, {x, 10, true, 1});
    EXPECT_EQ(player.current(), x);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.order(), ids({x, a, b, c}));
    EXPECT_TRUE(player.guestIDs().contains(x.id));

    // Nothing was handed over: the track alone becomes the queue.
    player.handOver();
    player.resumeLive({}, {y, 3, true, 1});
    EXPECT_EQ(player.order(), ids({y}));
    EXPECT_EQ(player.time(), 3);
}

TEST_F(PlayerQueueTest, TheMarkerFollowsTheCurrentTrackAndPlaying) {
    PlaybackMarker& marker = *player.marker();
    player.play(a, {a, b}, library, QStringLiteral("Alle Titel"));
    EXPECT_EQ(marker.currentID(), a.id);
    EXPECT_TRUE(marker.isPlaying());
    player.pause();
    EXPECT_FALSE(marker.isPlaying());
    player.stop();
    EXPECT_TRUE(marker.currentID().isNull());
}

TEST_F(PlayerQueueTest, ShuffledStartsLeadWithTheStartedTrackAndSkipExcluded) {
    player.setShuffle(true);
    player.play(c, {a, b, c, d}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player.order().front(), c.id);
    EXPECT_EQ(player.order().size(), 4u);
    player.removeUpcoming(a.id);
    player.setShuffle(false);
    EXPECT_EQ(player.order(), ids({b, c, d}));
}

}  // namespace
}  // namespace marovelle
