#include <gtest/gtest.h>

#include <QTest>

#include "audio/player/Player.h"
#include "platform/audio/GeneratedAudio.h"
#include "platform/audio/PortAudioHardware.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "support/JackTestServer.h"

namespace marovelle {
namespace {

// The whole device path: a generated file played by the player through a JACK server on the
// dummy driver for a few seconds. Dropouts are for the benchmarks; here only that the
// server's callbacks carried the track along.
TEST(PlayerJackTest, AFilePlaysThroughTheServer) {
    test::JackTestServer server;
    ASSERT_TRUE(server.started()) << "jackd not found";
    qputenv("JACK_DEFAULT_SERVER", server.name().toUtf8());
    PortAudioHardware hardware;
    const auto device = server.waitForDevice(hardware);
    ASSERT_TRUE(device) << "no JACK output appeared: " << server.output().toStdString();

    const auto clock = Clock::system();
    BackgroundWork work;
    Player::Services services;
    services.hardware = &hardware;
    services.device = [id = *device](AudioHardware&) { return std::optional(id); };
    Player player(*clock, work, std::move(services));
    Player::Track song{QUuid::createUuid(), QStringLiteral("Sinus"), std::nullopt};
    song.url = QUrl::fromLocalFile(
        test::generateAudio(QStringLiteral("player-jack.wav"), QStringLiteral("0.3*sin(2*PI*440*t)"), 44100, 8));
    player.play(song, {song}, {Player::QueueSource::library, {}}, QStringLiteral("Alle Titel"));

    QTRY_VERIFY_WITH_TIMEOUT(player.output().isStreaming(), 10000);
    EXPECT_EQ(player.output().sampleRate(), 48000);
    QTRY_VERIFY_WITH_TIMEOUT(player.position() >= 3.0, 30000);
    const std::uint64_t callbacks = player.output().callbackCount();
    const double rendered = double(callbacks) * 256 / 48000;
    RecordProperty("callbacks", int(callbacks));
    // The track moved only as far as the callbacks rendered.
    EXPECT_LE(player.position(), rendered + 0.01);
    EXPECT_GE(player.time(), 2.5) << "the ticker follows";
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.lastError());

    player.pause();
    const double paused = player.position();
    const std::uint64_t at = player.output().callbackCount();
    QTRY_VERIFY_WITH_TIMEOUT(player.output().callbackCount() > at + 20, 10000);
    EXPECT_NEAR(player.position(), paused, 0.01) << "the stream runs on, the track stands";
}

}  // namespace
}  // namespace marovelle
