#include <QSignalSpy>

#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "audio/player/PlaybackMarker.h"

namespace marovelle {
namespace {

using test::ids;
using test::track;

class PlayerQueueTest : public test::PlayerFixture {
protected:
    Player::Track a = track("A"), b = track("B"), c = track("C"), d = track("D"), x = track("X"), y = track("Y");
};

TEST_F(PlayerQueueTest, TrackFromALibraryTrack) {
    Job job = Job::make(QStringLiteral("/in/a.mp3"), QStringLiteral("Titel"));
    job.outputPath = QStringLiteral("/music/a.mp3");
    job.artist = QStringLiteral("Künstlerin");
    job.album = QStringLiteral("Platte");
    job.dj = DJMemory{};
    const Player::Track t = Player::Track::from(job);
    EXPECT_EQ(t.id, job.id);
    EXPECT_EQ(t.url, QUrl::fromLocalFile(QStringLiteral("/music/a.mp3")));
    EXPECT_EQ(t.subtitle, QStringLiteral("Künstlerin"));
    EXPECT_EQ(t.album, QStringLiteral("Platte"));
    EXPECT_EQ(t.memory, job.dj);
    job.outputPath.reset();
    EXPECT_TRUE(Player::Track::from(job).url.toLocalFile().isEmpty());
    EXPECT_TRUE(Player::playableExtensions().contains(QStringLiteral("m4b")));
    EXPECT_FALSE(Player::playableExtensions().contains(QStringLiteral("ogg")));
}

TEST_F(PlayerQueueTest, PlayBuildsAUniqueQueueAndLoadsTheTrack) {
    player->play(c, {a, b, a}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player->order(), ids({c, a, b})) << "a missing track leads, repeats go";
    EXPECT_EQ(player->current(), c);
    EXPECT_TRUE(player->isPlaying()) << "playing while the file opens";
    const QUuid run = player->listeningSession();

    player->playNext(d);
    // Still opening: the same track loads again, with a new run.
    player->play(c, {a, b, c}, library, QStringLiteral("Andere"));
    EXPECT_NE(player->listeningSession(), run);
    EXPECT_EQ(player->order(), ids({a, b, c}));
    EXPECT_EQ(player->queueName(), QStringLiteral("Andere"));
    EXPECT_TRUE(player->manualIDs().isEmpty());
    EXPECT_TRUE(player->guestIDs().isEmpty());

    player->play(a, {}, library, QStringLiteral("Eins"));
    EXPECT_EQ(player->order(), ids({a}));
    EXPECT_EQ(player->time(), 0);
}

TEST_F(PlayerQueueTest, PlayNextAndEnqueueEditWhatComesNext) {
    player->play(a, {a, b, c, d}, library, QStringLiteral("Liste"));
    player->playNext(c);
    EXPECT_EQ(player->order(), ids({a, c, b, d})) << "an upcoming track moves up";
    player->playNext(a);
    EXPECT_EQ(player->order(), ids({a, c, b, d})) << "the current track stays";
    player->playNext(x);
    EXPECT_EQ(player->order(), ids({a, x, c, b, d}));
    EXPECT_EQ(player->queue().back(), x);
    EXPECT_EQ(player->guestIDs(), QSet<QUuid>{x.id});
    EXPECT_EQ(queuedNext, 2) << "one point per track queued next";
    player->enqueue(y);
    player->enqueue(b);
    EXPECT_EQ(player->order(), ids({a, x, c, b, d, y})) << "an id in the order keeps its place";
    EXPECT_EQ(player->manualIDs(), (QSet<QUuid>{c.id, x.id, y.id, b.id}));
    EXPECT_EQ(player->upcomingManualCount(), 4);

    player->removeFromUpNext(a.id);
    player->removeFromUpNext(QUuid::createUuid());
    EXPECT_EQ(player->order().size(), 6u) << "only upcoming tracks can be taken out";
    player->removeFromUpNext(d.id);
    EXPECT_EQ(player->order(), ids({a, x, c, b, y}));
    player->enqueue(d);
    EXPECT_EQ(player->order(), ids({a, x, c, b, y, d})) << "an excluded track comes back at the end";
    EXPECT_FALSE(player->excludedIDs().contains(d.id));

    player->next();
    EXPECT_EQ(player->current(), x);
    EXPECT_FALSE(player->manualIDs().contains(x.id)) << "a started track loses its mark";
    EXPECT_EQ(player->currentAndUpNext().front(), x);
    EXPECT_EQ(player->nextTrack(), c);
}

TEST_F(PlayerQueueTest, WithNothingLoadedBothStartAQueueOfTheirOwn) {
    player->enqueue(a);
    EXPECT_EQ(player->current(), a);
    EXPECT_EQ(player->queueName(), QStringLiteral("Warteschlange"));
    EXPECT_EQ(player->source(), library);
    player->stop();
    player->playNext(b);
    EXPECT_EQ(player->order(), ids({b}));
    EXPECT_EQ(queuedNext, 0);
}

TEST_F(PlayerQueueTest, MoveToNextAndTakingBackWhatWasQueuedByHand) {
    player->play(a, {a, b, c, d}, library, QStringLiteral("Liste"));
    player->playNext(x);
    player->playNext(y);
    player->moveToNext(d.id);
    EXPECT_EQ(player->order(), ids({a, d, y, x, b, c}));
    player->moveToNext(a.id);
    EXPECT_EQ(player->order(), ids({a, d, y, x, b, c})) << "the current track cannot move";
    EXPECT_EQ(queuedNext, 2) << "moving earns nothing";

    // The guests leave, the moved track goes back among the others in queue order.
    player->clearManualQueue();
    EXPECT_EQ(player->order(), ids({a, b, c, d}));
    EXPECT_EQ(player->queue(), (std::vector<Player::Track>{a, b, c, d}));
    EXPECT_TRUE(player->manualIDs().isEmpty());
    EXPECT_TRUE(player->guestIDs().isEmpty());
}

TEST_F(PlayerQueueTest, NavigationAtTheEndOfTheOrder) {
    struct Case {
        std::vector<Player::Track> queue;
        Player::RepeatMode repeat;
        bool hasNext;
        std::optional<Player::Track> next;  // what `next` plays from the last entry
    } cases[] = {
        {{a, b, c}, Player::RepeatMode::off, false, std::nullopt},
        {{a, b, c}, Player::RepeatMode::one, false, std::nullopt},
        {{a, b, c}, Player::RepeatMode::all, true, a},
        // One track and repeat all: it ends at its end, but `next` restarts it.
        {{c}, Player::RepeatMode::all, false, c},
    };
    for (const Case& k : cases) {
        player->setRepeatMode(k.repeat);
        player->play(c, k.queue, library, QStringLiteral("Liste"));
        EXPECT_EQ(player->hasNext(), k.hasNext);
        EXPECT_EQ(player->nextID().has_value(), k.hasNext);
        const QUuid run = player->listeningSession();
        player->next();
        if (k.next) {
            EXPECT_EQ(player->current(), k.next);
            EXPECT_NE(player->listeningSession(), run);
        } else {
            EXPECT_EQ(player->listeningSession(), run) << "nothing happens";
        }
    }
}

TEST_F(PlayerQueueTest, PreviousRestartsAfterThreeSecondsElseStepsBack) {
    player->play(b, {a, b, c}, library, QStringLiteral("Liste"));
    player->seek(3.01);
    player->previous();
    EXPECT_EQ(player->current(), b);
    EXPECT_EQ(player->time(), 0) << "restarted";
    player->seek(3.0);
    player->previous();
    EXPECT_EQ(player->current(), a);
    for (const auto repeat : {Player::RepeatMode::off, Player::RepeatMode::all}) {
        player->setRepeatMode(repeat);
        player->seek(1);
        player->previous();
        EXPECT_EQ(player->current(), a) << "no wrap to the end";
        EXPECT_EQ(player->time(), 0);
    }
}

TEST_F(PlayerQueueTest, UndoRestoresWhileTheSameTrackPlaysElseRemovesOnlyTheAddedOne) {
    player->play(a, {a, b, c}, library, QStringLiteral("Liste"));
    player->playNext(c);
    const Player::QueueSnapshot before = player->queueSnapshot();
    for (const auto& t : {y, x})
        player->playNext(t);
    player->undoQueueChange(before, x.id);
    player->undoQueueChange(before, y.id);
    EXPECT_EQ(player->queueSnapshot(), before);

    for (const auto& t : {y, x})
        player->playNext(t);
    player->next();  // x plays now
    player->undoQueueChange(before, x.id);
    player->undoQueueChange(before, y.id);
    EXPECT_EQ(player->current(), x);
    EXPECT_EQ(player->order(), ids({a, x, c, b})) << "the playing one stays, the upcoming one goes";
    EXPECT_TRUE(player->excludedIDs().contains(y.id));

    Player fresh(clock, work);
    const auto empty = fresh.queueSnapshot();
    EXPECT_FALSE(empty.currentID);
    fresh.enqueue(a);
    fresh.enqueue(b);
    fresh.undoQueueChange(empty, b.id);
    EXPECT_EQ(fresh.order(), ids({a})) << "a snapshot without a current track removes only";
}

TEST_F(PlayerQueueTest, LiveSessionCapturesTheQueueAndStops) {
    player->play(b, {a, b, c}, Player::QueueSource{Player::QueueSource::playlist, x.id}, QStringLiteral("Set"));
    player->enqueue(y);
    player->removeFromUpNext(c.id);
    player->setTempo(4);
    const Player::LiveSession session = player->liveSession();
    EXPECT_EQ(session.order, ids({a, b, y}));
    EXPECT_EQ(session.queue.size(), 4u);
    EXPECT_EQ(session.manualIDs, QSet<QUuid>{y.id});
    EXPECT_EQ(session.guestIDs, QSet<QUuid>{y.id});
    EXPECT_EQ(session.excludedIDs, QSet<QUuid>{c.id});
    EXPECT_EQ(session.source, (Player::QueueSource{Player::QueueSource::playlist, x.id}));
    EXPECT_EQ(session.name, QStringLiteral("Set"));
    EXPECT_FALSE(player->current());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->tempo(), 4) << "the tempo is a setting of the player, not of the track";
}

TEST_F(PlayerQueueTest, ShuffleLeadsWithTheStartedTrackAndWrapsToAFreshOrder) {
    player->setShuffle(true);
    player->play(c, {a, b, c, d}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player->order().front(), c.id);
    EXPECT_EQ(player->order().size(), 4u);
    player->removeFromUpNext(a.id);
    player->setShuffle(false);
    EXPECT_EQ(player->order(), ids({b, c, d}));

    // Repeat all at the last entry: the whole order is shuffled anew and its first entry plays.
    player->setShuffle(true);
    player->setRepeatMode(Player::RepeatMode::all);
    for (int i = 0; i < 3 && player->currentIndex() != 2; ++i)
        player->next();
    ASSERT_EQ(player->currentIndex(), 2);
    const std::vector<QUuid> before = player->order();
    player->next();
    EXPECT_EQ(player->current()->id, player->order().front());
    EXPECT_TRUE(std::ranges::is_permutation(player->order(), before));
}

TEST_F(PlayerQueueTest, TheMarkerAnnouncesOnlyRealChanges) {
    PlaybackMarker& marker = *player->marker();
    QSignalSpy ids(&marker, &PlaybackMarker::currentIDChanged), playing(&marker, &PlaybackMarker::playingChanged);
    player->play(a, {a, b}, library, QStringLiteral("Alle Titel"));
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(playing.count(), 1);
    player->next();
    EXPECT_EQ(marker.currentID(), b.id);
    EXPECT_EQ(ids.count(), 2) << "one change per new track";
    EXPECT_EQ(playing.count(), 1) << "it played on";
    player->pause();
    EXPECT_EQ(ids.count(), 2);
    EXPECT_FALSE(marker.isPlaying(b.id));
    EXPECT_TRUE(marker.isCurrent(b.id));
    player->setPlaying(false);
    EXPECT_EQ(playing.count(), 2) << "nothing new, nothing told";
    player->resume();
    EXPECT_TRUE(marker.isPlaying(b.id));
    EXPECT_FALSE(marker.isPlaying(a.id));
    player->stop();
    EXPECT_FALSE(marker.currentID());
    EXPECT_FALSE(marker.playing());
}

TEST_F(PlayerQueueTest, StoredPreferences) {
    player->setShuffle(true);
    player->cycleRepeatMode();
    player->setAutoMix(true);
    player->setCrossfade(10);
    makePlayer();
    EXPECT_TRUE(player->shuffle());
    EXPECT_EQ(player->repeatMode(), Player::RepeatMode::all);
    EXPECT_TRUE(player->autoMix());
    EXPECT_EQ(player->crossfade(), 10);

    struct Case {
        QVariant repeat, crossfade;
        Player::RepeatMode expectedRepeat;
        double expectedCrossfade;
    } cases[] = {
        {QStringLiteral("one"), 0.0, Player::RepeatMode::one, 0},
        {QStringLiteral("ALL"), QStringLiteral("lang"), Player::RepeatMode::off, 6},
        {QString(), 16, Player::RepeatMode::off, 16},
        {3, QVariant(), Player::RepeatMode::off, 6},
    };
    for (const Case& k : cases) {
        QSettings defaults = stored::userDefaults();
        defaults.setValue(QStringLiteral("playerRepeat"), k.repeat);
        defaults.setValue(QStringLiteral("playerCrossfade"), k.crossfade);
        defaults.sync();
        makePlayer();
        EXPECT_EQ(player->repeatMode(), k.expectedRepeat) << k.repeat.toString().toStdString();
        EXPECT_EQ(player->crossfade(), k.expectedCrossfade) << k.crossfade.toString().toStdString();
    }
    EXPECT_EQ(Player::label(Player::RepeatMode::all), QStringLiteral("Alle wiederholen"));
    EXPECT_EQ(Player::repeatMode(QStringLiteral("one")), Player::RepeatMode::one);
}

}  // namespace
}  // namespace marovelle
