// DJ mode as the application runs it: the menu switches it, the engine's audio follows, and
// the player's track goes onto a deck and comes back.
#include <QTest>

#include <gtest/gtest.h>

#include "app/DJModeSwitch.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/deck/DeckMotion.h"
#include "audio/engine/DJEngine.h"
#include "audio/player/Player.h"
#include "audio/player/PlayerAudio.h"
#include "platform/audio/GeneratedAudio.h"

using namespace marovelle;

namespace {

Player::Track fileTrack(const char* title) {
    const QString path = test::generateAudio(QStringLiteral("dj-mode.wav"), QStringLiteral("0.3*sin(2*PI*440*t)"),
                                             22050, 4.0);
    Player::Track t{QUuid::createUuid(), QString::fromUtf8(title), std::nullopt};
    t.url = QUrl::fromLocalFile(path);
    return t;
}

}  // namespace

TEST(DJModeSwitch, ThePlayersTrackGoesOntoADeckAndComesBack) {
    MarovelleApp app;
    Player& player = app.player();
    DJDeck& deckA = *app.djEngine().deckA();
    const Player::Track song = fileTrack("Song");
    const Player::Track other = fileTrack("Other");
    player.play(song, {song, other}, {Player::QueueSource::library, {}}, QStringLiteral("Alle Titel"));
    player.seek(1.5);
    // Without a sound card the player says so and does not play.
    QTRY_VERIFY_WITH_TIMEOUT(player.audio() || player.lastError(), 10000);
    const bool sounding = player.isPlaying();
    EXPECT_TRUE(sounding || player.lastError() == u"Es ist kein Audioausgang verfügbar.");

    // Shift-Command-D: the engine starts (or says why it cannot) and deck A takes the track.
    ASSERT_TRUE(app.menu().triggerShortcut(QStringLiteral("Ctrl+Shift+D")));
    EXPECT_TRUE(app.ui().djMode());
    EXPECT_TRUE(app.djEngine().isRunning() || app.ui().toastText() == u"Keine Audioausgabe für den DJ-Modus gefunden.");
    QTRY_COMPARE_WITH_TIMEOUT(player.current().has_value(), false, 10000);
    ASSERT_TRUE(deckA.track());
    EXPECT_EQ(deckA.track()->id, song.id);
    // The deck hands back only a track it has finished loading (waveform and grid too).
    QTRY_COMPARE_WITH_TIMEOUT(deckA.isLoading(), false, 10000);
    EXPECT_EQ(deckA.isPlaying(), sounding) << "the deck goes on as the player was";
    deckA.play();
    // A deck plays only on a running engine; a machine without an output keeps it stopped.
    const bool audible = app.djEngine().isRunning();
    EXPECT_EQ(deckA.isPlaying(), audible);

    // With the deck playing, leaving asks first: the stakes come off the application's engine.
    if (audible) {
        ASSERT_TRUE(app.menu().triggerShortcut(QStringLiteral("Ctrl+Shift+D")));
        EXPECT_TRUE(app.ui().djMode());
        ASSERT_TRUE(app.ui().djExit());
        EXPECT_EQ(app.ui().djExit()->playing, QStringList{"Song"});
    }

    // The answer "Beenden": the louder deck goes back to the player, with the queue it had.
    deckA.seek(2.0);
    app.ui().setDJExit(std::nullopt);
    app.ui().setDjMode(false);
    EXPECT_FALSE(app.djEngine().isRunning());
    ASSERT_TRUE(player.current());
    EXPECT_EQ(player.current()->id, song.id);
    EXPECT_EQ(player.isPlaying(), audible);
    EXPECT_NEAR(player.time(), 2.0, 0.5);
    EXPECT_EQ(player.order(), (std::vector<QUuid>{song.id, other.id}));
    EXPECT_EQ(player.queueName(), u"Alle Titel");
    EXPECT_FALSE(deckA.isPlaying());
}

TEST(DJModeSwitch, LeavingBeforeTheDeckHasLoadedLeavesThePlayerAsItWas) {
    MarovelleApp app;
    Player& player = app.player();
    const Player::Track song = fileTrack("Song");
    player.play(song, {song}, {Player::QueueSource::library, {}}, QStringLiteral("Alle Titel"));
    QTRY_VERIFY_WITH_TIMEOUT(player.audio() || player.lastError(), 10000);
    const bool sounding = player.isPlaying();
    app.ui().setDjMode(true);
    app.ui().setDjMode(false);
    // However long the load takes: the player keeps its track.
    QTRY_COMPARE_WITH_TIMEOUT(app.djEngine().deckA()->isLoading(), false, 10000);
    ASSERT_TRUE(player.current());
    EXPECT_EQ(player.current()->id, song.id);
    EXPECT_EQ(player.isPlaying(), sounding);
}

TEST(DJModeSwitch, TheLouderDeckIsTheOneThatComesBack) {
    MarovelleApp app;
    DJEngine& engine = app.djEngine();
    const Player::Track first = fileTrack("Erster");
    const Player::Track second = fileTrack("Zweiter");
    engine.deckA()->load(first);
    engine.deckB()->load(second);
    QTRY_COMPARE_WITH_TIMEOUT(engine.deckA()->isLoading() || engine.deckB()->isLoading(), false, 10000);
    ASSERT_EQ(app.djMode().handovers().size(), 2u);
    // The crossfader over to B, the channel fader of A down: B is louder.
    engine.mix()->setCrossfader(0.8);
    engine.deckA()->controls()->setVolume(0.5);
    const auto handovers = app.djMode().handovers();
    EXPECT_GT(handovers[1].gain, handovers[0].gain);
    EXPECT_EQ(LivePlaybackTransfer::pick(handovers)->track.id, second.id);
}

TEST(DJModeSwitch, ATrackFromElsewhereComesBackAlone) {
    MarovelleApp app;
    Player& player = app.player();
    DJDeck& deckB = *app.djEngine().deckB();
    app.ui().setDjMode(true);
    const Player::Track found = fileTrack("Gefunden");
    deckB.load(found);
    QTRY_COMPARE_WITH_TIMEOUT(deckB.isLoading(), false, 10000);
    deckB.seek(3);
    app.ui().setDjMode(false);
    ASSERT_TRUE(player.current());
    EXPECT_EQ(player.current()->id, found.id);
    EXPECT_EQ(player.order(), (std::vector<QUuid>{found.id}));
    EXPECT_EQ(player.queueName(), u"DJ-Modus");
    EXPECT_FALSE(player.isPlaying()) << "paused, as the deck was";
    EXPECT_EQ(player.time(), 3);
}
