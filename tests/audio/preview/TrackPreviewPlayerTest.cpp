#include "audio/preview/TrackPreviewPlayer.h"

#include "audio/preview/CuePreviewAudio.h"
#include "platform/audio/FakeAudioHardware.h"
#include "platform/work/BackgroundWork.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace marovelle {
namespace {

class StreamingHardware : public test::FakeAudioHardware {
public:
    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t device, const AudioStreamFormat&, AudioOutputStream::RenderCallback render) override {
        if (!find(device))
            return std::unexpected(AudioStreamError::deviceMissing);
        openedDevices.push_back(device);
        auto stream = std::make_unique<test::PulledStream>(std::move(render));
        lastStream = stream.get();
        return stream;
    }
    std::vector<std::uint32_t> openedDevices;
    test::PulledStream* lastStream = nullptr;
};

class FakePreview : public PreviewAudio {
public:
    explicit FakePreview(QString device, int* stops) : device(std::move(device)), stops(stops) {}
    std::optional<QString> currentDevice() const override { return device; }
    double currentTime() const override { return time; }
    void setCurrentTime(double seconds) override { time = seconds; }
    double duration() const override { return 10.02; }
    void setVolume(float v) override { volume = v; }
    bool isPlaying() const override { return playing; }
    bool play() override { return playing = playable; }
    void pause() override { playing = false; }
    void stop() override {
        playing = false;
        ++*stops;
    }
    QString device;
    int* stops;
    double time = 0;
    float volume = -1;
    bool playing = false;
    bool playable = true;
};

class TrackPreviewPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        hardware.add(1, QStringLiteral("master-uid"));
        hardware.add(2, QStringLiteral("phones-uid"));
        hardware.defaultDevice = 1;
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    }

    Job track(const QString& title, bool withFile = true) {
        Job job = Job::make(QStringLiteral("source"), title);
        const QString path = dir.filePath(title + QStringLiteral(".wav"));
        if (withFile) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        job.outputPath = path;
        return job;
    }

    // Opens instantly or on demand, with a fake preview on the requested output.
    void fakeOpen(TrackPreviewPlayer& player) {
        player.openAudio = [this](const QString&, const QString& output,
                                  std::function<void(TrackPreviewPlayer::OpenResult)> done) {
            if (deferOpens) {
                pending.push_back({output, std::move(done)});
                return;
            }
            auto preview = std::make_unique<FakePreview>(output, &stops);
            lastPreview = preview.get();
            done(std::unique_ptr<PreviewAudio>(std::move(preview)));
        };
    }
    void completePending(std::size_t index) {
        auto preview = std::make_unique<FakePreview>(pending[index].first, &stops);
        lastPreview = preview.get();
        pending[index].second(std::unique_ptr<PreviewAudio>(std::move(preview)));
    }

    QTemporaryDir dir;
    BackgroundWork work;
    StreamingHardware hardware;
    std::unique_ptr<QSettings> settings;
    bool deferOpens = false;
    std::vector<std::pair<QString, std::function<void(TrackPreviewPlayer::OpenResult)>>> pending;
    FakePreview* lastPreview = nullptr;
    int stops = 0;
};

TEST(TrackPreviewPlayerSeekTest, SeekTimeCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double fraction, duration, expected;
    };
    for (const Case& c : {Case{0.5, 10.02, 5.0}, Case{2, 10, 9.98}, Case{-1, 10, 0}, Case{0.5, 0, 0},
                          Case{nan, 10, 0}, Case{0.5, INFINITY, 0}})
        EXPECT_NEAR(TrackPreviewPlayer::seekTime(c.fraction, c.duration), c.expected, 1e-12)
            << c.fraction << " " << c.duration;
}

TEST_F(TrackPreviewPlayerTest, StoredSettingsAreReadClampedAndWritten) {
    settings->setValue(TrackPreviewPlayer::kVolumeKey, 1.7);
    settings->setValue(TrackPreviewPlayer::kOutputKey, QStringLiteral("phones-uid"));
    TrackPreviewPlayer player(hardware, work, settings.get());
    EXPECT_EQ(player.volume(), 1.0);
    EXPECT_EQ(player.outputUID(), QStringLiteral("phones-uid"));
    player.setVolume(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(player.volume(), 0.0);
    EXPECT_EQ(settings->value(TrackPreviewPlayer::kVolumeKey).toDouble(), 0.0);
    player.setVolume(1.7);
    EXPECT_EQ(settings->value(TrackPreviewPlayer::kVolumeKey).toDouble(), 1.0);
    player.setOutputUID(QString());
    EXPECT_EQ(settings->value(TrackPreviewPlayer::kOutputKey).toString(), QString());

    settings->setValue(TrackPreviewPlayer::kVolumeKey, QStringLiteral("nan"));
    EXPECT_EQ(TrackPreviewPlayer(hardware, work, settings.get()).volume(), 0.65);
}

TEST_F(TrackPreviewPlayerTest, NeverOffersTheSetsOwnOutput) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("master-uid"));
    player.start(track(QStringLiteral("a")), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Wähle eine separate Audioausgabe zum Vorhören."));
    EXPECT_TRUE(player.showsRouting());
    EXPECT_FALSE(player.trackID());

    // Nothing chosen and no DJ headphones: no output either.
    player.setOutputUID(QString());
    player.start(track(QStringLiteral("a")), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Wähle eine separate Audioausgabe zum Vorhören."));

    player.setOutputUID(QStringLiteral("phones-uid"));
    player.start(track(QStringLiteral("a")), 0.5);
    ASSERT_NE(lastPreview, nullptr);
    EXPECT_EQ(lastPreview->device, QStringLiteral("phones-uid"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.error());
    EXPECT_NEAR(lastPreview->time, 5.0, 1e-12);
    EXPECT_FLOAT_EQ(lastPreview->volume, 0.65f);
}

TEST_F(TrackPreviewPlayerTest, MissingFileIsReported) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("phones-uid"));
    player.start(track(QStringLiteral("gone"), false), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Die Audiodatei ist nicht mehr verfügbar."));
    EXPECT_FALSE(player.isLoading());
    Job none = track(QStringLiteral("b"));
    none.outputPath.reset();
    player.start(none, 0);
    EXPECT_EQ(player.error(), QStringLiteral("Die Audiodatei ist nicht mehr verfügbar."));
}

TEST_F(TrackPreviewPlayerTest, ToggleStopsWhileLoadingPausesWhilePlayingAndRestartsAtTheEnd) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("phones-uid"));
    const Job a = track(QStringLiteral("a"));

    deferOpens = true;
    player.toggle(a);
    EXPECT_TRUE(player.isLoading());
    player.toggle(a);
    EXPECT_FALSE(player.isLoading());
    EXPECT_FALSE(player.trackID());
    completePending(0);  // a stale open is stopped silently
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(player.error());
    EXPECT_FALSE(player.audio());

    deferOpens = false;
    player.toggle(a);
    EXPECT_TRUE(player.isPlaying());
    player.toggle(a);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(lastPreview->playing);
    lastPreview->time = 10.02;  // finished
    player.toggle(a);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(lastPreview->time, 0.0);

    // The end reached: the track stays selected, not playing.
    lastPreview->playing = false;
    player.tick();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.trackID(), a.id);
}

TEST_F(TrackPreviewPlayerTest, ASecondStartDiscardsTheFirstOpen) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("phones-uid"));
    deferOpens = true;
    const Job a = track(QStringLiteral("a")), b = track(QStringLiteral("b"));
    player.start(a, 0);
    player.start(b, 0);
    completePending(0);
    EXPECT_FALSE(player.audio());
    EXPECT_EQ(player.trackID(), b.id);
    EXPECT_TRUE(player.isLoading());
    completePending(1);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.title(), QStringLiteral("b"));
}

TEST_F(TrackPreviewPlayerTest, OpenFailuresAndRefusedPlayCarryTheirMessages) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("phones-uid"));
    player.openAudio = [](const QString&, const QString&, std::function<void(TrackPreviewPlayer::OpenResult)> done) {
        done(std::unexpected(QStringLiteral("kaputt")));
    };
    player.start(track(QStringLiteral("a")), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Diese Audiodatei konnte nicht zum Vorhören geöffnet werden."));
    EXPECT_FALSE(player.trackID());

    // Opened on another output than asked for.
    player.openAudio = [this](const QString&, const QString&, std::function<void(TrackPreviewPlayer::OpenResult)> done) {
        done(std::unique_ptr<PreviewAudio>(std::make_unique<FakePreview>(QStringLiteral("master-uid"), &stops)));
    };
    player.start(track(QStringLiteral("b")), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Die gewählte Audioausgabe konnte nicht geöffnet werden."));
    EXPECT_EQ(stops, 1);

    fakeOpen(player);
    deferOpens = true;
    player.start(track(QStringLiteral("c")), 0);
    auto preview = std::make_unique<FakePreview>(pending[0].first, &stops);
    preview->playable = false;
    pending[0].second(std::unique_ptr<PreviewAudio>(std::move(preview)));
    EXPECT_EQ(player.error(), QStringLiteral("Die gewählte Audioausgabe konnte nicht geöffnet werden."));
    EXPECT_FALSE(player.audio());
}

TEST_F(TrackPreviewPlayerTest, UnpluggingTheOutputStopsWithAMessageAndNewDevicesStartNothing) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    EXPECT_EQ(hardware.listeners.size(), 2u);
    player.setOutputUID(QStringLiteral("phones-uid"));
    player.start(track(QStringLiteral("a")), 0);
    ASSERT_TRUE(player.isPlaying());

    hardware.add(3, QStringLiteral("new-uid"));
    player.refreshDevices();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.outputs().size(), 3u);

    std::erase_if(hardware.devices, [](const auto& d) { return d.id == 2; });
    for (auto& listener : hardware.listeners)
        listener.callback();
    QCoreApplication::processEvents();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.trackID());
    EXPECT_EQ(player.error(),
              QStringLiteral("Vorhören gestoppt: Die separate Audioausgabe ist nicht mehr verfügbar."));

    player.detach();
    EXPECT_TRUE(hardware.listeners.empty());
}

TEST_F(TrackPreviewPlayerTest, FollowsTheDJHeadphonesOnlyOnTheProgramsOwnSettings) {
    TrackPreviewPlayer other(hardware, work, settings.get());
    other.sharedHeadphones = [] { return QStringLiteral("phones-uid"); };
    EXPECT_FALSE(other.followsHeadphones());
    EXPECT_EQ(other.effectiveOutputUID(), QString());

    TrackPreviewPlayer player(hardware, work);
    player.setOutputUID(QString());
    fakeOpen(player);
    player.attach(QStringLiteral("master-uid"));
    QString headphones = QStringLiteral("phones-uid");  // routing "device"
    player.sharedHeadphones = [&] { return headphones; };
    EXPECT_TRUE(player.followsHeadphones());
    player.start(track(QStringLiteral("a")), 0);
    ASSERT_TRUE(player.isPlaying());
    EXPECT_EQ(lastPreview->device, QStringLiteral("phones-uid"));

    // Routing changes to channels: the open preview is on the wrong output now.
    auto voice = std::make_shared<CuePreviewVoice>();
    headphones = kCuePreviewOutputID;
    player.cuePath = [&]() -> std::optional<CuePreviewPath> {
        CuePreviewPath::Engine engine;
        engine.running = true;
        engine.routing = HeadphoneRouting::channels;
        engine.voice = voice;
        return CuePreviewPath::forEngine(engine);
    };
    player.headphonesChanged();
    EXPECT_FALSE(player.trackID());
    player.start(track(QStringLiteral("b")), 0);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(lastPreview->device, kCuePreviewOutputID);
    EXPECT_EQ(player.resolvedOutput()->name, QStringLiteral("Kopfhörer 3/4"));

    // Routing off: no output.
    headphones.clear();
    player.headphonesChanged();
    player.start(track(QStringLiteral("c")), 0);
    EXPECT_EQ(player.error(), QStringLiteral("Wähle eine separate Audioausgabe zum Vorhören."));
}

// A 16-bit stereo WAV file of a constant level.
void writeWave(const QString& path, int frames, int rate) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = quint32(frames) * 4;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int i = 0; i < frames * 2; ++i)
        out << qint16(8000);
}

TEST_F(TrackPreviewPlayerTest, DefaultOpenPlaysTheFileOnTheChosenDeviceNeverOnTheMaster) {
    TrackPreviewPlayer player(hardware, work, settings.get());
    player.attach(QStringLiteral("master-uid"));
    player.setOutputUID(QStringLiteral("phones-uid"));
    Job job = Job::make(QStringLiteral("source"), QStringLiteral("Song"));
    job.outputPath = dir.filePath(QStringLiteral("song.wav"));
    writeWave(*job.outputPath, 48000, 48000);
    player.start(job, 0);
    const QDeadlineTimer deadline(10000);
    while (player.isLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(player.isPlaying()) << (player.error() ? player.error()->toStdString() : "");
    EXPECT_EQ(hardware.openedDevices, std::vector<std::uint32_t>{2});
    ASSERT_NE(hardware.lastStream, nullptr);
    EXPECT_TRUE(hardware.lastStream->running);
    EXPECT_EQ(player.audio()->currentDevice(), QStringLiteral("phones-uid"));

    // The stream carries the file once decoding reached it.
    std::vector<float> out(2 * 512);
    float peak = 0;
    while (!deadline.hasExpired() && peak == 0) {
        for (int i = 0; i < 20; ++i) {
            hardware.lastStream->render(out.data(), 2, 512);
            for (float s : out)
                peak = std::max(peak, std::abs(s));
        }
    }
    EXPECT_GT(peak, 0.1f);
    player.stop();
    EXPECT_FALSE(player.audio());
}

} // namespace
} // namespace marovelle
