#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/core/TrackAudio.h"
#include "audio/player/Player.h"
#include "audio/player/PlayerAudio.h"
#include "library/settings/StoredValue.h"
#include "platform/audio/GeneratedAudio.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle::test {

// A track without a file: it never opens, so the player stays "opening" until events run.
inline Player::Track track(const char* title) { return {QUuid::createUuid(), QString::fromUtf8(title), std::nullopt}; }

// A track of a file made at test time: `seconds` of a constant level (left `level`, right half
// of it) at 44.1 kHz stereo, under a title.
inline Player::Track fileTrack(const char* title, double seconds, double level = 0.5) {
    const QString path = generateAudio(QStringLiteral("player-%1-%2.wav").arg(seconds).arg(level),
                                       QStringLiteral("%1|%2").arg(level).arg(level / 2), 44100, seconds);
    Player::Track t = track(title);
    t.url = QUrl::fromLocalFile(path);
    return t;
}

// An MP3 of clicks at 120 BPM with a 64 × 64 red picture in its tags, under a title.
inline Player::Track coverTrack(const char* title, double seconds = 12) {
    const QString path =
        QDir(tempRoot()).filePath(QStringLiteral("generated-audio/player-cover-%1.mp3").arg(seconds));
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("aevalsrc=exprs='if(lt(mod(t,0.5),0.02),0.8*sin(2*PI*80*t),0)':s=44100:d=%1")
                          .arg(seconds),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:s=64x64:d=1"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                      QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
                      QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-disposition:v"),
                      QStringLiteral("attached_pic"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                      QStringLiteral("-y"), path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
    }
    Player::Track t = track(title);
    t.url = QUrl::fromLocalFile(path);
    return t;
}

inline std::vector<QUuid> ids(std::initializer_list<Player::Track> tracks) {
    std::vector<QUuid> out;
    for (const Player::Track& t : tracks)
        out.push_back(t.id);
    return out;
}

// A player on a manual clock with an offline output, its credits counted. Its stored
// preferences are cleared first, so that no test inherits another's.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings defaults = stored::userDefaults();
        for (const char* key : {"playerShuffle", "playerRepeat", "playerAutoMix", "playerCrossfade"})
            defaults.remove(QLatin1String(key));
        makePlayer();
    }

    void makePlayer(Player::Services services = {}) {
        player.reset();
        services.localPlaybackAllowed = [this] { return allowed; };
        services.addListening = [this](double seconds) { listened += seconds; };
        services.recordTrackPlayed = [this](int points) { played += points; };
        services.recordCrossfade = [this](int points) { crossfades += points; };
        services.recordQueuedNext = [this](int points) { queuedNext += points; };
        player = std::make_unique<Player>(clock, work, std::move(services));
        player->onTrackPlayed = [this](const QUuid& id) { playedIDs.push_back(id); };
        player->onTrackSkipped = [this](const QUuid& id) { skippedIDs.push_back(id); };
        player->onPlaybackPositionChanged = [this] { ++positionChanges; };
    }

    // Until the pending load has opened its file (or failed), and the file is decoded.
    void waitOpen() {
        QTRY_VERIFY_WITH_TIMEOUT(player->audio() || player->lastError(), 20000);
        if (player->audio())
            QTRY_VERIFY_WITH_TIMEOUT(player->audio()->track()->isComplete(), 20000);
        QCoreApplication::processEvents();
    }

    // Plays `seconds` of output the way a device would pull it, with the clock keeping pace.
    void render(double seconds) {
        constexpr std::uint32_t block = 480;  // 10 ms
        std::vector<float> out(block * 2);
        for (long blocks = std::lround(seconds * 100); blocks > 0; --blocks) {
            player->output().render(out.data(), 2, block);
            clock.advance(10);
        }
    }

    ManualClock clock;
    // One worker: files open in the order they were asked for.
    BackgroundWork work{BackgroundWork::Options{1, 1}};
    std::unique_ptr<Player> player;
    bool allowed = true;
    double listened = 0;
    int played = 0, crossfades = 0, queuedNext = 0, positionChanges = 0;
    std::vector<QUuid> playedIDs, skippedIDs;
    Player::QueueSource library{Player::QueueSource::library, {}};
};

}  // namespace marovelle::test
