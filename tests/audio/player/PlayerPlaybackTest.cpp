#include <QSignalSpy>

#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "audio/player/PlaybackMarker.h"
#include "library/settings/AppSettings.h"
#include "platform/audio/FakeAudioHardware.h"

namespace marovelle {
namespace {

using test::fileTrack;
using test::ids;
using test::track;

class PlayerPlaybackTest : public test::PlayerFixture {};

// Outputs that appear when told to; their streams are pulled by the test.
class PulledHardware : public test::FakeAudioHardware {
public:
    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t, const AudioStreamFormat&, AudioOutputStream::RenderCallback render) override {
        if (!defaultDevice)
            return std::unexpected(AudioStreamError::deviceMissing);
        auto opened = std::make_unique<test::PulledStream>(std::move(render));
        stream = opened.get();
        return opened;
    }
    test::PulledStream* stream = nullptr;
};

TEST_F(PlayerPlaybackTest, AFilePlaysToItsEndWhereItStaysUntilResumed) {
    const Player::Track song = fileTrack("Song", 3);
    QSignalSpy marker(player->marker(), &PlaybackMarker::currentIDChanged);
    player->play(song, {song}, library, QStringLiteral("Liste"));
    EXPECT_TRUE(player->isPlaying()) << "playing while the file opens";
    waitOpen();
    ASSERT_TRUE(player->audio());
    EXPECT_NEAR(player->duration(), 3.0, 0.01);
    EXPECT_TRUE(player->marker()->isPlaying(song.id));
    EXPECT_EQ(marker.count(), 1);

    render(1.0);
    EXPECT_NEAR(player->time(), 0.9, 0.15) << "the ticker follows the file";
    EXPECT_NEAR(listened, 1.0, 0.15);
    const QUuid run = player->listeningSession();
    render(2.5);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), player->duration());
    EXPECT_EQ(player->current(), song) << "the track stays";
    EXPECT_EQ(played, 2) << "a short track that ended counts as played";
    EXPECT_EQ(playedIDs, ids({song}));
    EXPECT_FALSE(player->marker()->isPlaying(song.id));

    player->resume();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NE(player->listeningSession(), run);
    render(0.5);
    EXPECT_NEAR(player->position(), 0.5, 0.05) << "again from the start";
    EXPECT_EQ(played, 2) << "counted once per load";
}

TEST_F(PlayerPlaybackTest, TheSameTrackAgainResumesWhereItStands) {
    const Player::Track song = fileTrack("Song", 3);
    player->play(song, {song}, library, QStringLiteral("Liste"));
    waitOpen();
    render(1.0);
    player->pause();
    const QUuid run = player->listeningSession();
    const std::shared_ptr<PlayerAudio> audio = player->audio();
    player->play(song, {song, fileTrack("Other", 2)}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player->audio(), audio) << "not reloaded";
    EXPECT_EQ(player->listeningSession(), run);
    EXPECT_NEAR(player->position(), 1.0, 0.05);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlayerPlaybackTest, WithoutAnOutputThePlayerSaysSoAndPlaysOnceThereIsOne) {
    PulledHardware hardware;
    Player::Services services;
    services.hardware = &hardware;
    makePlayer(std::move(services));
    const Player::Track song = fileTrack("Song", 3);
    player->play(song, {song}, library, QStringLiteral("Liste"));
    waitOpen();
    EXPECT_EQ(player->lastError(), QStringLiteral("Es ist kein Audioausgang verfügbar."));
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->audio()) << "the file stays open";

    hardware.defaultDevice = 1;
    player->resume();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->lastError());
    ASSERT_TRUE(hardware.stream && hardware.stream->running);
    std::vector<float> out(480 * 2);
    for (int i = 0; i < 50; ++i)
        hardware.stream->render(out.data(), 2, 480);
    EXPECT_NEAR(player->position(), 0.5, 0.01) << "the stream carries the track";

    // Without open files the stream closes after a while.
    player->stop();
    clock.advance(PlayerOutput::kPollMs * (PlayerOutput::kIdlePolls + 1));
    EXPECT_FALSE(player->output().isStreaming());
}

TEST_F(PlayerPlaybackTest, SeeksWhileOpeningAndOnAnOpenFile) {
    const Player::Track song = fileTrack("Song", 3);
    player->play(song, {song}, library, QStringLiteral("Liste"));
    player->seek(100);
    EXPECT_EQ(positionChanges, 1) << "told at once";
    EXPECT_EQ(player->time(), 100);
    waitOpen();
    EXPECT_NEAR(player->position(), 2.95, 1e-6) << "clamped to the real length once open";

    struct Case {
        double to, expected;
    } cases[] = {{1.5, 1.5}, {1e9, 2.95}, {-4, 0}};
    for (const Case& c : cases) {
        player->seek(c.to);
        EXPECT_NEAR(player->position(), c.expected, 1e-6) << c.to;
    }
    const int told = positionChanges;
    player->seek(std::numeric_limits<double>::infinity());
    player->seek(std::nan(""));
    EXPECT_EQ(positionChanges, told) << "a position that is no number changes nothing";
    EXPECT_NEAR(player->position(), 0, 1e-6);
}

TEST_F(PlayerPlaybackTest, OnlyTheNewestOfTwoLoadsIsUsed) {
    const Player::Track first = fileTrack("First", 3), second = fileTrack("Second", 2);
    player->load(first, true);
    player->load(second, true);
    // One worker opens them in turn: the first file is open before the second and is dropped.
    waitOpen();
    EXPECT_EQ(player->current(), second);
    ASSERT_TRUE(player->audio());
    EXPECT_NEAR(player->duration(), 2.0, 0.01);
}

TEST_F(PlayerPlaybackTest, AnUnplayableFileShowsTheErrorAndStays) {
    Player::Track missing = track("Fehlt");
    missing.url = QUrl::fromLocalFile(QStringLiteral("/nirgends/fehlt.mp3"));
    const Player::Track song = fileTrack("Song", 2);
    player->play(missing, {missing, song}, library, QStringLiteral("Liste"));
    waitOpen();
    EXPECT_EQ(player->lastError(), QStringLiteral("Diese Datei kann der eingebaute Player nicht abspielen."));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->current(), missing) << "the queue does not move on";
    EXPECT_FALSE(player->audio());
    EXPECT_TRUE(player->marker()->isCurrent(missing.id));
    player->resume();
    EXPECT_FALSE(player->isPlaying());

    player->next();
    EXPECT_FALSE(player->lastError()) << "the next load clears it";
}

TEST_F(PlayerPlaybackTest, LeavingATrackEarlyCountsAsASkip) {
    const Player::Track song = fileTrack("Song", 40), other = fileTrack("Other", 2);
    struct Case {
        double at;
        bool skipped;
    } cases[] = {{2.9, false}, {3.05, true}, {30.5, false}};
    for (const Case& c : cases) {
        skippedIDs.clear();
        player->play(song, {song, other}, library, QStringLiteral("Liste"));
        waitOpen();
        render(c.at);
        player->next();
        EXPECT_EQ(!skippedIDs.empty(), c.skipped) << c.at;
        player->stop();
    }
    EXPECT_EQ(playedIDs, ids({song})) << "the play past 30 s counted";
}

TEST_F(PlayerPlaybackTest, RepeatOneRestartsAndCountsTheFirstPassOnly) {
    const Player::Track song = fileTrack("Song", 1);
    player->setRepeatMode(Player::RepeatMode::one);
    player->play(song, {song, fileTrack("Other", 2)}, library, QStringLiteral("Liste"));
    waitOpen();
    std::vector<QUuid> runs{player->listeningSession()};
    for (int pass = 0; pass < 2; ++pass) {
        render(1.1);
        runs.push_back(player->listeningSession());
    }
    EXPECT_EQ(player->current(), song);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(played, 2);
    EXPECT_EQ(positionChanges, 2);
    EXPECT_EQ(QSet<QUuid>(runs.begin(), runs.end()).size(), 3u) << "a new run per pass";
}

TEST_F(PlayerPlaybackTest, AtTheEndOfAQueueTheNextTrackPlays) {
    const Player::Track first = fileTrack("First", 1), second = fileTrack("Second", 2);
    player->play(first, {first, second}, library, QStringLiteral("Liste"));
    waitOpen();
    render(1.1);
    EXPECT_EQ(player->current(), second);
    EXPECT_TRUE(player->isPlaying());
    waitOpen();
    render(0.5);
    EXPECT_NEAR(player->position(), 0.5, 0.05);
}

TEST_F(PlayerPlaybackTest, VolumeMuteAndTempoReachTheFile) {
    AppSettings settings;
    settings.setPlayerVolume(0.5);
    Player::Services services;
    services.settings = &settings;
    makePlayer(std::move(services));
    EXPECT_EQ(player->volume(), 0.5);

    const Player::Track song = fileTrack("Song", 3);
    player->setTempo(8);
    player->play(song, {song}, library, QStringLiteral("Liste"));
    waitOpen();
    EXPECT_DOUBLE_EQ(player->audio()->rate(), 1.08) << "the tempo set before the load";
    player->setTempo(0);
    EXPECT_EQ(player->audio()->rate(), 1.0);
    render(0.1);
    EXPECT_FLOAT_EQ(player->audio()->gain(), 0.5f);

    player->setLiveVolume(1.4);
    render(0.1);
    EXPECT_FLOAT_EQ(player->audio()->gain(), 1.0f) << "a live volume is heard at once, clamped";
    EXPECT_EQ(player->volume(), 0.5);
    player->setMuted(true);
    render(0.1);
    EXPECT_FLOAT_EQ(player->audio()->gain(), 0.0f);
    QSignalSpy stored(&settings, &AppSettings::playerVolumeChanged);
    player->setVolume(0.5);
    EXPECT_EQ(stored.count(), 0) << "the same volume is not written again";
    EXPECT_FALSE(player->liveVolume());
    player->setVolume(0.7);
    EXPECT_EQ(settings.playerVolume(), 0.7) << "stored while muted";
    render(0.1);
    EXPECT_FLOAT_EQ(player->audio()->gain(), 0.0f);
    player->setMuted(false);
    render(0.1);
    EXPECT_FLOAT_EQ(player->audio()->gain(), 0.7f);

    player->stop();
    makePlayer();
    EXPECT_EQ(player->volume(), 0.85) << "without settings";
}

TEST_F(PlayerPlaybackTest, AnExternalPreviewPausesAndHoldsTheAudio) {
    const Player::Track song = fileTrack("Song", 3), other = fileTrack("Other", 2);
    player->play(song, {song, other}, library, QStringLiteral("Liste"));
    waitOpen();
    player->pauseForExternalPreview();
    EXPECT_FALSE(player->isPlaying());
    allowed = false;
    player->resume();
    EXPECT_FALSE(player->isPlaying());
    player->play(other, {song, other}, library, QStringLiteral("Liste"));
    EXPECT_EQ(player->current(), other) << "a new track only becomes current";
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->audio()->track()->url(), song.url.toLocalFile());
    allowed = true;
    player->resume();
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlayerPlaybackTest, CoverWaveformAndTempoComeFromTheFile) {
    const Player::Track song = test::coverTrack("Klick");
    player->play(song, {song}, library, QStringLiteral("Liste"));
    waitOpen();
    QTRY_VERIFY_WITH_TIMEOUT(!player->artwork().isNull() && player->waveform(), 20000);
    EXPECT_EQ(player->artwork().size(), QSize(64, 64));
    EXPECT_EQ(player->waveform()->amplitude.size(), std::size_t(Player::kWaveformPoints));
    ASSERT_TRUE(player->bpm());
    EXPECT_NEAR(*player->bpm(), 120, 2);
    player->setTempo(-10);
    EXPECT_NEAR(*player->effectiveBPM(), *player->bpm() * 0.9, 1e-9);
}

}  // namespace
}  // namespace marovelle
