#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "audio/deck/DJDeck.h"
#include "audio/player/LivePlaybackTransfer.h"
#include "platform/audio/GeneratedAudio.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

Player::Track fileTrack(const QString& path, const char* title) {
    Player::Track t{QUuid::createUuid(), QString::fromUtf8(title), std::nullopt};
    t.url = QUrl::fromLocalFile(path);
    return t;
}

class LivePlaybackTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = test::generateAudio(QStringLiteral("handover.wav"), QStringLiteral("0.3*sin(2*PI*440*t)"),
                                                 22050, 3.0);
        ASSERT_FALSE(path.isEmpty());
        song = fileTrack(path, "Song");
        other = fileTrack(path, "Other");
        deck = std::make_unique<DJDeck>(Side::a, work, clock, settings);
        deck->attach(44100, nullptr);
        deck->engineRunning = [] { return true; };
        player.play(song, {song, other}, {Player::QueueSource::library, {}}, QStringLiteral("Alle Titel"));
    }

    // Starts a hand-over and records what its completion receives.
    void begin() {
        transfer.begin(player, *deck, [this](std::optional<Player::LiveSession> s) {
            ++calls;
            session = std::move(s);
        });
    }

    ManualClock clock;
    BackgroundWork work;
    DeckSettings settings;
    Player player{clock, work};
    std::unique_ptr<DJDeck> deck;
    LivePlaybackTransfer transfer;
    Player::Track song, other;
    int calls = 0;
    std::optional<Player::LiveSession> session;
};

TEST_F(LivePlaybackTransferTest, APausedTrackMovesOverAtItsPlaceAndTempo) {
    player.pause();
    player.seek(1.5);
    player.setTempo(4);
    begin();
    EXPECT_TRUE(transfer.isPreparing());
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    EXPECT_FALSE(transfer.isPreparing());
    EXPECT_FALSE(transfer.request());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->order, (std::vector<QUuid>{song.id, other.id}));
    EXPECT_FALSE(player.current()) << "the player hands its track over and stops";
    EXPECT_EQ(deck->track(), song);
    EXPECT_DOUBLE_EQ(deck->motion()->position(), 1.5);
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_EQ(deck->controls()->pitch(), 4);
}

TEST_F(LivePlaybackTransferTest, APlayingTrackKeepsPlayingOnTheDeck) {
    begin();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    ASSERT_TRUE(session);
    EXPECT_TRUE(deck->isPlaying());
}

TEST_F(LivePlaybackTransferTest, APlayerThatMovedOnKeepsPlaying) {
    begin();
    player.next();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    EXPECT_FALSE(session);
    EXPECT_EQ(player.current(), other);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(transfer.isPreparing());
}

TEST_F(LivePlaybackTransferTest, ASupersededOrFailedLoadAndAnEmptyPlayer) {
    int first = 0;
    transfer.begin(player, *deck, [&](std::optional<Player::LiveSession>) { ++first; });
    begin();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    EXPECT_EQ(first, 0) << "the replaced hand-over never completes";
    EXPECT_TRUE(session);

    player.play(fileTrack(QStringLiteral("/nirgends/fehlt.wav"), "Missing"), {}, {}, QStringLiteral("x"));
    calls = 0;
    begin();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    EXPECT_FALSE(session);
    EXPECT_TRUE(player.current()) << "a failed load leaves the player alone";

    player.stop();
    calls = 0;
    begin();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(session);
    EXPECT_FALSE(transfer.isPreparing());
}

TEST_F(LivePlaybackTransferTest, PickPrefersPlayingDecksThenGain) {
    // The position tells the decks apart.
    const auto h = [&](bool playing, double gain, double position = 0) {
        return LiveHandover{song, position, playing, gain};
    };
    struct Case {
        std::vector<LiveHandover> decks;
        std::optional<size_t> expected;
    } cases[] = {
        {{h(true, 0.8), h(true, 0.9)}, 1},
        {{h(false, 0.8), h(true, 0.2)}, 1},
        {{h(false, 0.3), h(false, 0.7)}, 1},
        {{h(true, 0.5, 1), h(true, 0.5, 2)}, 0},
        {{}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto picked = LivePlaybackTransfer::pick(cases[i].decks);
        if (!cases[i].expected) {
            EXPECT_FALSE(picked) << i;
            continue;
        }
        ASSERT_TRUE(picked) << i;
        EXPECT_EQ(*picked, cases[i].decks[*cases[i].expected]) << i;
    }
}

}  // namespace
}  // namespace marovelle
