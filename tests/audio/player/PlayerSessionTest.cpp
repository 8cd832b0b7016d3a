#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "PlayerFixture.h"

namespace marovelle {
namespace {

using test::fileTrack;
using test::ids;
using test::track;

class PlayerSessionTest : public test::PlayerFixture {
protected:
    Player::Track a = track("A"), b = track("B"), c = track("C"), d = track("D"), x = track("X");
};

TEST_F(PlayerSessionTest, SessionStateOfAPlayerWithoutFile) {
    EXPECT_FALSE(player->sessionState());
    player->play(b, {a, b, c}, library, QStringLiteral("Liste"));
    player->seek(42);
    const auto state = player->sessionState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->current, b);
    EXPECT_EQ(state->position, 42) << "the stored position while the file opens";
    EXPECT_EQ(state->order, ids({a, b, c}));
    EXPECT_EQ(state->name, QStringLiteral("Liste"));
}

// The snapshot's identities are kept beside the queue; after every kind of change, and already
// when the change is announced, they must say what the full state says.
TEST_F(PlayerSessionTest, SessionIDsFollowEveryQueueChange) {
    const auto matchesState = [&](const char* what) {
        const auto state = player->sessionState();
        const auto taken = player->sessionIDs();
        ASSERT_EQ(bool(state), bool(taken)) << what;
        if (!state)
            return;
        std::vector<QUuid> queue;
        for (const Player::Track& t : state->queue)
            queue.push_back(t.id);
        EXPECT_EQ(*taken->queue, queue) << what;
        EXPECT_EQ(taken->order, state->order) << what;
        EXPECT_EQ(taken->manualIDs, state->manualIDs) << what;
        EXPECT_EQ(taken->current, state->current) << what;
        EXPECT_EQ(taken->name, state->name) << what;
    };
    int announced = 0;
    QObject::connect(player.get(), &Player::queueChanged, player.get(), [&] {
        ++announced;
        matchesState("on the announcement");
    });
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"play", [&] { player->play(b, {a, b, c}, library, QStringLiteral("Liste")); }},
        {"enqueue", [&] { player->enqueue(d); }},
        {"play next", [&] { player->playNext(x); }},
        {"source list", [&] { player->sourceListChanged({a, c, d}, library); }},
        {"restore", [&] { player->restore({library, "Set", {c, a}, ids({c, a}), {}, {}, {}, a, 0}); }},
    };
    matchesState("nothing loaded");
    for (const auto& [what, step] : steps) {
        step();
        matchesState(what);
    }
    EXPECT_GE(announced, 4);
}

TEST_F(PlayerSessionTest, RestoreRepairsWhatDoesNotFit) {
    struct Case {
        const char* what;
        Player::SessionState state;
        std::vector<QUuid> queue, order;
        QSet<QUuid> excluded, guests, manual;
    };
    const Player::QueueSource source{Player::QueueSource::playlist, x.id};
    const Case cases[] = {
        {"a current track missing from the queue leads queue and order",
         {source, "Set", {a, b}, ids({a, b}), {}, {}, {}, c, 0},
         ids({c, a, b}), ids({c, a, b}), {}, {}, {}},
        {"the first of two entries of one id wins, in queue and order",
         {source, "Set", {a, b, a}, ids({b, a, b}), {}, {}, {}, a, 0},
         ids({a, b}), ids({b, a}), {}, {}, {}},
        {"unknown order ids go, missing queue tracks follow unless excluded",
         {source, "Set", {a, b, c, d}, {x.id, c.id, a.id}, {}, {}, {d.id}, a, 0},
         ids({a, b, c, d}), ids({c, a, b}), {d.id}, {}, {}},
        {"the current track is never excluded; sets drop what left the queue",
         {source, "Set", {a, b}, ids({a, b}), {}, {x.id, b.id}, {a.id, x.id}, a, 0},
         ids({a, b}), ids({a, b}), {}, {b.id}, {}},
        {"manual ids outside the order or of the current track go",
         {source, "Set", {a, b, c}, ids({a, b, c}), {a.id, b.id, c.id}, {}, {c.id}, a, 0},
         ids({a, b, c}), ids({a, b}), {c.id}, {}, {b.id}},
    };
    for (const Case& k : cases) {
        player->restore(k.state);
        std::vector<QUuid> queue;
        for (const Player::Track& t : player->queue())
            queue.push_back(t.id);
        EXPECT_EQ(queue, k.queue) << k.what;
        EXPECT_EQ(player->order(), k.order) << k.what;
        EXPECT_EQ(player->excludedIDs(), k.excluded) << k.what;
        EXPECT_EQ(player->guestIDs(), k.guests) << k.what;
        EXPECT_EQ(player->manualIDs(), k.manual) << k.what;
        EXPECT_EQ(player->source(), source);
        EXPECT_EQ(player->current(), k.state.current);
        EXPECT_FALSE(player->isPlaying()) << "restored paused";
    }
}

TEST_F(PlayerSessionTest, RestoredPositionIsAppliedWhenTheFileOpens) {
    const Player::Track song = fileTrack("Song", 3);
    player->restore({library, "Alle Titel", {song}, {song.id}, {}, {}, {}, song, 0});
    EXPECT_EQ(positionChanges, 0) << "a position of 0 needs no seek";
    player->restore({library, "Alle Titel", {song}, {song.id}, {}, {}, {}, song, 90});
    waitOpen();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->position(), 2.95, 1e-6) << "just before the end of a shorter track";
    render(0.2);
    EXPECT_NEAR(player->position(), 2.95, 1e-6) << "paused";
}

TEST_F(PlayerSessionTest, TakeOverPutsTheQueueBackAndLoadsTheHandedBackTrack) {
    player->play(b, {a, b, c}, library, QStringLiteral("Liste"));
    player->playNext(x);
    player->removeFromUpNext(c.id);
    const Player::LiveSession session = player->liveSession();

    Player::Track deckCopy = x;
    deckCopy.title = QStringLiteral("X (vom Deck)");
    EXPECT_FALSE(player->takeOver({c, 12, true, 1}, session)) << "dropped from what was to come";
    EXPECT_FALSE(player->current());

    ASSERT_TRUE(player->takeOver({deckCopy, 12, false, 0.7}, session));
    EXPECT_EQ(player->current(), deckCopy);
    EXPECT_FALSE(player->isPlaying()) << "loaded paused, as handed back";
    EXPECT_EQ(player->time(), 12);
    EXPECT_EQ(player->queue()[3], deckCopy) << "the deck's copy replaces the queue's";
    EXPECT_EQ(player->order(), ids({a, b, x}));
    EXPECT_FALSE(player->manualIDs().contains(x.id)) << "a loaded track loses its mark";
    EXPECT_EQ(player->guestIDs(), QSet<QUuid>{x.id});
    EXPECT_EQ(player->excludedIDs(), QSet<QUuid>{c.id});
}

TEST_F(PlayerSessionTest, SourceListChangesFollowTheListAndKeepWhatWasQueuedByHand) {
    const Player::QueueSource playlist{Player::QueueSource::playlist, QUuid::createUuid()};
    player->play(b, {a, b, c, d}, playlist, QStringLiteral("Set"));
    player->playNext(x);  // a guest from elsewhere, right after b
    QSignalSpy queue(player.get(), &Player::queueChanged), order(player.get(), &Player::orderChanged);

    player->sourceListChanged({a, c}, Player::QueueSource{Player::QueueSource::library, {}});
    player->sourceListChanged({a, b, c, d}, playlist);
    EXPECT_EQ(queue.count() + order.count(), 0) << "another source, or nothing new, publishes nothing";

    // The playing track left the playlist, d was renamed.
    Player::Track renamed = d;
    renamed.title = QStringLiteral("D neu");
    player->sourceListChanged({c, a, renamed}, playlist);
    EXPECT_EQ(player->queue(), (std::vector<Player::Track>{b, c, a, renamed, x}));
    EXPECT_EQ(player->order(), ids({b, x, c, a, d})) << "the guest stays right after the entry before it";
    EXPECT_EQ(player->current(), b);

    queue.clear();
    order.clear();
    Player::Track retitled = a;
    retitled.title = QStringLiteral("A neu");
    player->sourceListChanged({c, retitled, renamed}, playlist);
    EXPECT_EQ(queue.count(), 1);
    EXPECT_EQ(order.count(), 0) << "only metadata changed";
}

TEST_F(PlayerSessionTest, ShuffledSourcesPlaceNewTracksAfterTheCurrentOne) {
    player->setShuffle(true);
    player->play(b, {a, b, c}, library, QStringLiteral("Alle Titel"));
    const std::vector<QUuid> before = player->order();
    const Player::Track n1 = track("N1"), n2 = track("N2"), n3 = track("N3");
    player->sourceListChanged({a, b, c, n1, n2, n3}, library);
    const std::vector<QUuid>& after = player->order();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.front(), b.id) << "nothing lands before the current track";
    std::vector<QUuid> old = after;
    std::erase_if(old, [&](const QUuid& id) { return id == n1.id || id == n2.id || id == n3.id; });
    EXPECT_EQ(old, before) << "the order around them stays";
}

TEST_F(PlayerSessionTest, UpdatedMetadataAndItsCover) {
    std::vector<std::pair<QUrl, std::function<void(const QImage&)>>> loads;
    Player::Services services;
    services.artworkImage = [&](const QUrl& url, std::function<void(const QImage&)> done) {
        loads.emplace_back(url, std::move(done));
    };
    makePlayer(std::move(services));
    player->play(b, {a, b}, library, QStringLiteral("Liste"));

    Player::Track newA = a;
    newA.title = QStringLiteral("A neu");
    player->updateTrack(newA);
    EXPECT_EQ(player->queue()[0], newA);
    EXPECT_TRUE(loads.empty()) << "only the current track's cover is fetched";

    Player::Track covered = b;
    covered.artworkURL = QUrl(QStringLiteral("https://bilder.example/b.jpg"));
    player->updateTrack(covered);
    EXPECT_EQ(player->current(), covered);
    Player::Track recovered = covered;
    recovered.artworkURL = QUrl(QStringLiteral("https://bilder.example/b2.jpg"));
    player->updateTrack(recovered);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_TRUE(player->artwork().isNull()) << "only once the image is there";
    QImage red(8, 8, QImage::Format_RGB32), blue(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    loads[0].second(red);
    EXPECT_TRUE(player->artwork().isNull()) << "the image of a cover replaced meanwhile is dropped";
    loads[1].second(blue);
    EXPECT_EQ(player->artwork(), blue);

    recovered.artworkURL.reset();
    player->updateTrack(recovered);
    EXPECT_TRUE(player->artwork().isNull()) << "no cover, no artwork";
}

}  // namespace
}  // namespace marovelle
