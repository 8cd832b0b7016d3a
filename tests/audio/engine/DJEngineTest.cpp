#include "audio/engine/DJEngine.h"

#include "audio/preview/CuePreviewAudio.h"
#include "platform/audio/FakeAudioHardware.h"
#include "audio/core/RealtimeGuard.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/TestWave.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/midi/ControllerAudio.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "audio/sets/RecordingFailure.h"
#include "platform/audio/AudioFileDecoder.h"
#include "audio/preview/TrackPreviewPlayer.h"
#include "library/settings/StoredValue.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace marovelle {
namespace {

// A device layer whose streams are pulled by the test.
class StreamingHardware : public test::FakeAudioHardware {
public:
    struct Stream : AudioOutputStream {
        StreamingHardware* owner = nullptr;
        AudioStreamFormat format;
        RenderCallback render;
        bool running = false;
        ~Stream() override {
            if (owner && owner->open == this)
                owner->open = nullptr;
        }
        bool start() override { return running = true; }
        void stop() override { running = false; }
        bool isRunning() const override { return running; }
        double sampleRate() const override { return format.sampleRate; }
        int channels() const override { return format.channels; }
        std::uint32_t framesPerBuffer() const override { return 256; }
        double outputLatency() const override { return 0; }
        std::uint64_t callbackCount() const override { return 0; }
        std::uint64_t xrunCount() const override { return 0; }
        RenderPriority raiseRenderPriority() override {
            ++priorityAsks;
            return owner->priority;
        }
        int priorityAsks = 0;
    };

    RenderPriority priority = RenderPriority::refused;

    Stream* open = nullptr;
    std::uint32_t openedOn = 0;
    int opened = 0;

    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t device, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) override {
        if (!find(device) && device < 1000)
            return std::unexpected(AudioStreamError::deviceMissing);
        auto stream = std::make_unique<Stream>();
        stream->owner = this;
        stream->format = format;
        stream->render = std::move(render);
        open = stream.get();
        openedOn = device;
        ++opened;
        return stream;
    }

    // Pulls one buffer; interleaved output of the stream's channels.
    std::vector<float> pull(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames * open->format.channels), 0.0f);
        open->render(out.data(), open->format.channels, static_cast<std::uint32_t>(frames));
        return out;
    }
};

DJEngine::Options offline(double rate = 44100) {
    DJEngine::Options options;
    options.offline = true;
    options.sampleRate = rate;
    return options;
}

double peak(const std::vector<float>& interleaved, int channels, int channel) {
    double p = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += static_cast<std::size_t>(channels))
        p = std::max(p, double(std::abs(interleaved[i])));
    return p;
}

TEST(DJEngineTest, BuildingAnEngineLeavesTheCurrentOneAloneWhichIsHeldWeakly) {
    BackgroundWork work;
    ManualClock clock;
    auto first = std::make_unique<DJEngine>(work, clock, offline());
    DJEngine::setCurrent(first.get());
    {
        DJEngine second(work, clock, offline());
        EXPECT_EQ(DJEngine::current(), first.get());
    }
    EXPECT_EQ(DJEngine::current(), first.get());
    first.reset();
    EXPECT_EQ(DJEngine::current(), nullptr) << "closed DJ mode";
    first = std::make_unique<DJEngine>(work, clock, offline());
    EXPECT_EQ(first->deckA()->side, DJEngine::Side::a);
    EXPECT_EQ(first->deckB()->side, DJEngine::Side::b);
    EXPECT_EQ(DJEngine::label(DJEngine::Side::b), QStringLiteral("B"));
}

TEST(DJEngineTest, OfflineEngineStartsMasterOnlyAndOffersNoDevicePath) {
    BackgroundWork work;
    ManualClock clock;
    DJEngine engine(work, clock, offline());
    EXPECT_TRUE(engine.isOffline());
    EXPECT_EQ(engine.channelPlan(), OutputChannelPlan::masterOnly(2, 0, 0, true));
    EXPECT_TRUE(engine.start());
    EXPECT_TRUE(engine.isRunning());
    EXPECT_FALSE(engine.masterDevice());
    EXPECT_FALSE(CuePreviewPath::forEngine(engine.previewEngine()));
    EXPECT_EQ(engine.renderOffline(128).size(), 256u);
}

TEST(DJEngineTest, CrossfaderAndCueControlsReachTheCells) {
    BackgroundWork work;
    ManualClock clock;
    DJEngine engine(work, clock, offline());
    engine.mix()->setCrossfader(1);
    EXPECT_NEAR(engine.deckA()->core()->parameters.masterGain.load(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(engine.deckB()->core()->parameters.masterGain.load(), 1.0);
    engine.mix()->setCrossfader(0);
    EXPECT_DOUBLE_EQ(engine.deckA()->core()->parameters.masterGain.load(), 1.0);
    engine.mix()->setCueMix(0.2);
    engine.mix()->setHeadphoneVolume(1.2);
    EXPECT_DOUBLE_EQ(engine.cueMixer()->mix.load(), 0.2);
    EXPECT_DOUBLE_EQ(engine.cueMixer()->volume.load(), 1.2);
}

TEST(DJEngineTest, CrossfaderCurve) {
    const struct {
        double x;
        bool forB;
        double sharpness, gain;
    } cases[] = {
        {0, false, 0, 1},   {0, true, 1, 1},    {-1, true, 0, 0},  {1, false, 0.5, 0},
        {0.5, false, 0, std::sin(std::numbers::pi / 4)},  {0.9, false, 1, 1},  // sharp: full until the edge
        {-0.5, false, 0, 1}, {std::nan(""), true, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(DJEngine::crossfaderGain(c.x, c.forB, c.sharpness), c.gain, 1e-12) << c.x << " " << c.forB;
}

TEST(DJEngineTest, TransitionBeats) {
    const double nan = std::nan("");
    const struct {
        std::optional<double> intro, outro;
        double expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 32}, {0.0, -4.0, 32},  {nan, std::nullopt, 32}, {17.0, 64.0, 16},
        {64.0, 33.0, 32},                 {300.0, 999.0, 128}, {2.0, std::nullopt, 4}, {std::nullopt, 7.9, 4},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DJEngine::transitionBeats(32, c.intro, c.outro), c.expected);
}

TEST(DJEngineTest, B2BCapturesAreDeckADeckBMasterAndSwitchTogether) {
    BackgroundWork work;
    ManualClock clock;
    DJEngine engine(work, clock, offline(48000));
    const auto captures = engine.b2bCaptures();
    EXPECT_EQ(captures[0], &engine.deckA()->core()->b2bCapture);
    EXPECT_EQ(captures[1], &engine.deckB()->core()->b2bCapture);
    EXPECT_EQ(captures[2], &engine.b2bMaster()->capture);
    engine.setB2BCapture(true);
    for (B2BAudioCapture* capture : captures)
        EXPECT_TRUE(capture->enabled.load());
    // The deck captures wait for the limiter's look-ahead; the master is taken after it.
    EXPECT_DOUBLE_EQ(captures[0]->delay.load(), 0.004);
    EXPECT_DOUBLE_EQ(captures[1]->delay.load(), 0.004);
    EXPECT_DOUBLE_EQ(captures[2]->delay.load(), 0.0);

    engine.renderOffline(256, 5'000'000'000);
    const auto frame = captures[2]->next(0);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->time, 5.0);
    EXPECT_DOUBLE_EQ(frame->rate, 48000);
    EXPECT_TRUE(captures[0]->next(0));

    engine.setB2BCapture(false);
    for (B2BAudioCapture* capture : captures)
        while (capture->frames.pop()) {
        }
    engine.renderOffline(256, 6'000'000'000);
    for (B2BAudioCapture* capture : captures)
        EXPECT_FALSE(capture->next(0));
}

TEST(DJEngineTest, BothDecksMixIntoTheMasterAndTheMasterCaptureHearsIt) {
    BackgroundWork work;
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(path, 44100, 2.0, 0.0));
    DJEngine engine(work, clock, offline());
    engine.start();
    int done = 0;
    engine.deckA()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    engine.deckB()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 10000));
    engine.deckA()->play();
    engine.renderOffline(4410);
    const double one = peak(engine.renderOffline(4410), 2, 0);
    EXPECT_GT(one, 0.3);
    engine.deckB()->play();
    engine.renderOffline(4410);
    const double two = peak(engine.renderOffline(4410), 2, 0);
    EXPECT_GT(two, 1.6 * one) << "in phase, both decks add up";

    engine.mix()->setCrossfader(-1);
    engine.renderOffline(4410);
    EXPECT_NEAR(peak(engine.renderOffline(4410), 2, 0), one, 0.05 * one);

    engine.setB2BCapture(true);
    engine.renderOffline(64, 1'000'000'000);
    const auto frame = engine.b2bCaptures()[2]->next(0);
    ASSERT_TRUE(frame);
    EXPECT_NE(frame->left, 0.0f);
}

TEST(DJEngineTest, TheMasterChainFoldsLimitsAndMetersWhatTheSettingsAsk) {
    BackgroundWork work;
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("left.wav"));
    // 0.9 on the left only: both decks in phase sum to 1.8 there and stay silent on the right.
    ASSERT_TRUE(test::writeWave(path, 48000, 96000, [](std::int64_t i, int ch) {
        return ch == 0 ? 0.9 * std::sin(2 * std::numbers::pi * 220.0 * double(i) / 48000) : 0.0;
    }));
    stored::userDefaults().clear();
    DJSettings settings;
    DJEngine::Options options = offline(48000);
    options.settings = &settings;
    DJEngine engine(work, clock, options);
    stored::userDefaults().clear();

    ASSERT_EQ(engine.limiterLatency(), std::optional(0.004));
    EXPECT_TRUE(engine.status()->master().limiter);
    EXPECT_FALSE(engine.status()->master().mono);
    // The headphones wait as long as the master does.
    EXPECT_EQ(engine.deckA()->core()->cueBus.available(), 192);

    int done = 0;
    engine.deckA()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    engine.deckB()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 10000));
    ASSERT_TRUE(engine.start());
    engine.deckA()->play();
    engine.deckB()->play();
    const auto settle = [&] {
        engine.renderOffline(4800);
        engine.masterLevels().take();
        return engine.renderOffline(4800);
    };

    auto out = settle();
    EXPECT_LE(peak(out, 2, 0), PeakLimiter::kCeiling + 1e-4);
    EXPECT_GT(peak(out, 2, 0), 0.95);
    EXPECT_LT(peak(out, 2, 1), 1e-6);
    const auto [left, right] = engine.masterLevels().take();
    EXPECT_GT(left, 0.9f);
    EXPECT_LT(right, 1e-4f);

    settings.setMonoMaster(true);
    EXPECT_TRUE(engine.status()->master().mono);
    out = settle();
    const double folded = peak(out, 2, 0);
    EXPECT_NEAR(peak(out, 2, 1), folded, 1e-6);

    settings.setMasterLimiter(false);
    settings.setMonoMaster(false);
    EXPECT_FALSE(engine.status()->master().limiter);
    EXPECT_EQ(engine.limiterLatency(), std::nullopt);
    EXPECT_EQ(engine.deckA()->core()->cueBus.available(), 0);
    out = settle();
    const double unlimited = peak(out, 2, 0);
    EXPECT_GT(unlimited, 1.2);
    EXPECT_NEAR(folded, unlimited / 2, 0.02) << "the fold halves the sum of both sides";
    stored::userDefaults().clear();
}

TEST(DJEngineTest, SplitRoutingPansTheMasterLeftAndTheCueRight) {
    BackgroundWork work;
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(path, 44100, 2.0, 0.0));
    stored::userDefaults().clear();
    DJSettings settings;
    DJEngine::Options options = offline();
    options.settings = &settings;
    DJEngine engine(work, clock, options);
    engine.start();
    settings.setHeadphoneRouting(HeadphoneRouting::split);
    DeckSettings noAutoCue;
    noAutoCue.autoCueOnLoad = false;  // a loaded deck would go to the headphones by itself
    settings.setDeckSettings(noAutoCue);
    stored::userDefaults().clear();
    EXPECT_EQ(engine.activeRouting(), HeadphoneRouting::split);
    // The decks send mono to the left already; the master's own fold stays out of it.
    settings.setMonoMaster(true);
    EXPECT_FALSE(engine.status()->master().mono);
    EXPECT_FALSE(engine.masterMono());
    EXPECT_DOUBLE_EQ(engine.deckA()->core()->parameters.monoOutput.load(), 1.0);
    EXPECT_DOUBLE_EQ(engine.deckA()->core()->parameters.headphoneRouting.load(), 1.0);

    int done = 0;
    engine.deckA()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 10000));
    engine.deckA()->play();
    engine.mix()->setCueMix(0);  // pre-listen only: nothing is cued, so the right side stays quiet
    engine.renderOffline(4410);
    auto out = engine.renderOffline(4410);
    EXPECT_GT(peak(out, 2, 0), 0.2);
    EXPECT_LT(peak(out, 2, 1), 1e-3);

    engine.deckA()->core()->parameters.headphone.store(1);  // cue button
    engine.renderOffline(4410);
    out = engine.renderOffline(4410);
    EXPECT_GT(peak(out, 2, 1), 0.1);
}

class LiveEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        stored::userDefaults().clear();
        settings = std::make_unique<DJSettings>();
        hardware.add(1, QStringLiteral("builtin"), 2);
        hardware.add(2, QStringLiteral("controller"), 4);
        hardware.defaultDevice = 1;
        options.hardware = &hardware;
        options.settings = settings.get();
        options.headphonePair = [this](const AudioOutputDevice& device, int current) {
            return ControllerAudio::headphonePair(device, current, profiles);
        };
    }
    void TearDown() override { stored::userDefaults().clear(); }
    std::unique_ptr<DJSettings> settings;
    std::vector<ControllerProfile> profiles;
    StreamingHardware hardware;
    BackgroundWork work;
    ManualClock clock;
    DJEngine::Options options;
};

TEST_F(LiveEngineTest, PlaysOnTheChosenDeviceOrTheSystemOutput) {
    DJEngine engine(work, clock, options);
    EXPECT_DOUBLE_EQ(engine.sampleRate(), 48000);
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(hardware.openedOn, 1u);
    EXPECT_EQ(engine.status()->master().state, MasterStatus::State::system);
    EXPECT_EQ(engine.masterDevice(), 1u);

    settings->setOutputDeviceUID(QStringLiteral("controller"));  // restarts
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(hardware.openedOn, 2u);
    EXPECT_EQ(engine.status()->master().state, MasterStatus::State::chosen);
    EXPECT_EQ(engine.status()->master().deviceName, QStringLiteral("controller Name"));

    settings->setOutputDeviceUID(QStringLiteral("gone"));
    EXPECT_EQ(hardware.openedOn, 1u);
    EXPECT_EQ(engine.status()->master().state, MasterStatus::State::fallback);
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(hardware.open, nullptr);
}

// The device callback of the whole graph (two playing decks, cue node on the phones pair, master
// capture on) never allocates, frees, locks or waits.
TEST_F(LiveEngineTest, TheDeviceCallbackStaysRealtimeSafe) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(path, 44100, 4.0, 0.0));
    settings->setOutputDeviceUID(QStringLiteral("controller"));
    settings->setHeadphoneRouting(HeadphoneRouting::channels);
    DJEngine engine(work, clock, options);
    int done = 0;
    engine.deckA()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    engine.deckB()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 10000));
    ASSERT_TRUE(engine.start());
    ASSERT_NE(hardware.open, nullptr);
    engine.deckA()->play();
    engine.deckB()->play();
    engine.deckA()->core()->parameters.headphone.store(1);
    engine.setB2BCapture(true);
    // The whole master chain at work: fold, limiter, meter, recorder and a pad.
    settings->setMonoMaster(true);
    engine.recordingFolder = dir.path();
    engine.startRecording();
    ASSERT_TRUE(engine.status()->isRecording());
    engine.sampler()->playPad(0);

    StreamingHardware::Stream* stream = hardware.open;
    const int channels = stream->format.channels;
    std::vector<float> buffer(static_cast<std::size_t>(256 * channels));
    double loudest = 0;
    const auto violations = test::runAsRenderThread([&] {
        for (int block = 0; block < 500; ++block) {  // about 2.7 s at 48 kHz
            stream->render(buffer.data(), channels, 256);
            for (const float v : buffer)
                loudest = std::max(loudest, double(std::abs(v)));
        }
    });
    EXPECT_EQ(violations.allocations, 0);
    EXPECT_EQ(violations.deallocations, 0);
    EXPECT_EQ(violations.waits, 0);
    EXPECT_GT(loudest, 0.1) << "the decks were heard";
    engine.stopRecording();
    EXPECT_TRUE(engine.status()->recording().last);
}

TEST_F(LiveEngineTest, TheStatusSaysWhenTheRenderThreadRunsWithoutRealtimePriority) {
    DJEngine engine(work, clock, options);
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(engine.status()->renderPriority(), RenderPriority::unknown);
    engine.tick();
    EXPECT_EQ(engine.status()->renderPriority(), RenderPriority::refused);
    EXPECT_FALSE(engine.status()->realtimeProblem().isEmpty());
    engine.tick();
    EXPECT_EQ(hardware.open->priorityAsks, 1) << "an answer is not asked again";

    // A new stream asks afresh.
    hardware.priority = RenderPriority::fifo;
    engine.restart(true);
    engine.tick();
    EXPECT_EQ(engine.status()->renderPriority(), RenderPriority::fifo);
    EXPECT_TRUE(engine.status()->realtimeProblem().isEmpty());
}

TEST_F(LiveEngineTest, ARecordingOfTheMasterIsKeptWithItsNoteTracklistAndCueSheet) {
    QTemporaryDir dir;
    QStringList notes;
    int credits = 0;
    options.performer = [] { return QStringLiteral("DJ \"Nacht\"\nEule\r"); };
    options.noteRecording = [&](const QString& name, const QDateTime&) { notes << name; };
    options.creditRecordedMix = [&] { ++credits; };
    options.setLog = [] {
        SetLog log = SetLog::fresh(QDateTime::currentDateTime().addSecs(-60));
        SetLog::Entry entry;
        entry.id = QUuid::createUuid();
        entry.track = QUuid::createUuid();
        entry.title = QStringLiteral("Erster Titel");
        entry.heard = QDateTime::currentDateTime().addSecs(-30);
        entry.deck = QStringLiteral("A");
        log.entries.push_back(entry);
        return std::optional(log);
    };
    DJEngine engine(work, clock, options);
    engine.recordingFolder = dir.filePath(QStringLiteral("Mixe"));

    engine.startRecording();
    EXPECT_FALSE(engine.status()->isRecording());
    EXPECT_EQ(engine.status()->recording().error, std::optional(description(RecordingFailure::engineStopped)));

    ASSERT_TRUE(engine.start());
    engine.startRecording();
    ASSERT_TRUE(engine.status()->isRecording()) << engine.status()->recording().error.value_or(QString()).toStdString();
    const QString empty = *engine.status()->recording().current;
    EXPECT_TRUE(QFileInfo(empty).fileName().startsWith(QStringLiteral("Mix "))) << empty.toStdString();
    engine.stopRecording();
    EXPECT_FALSE(QFile::exists(empty)) << "nothing was recorded";
    EXPECT_EQ(engine.status()->recording().error, std::optional(description(RecordingFailure::noAudio)));

    engine.startRecording();
    const QString url = *engine.status()->recording().current;
    engine.sampler()->playPad(6);  // three seconds of riser
    for (int block = 0; block < 300; ++block) {
        hardware.pull(480);
        if (block % 2 == 0)
            engine.tick();
    }
    EXPECT_EQ(std::trunc(engine.status()->recording().seconds), 2) << "whole seconds while recording";
    engine.stopRecording();
    const EngineStatus::Recording& done = engine.status()->recording();
    EXPECT_EQ(done.last, std::optional(url));
    EXPECT_FALSE(done.error);
    EXPECT_FALSE(done.warning);
    EXPECT_NEAR(done.seconds, 3.0, 0.01);
    EXPECT_EQ(credits, 1);
    EXPECT_EQ(notes, QStringList{QFileInfo(url).fileName()});
    QFile cue(QFileInfo(url).path() + u'/' + QFileInfo(url).completeBaseName() + QStringLiteral(".cue"));
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly)) << cue.fileName().toStdString();
    const QString sheet = QString::fromUtf8(cue.readAll());
    EXPECT_TRUE(sheet.contains(QStringLiteral("PERFORMER \"DJ NachtEule\""))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("Erster Titel")));
    auto file = AudioFileDecoder::open(url);
    ASSERT_TRUE(file);
    EXPECT_NEAR(double((*file)->frameLength()) / 48000, 3.0, 0.05);

    // Stopping the DJ mode ends a running recording first.
    engine.startRecording();
    hardware.pull(4800);
    engine.stop();
    EXPECT_FALSE(engine.status()->isRecording());
}

TEST_F(LiveEngineTest, ChannelsRoutingRendersFourChannelsOntoTheDevicePairs) {
    settings->setOutputDeviceUID(QStringLiteral("controller"));
    settings->setHeadphoneRouting(HeadphoneRouting::channels);
    settings->setHeadphoneChannel(2);
    DJEngine engine(work, clock, options);  // takes the settings as they stand
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(engine.channelPlan().renderChannels, 4);
    EXPECT_EQ(engine.channelPlan().channelMap, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::active);
    EXPECT_EQ(engine.status()->phones().pair, 2);
    ASSERT_NE(hardware.open, nullptr);
    EXPECT_EQ(hardware.open->format.channels, 4);

    // The phones test tone sounds on the phones pair only.
    engine.startTestTone(RoutingTone::Target::phones);
    const auto out = hardware.pull(4800);
    EXPECT_LT(peak(out, 4, 0), 1e-6);
    EXPECT_GT(peak(out, 4, 2), 0.05);

    // The preview can use the headphone path, named after the pair.
    const auto path = CuePreviewPath::forEngine(engine.previewEngine());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->voice, engine.cueMixer()->preview);
    EXPECT_EQ(path->device.name, QStringLiteral("controller Name · Kopfhörer 3/4"));
}

TEST_F(LiveEngineTest, ChannelsRoutingWithoutAPhonesPairFallsBackToMasterOnly) {
    DJEngine engine(work, clock, options);
    settings->setHeadphoneRouting(HeadphoneRouting::channels);  // the stereo system output
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::missing);
    EXPECT_EQ(engine.activeRouting(), HeadphoneRouting::off);
    EXPECT_EQ(engine.channelPlan().renderChannels, 2);
    EXPECT_FALSE(CuePreviewPath::forEngine(engine.previewEngine()));
}

TEST_F(LiveEngineTest, MasterPairOnLaterChannelsUsesAChannelMap) {
    DJEngine engine(work, clock, options);
    settings->setOutputDeviceUID(QStringLiteral("controller"));
    settings->setMasterChannel(2);
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(engine.status()->master().pair, 2);
    engine.startTestTone(RoutingTone::Target::master);
    const auto out = hardware.pull(4800);
    EXPECT_LT(peak(out, 4, 0), 1e-6);
    EXPECT_GT(peak(out, 4, 2), 0.05);
}

TEST_F(LiveEngineTest, DeviceRoutingBuildsACueLinkOnlyForARunningEngine) {
    hardware.add(3, QStringLiteral("phones"), 2);
    hardware.linkChannelsPerRead = {4};
    DJEngine engine(work, clock, options);
    settings->setHeadphoneDeviceUID(QStringLiteral("phones"));
    settings->setHeadphoneRouting(HeadphoneRouting::device);
    EXPECT_FALSE(engine.cueLink()) << "not started: no link";
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::pending);

    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.cueLink());
    EXPECT_EQ(hardware.openedOn, engine.cueLink()->id);
    EXPECT_EQ(engine.masterDevice(), 1u);
    EXPECT_EQ(engine.channelPlan().phonesFirst, 2);
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::active);

    settings->setHeadphoneRouting(HeadphoneRouting::off);
    EXPECT_FALSE(engine.cueLink());
    EXPECT_EQ(hardware.destroyedLinks.size(), 1u);
}

// Headphones on a device of their own that is plugged in after the start are joined at once while
// nothing plays; unplugged again, the next change says they are missing.
TEST_F(LiveEngineTest, AHeadphoneDeviceThatAppearsLaterIsJoined) {
    hardware.linkChannelsPerRead = {4};
    AudioDeviceWatcher watcher(hardware, clock);
    options.watcher = &watcher;
    settings->setHeadphoneDeviceUID(QStringLiteral("phones"));
    settings->setHeadphoneRouting(HeadphoneRouting::device);
    DJEngine engine(work, clock, options);
    ASSERT_TRUE(engine.start());
    EXPECT_FALSE(engine.cueLink());
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::missing);

    hardware.add(3, QStringLiteral("phones"), 2);
    watcher.refresh();
    ASSERT_TRUE(engine.cueLink());
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::active);

    engine.stop();
    settings->setHeadphoneRouting(HeadphoneRouting::off);
    settings->setHeadphoneRouting(HeadphoneRouting::device);
    std::erase_if(hardware.devices, [](const auto& d) { return d.id == 3; });
    watcher.refresh();
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::missing);
    hardware.add(3, QStringLiteral("phones"), 2);
    watcher.refresh();
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::ready) << "not running: ready for the start";
}

TEST_F(LiveEngineTest, ReserveChangeWaitsForBothDecksToStop) {
    hardware.find(1)->range = std::pair<double, double>{64, 4096};
    DJEngine engine(work, clock, options);
    engine.applyReserve();
    EXPECT_FALSE(engine.status()->reservePending());
    ASSERT_TRUE(engine.start());

    // With no deck playing a new reserve applies at once.
    settings->setAudioReserve(AudioReserve::Choice::balanced);
    EXPECT_FALSE(engine.status()->reservePending());
    EXPECT_EQ(hardware.find(1)->buffer, 256u);

    // A playing deck holds the change back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(path, 48000, 1.0, 0.0));
    int done = 0;
    engine.deckA()->load(test::waveTrack(path), [&](bool ok) { done += ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 10000));
    engine.deckA()->play();
    settings->setAudioReserve(AudioReserve::Choice::low);
    EXPECT_TRUE(engine.status()->reservePending());
    EXPECT_EQ(hardware.find(1)->buffer, 256u);

    engine.deckA()->pause();
    EXPECT_FALSE(engine.status()->reservePending());
    EXPECT_EQ(hardware.find(1)->buffer, 128u);  // "low"
    EXPECT_TRUE(engine.isRunning());
}

TEST_F(LiveEngineTest, OutputChangesRestartOnceAndABatchOnceAtItsEnd) {
    settings->setOutputDeviceUID(QStringLiteral("controller"));
    DJEngine engine(work, clock, options);
    ASSERT_TRUE(engine.start());
    EXPECT_EQ(hardware.openedOn, 2u);
    const int opens = hardware.opened;

    settings->setPitchRange(10);  // no output setting
    settings->setOutputDeviceUID(QStringLiteral("controller"));  // unchanged
    EXPECT_EQ(hardware.opened, opens);

    settings->setMasterChannel(2);
    EXPECT_EQ(hardware.opened, opens + 1);
    EXPECT_EQ(engine.status()->master().pair, 2);

    settings->batchingOutput = true;
    settings->setOutputDeviceUID(QStringLiteral("builtin"));
    settings->setMasterChannel(0);
    settings->setHeadphoneRouting(HeadphoneRouting::split);
    EXPECT_EQ(hardware.opened, opens + 1) << "held back by the batch";
    EXPECT_EQ(hardware.openedOn, 2u);
    settings->endOutputBatch();
    EXPECT_EQ(hardware.opened, opens + 2);
    EXPECT_EQ(hardware.openedOn, 1u);
    EXPECT_EQ(engine.activeRouting(), HeadphoneRouting::split);

    // A stopped engine takes the change without starting.
    engine.stop();
    settings->setHeadphoneRouting(HeadphoneRouting::off);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(hardware.opened, opens + 2);
    EXPECT_EQ(engine.activeRouting(), HeadphoneRouting::off);
}

TEST_F(LiveEngineTest, ASharpnessChangeReappliesTheChannelVolumes) {
    DJEngine::Options o = offline();
    o.settings = settings.get();
    settings->setCrossfaderSharpness(1);
    {
        DJEngine engine(work, clock, o);
        engine.mix()->setCrossfader(0.5);
        EXPECT_DOUBLE_EQ(engine.deckA()->core()->parameters.masterGain.load(), 1.0) << "sharp: full until the edge";
        settings->setCrossfaderSharpness(0);
        EXPECT_NEAR(engine.deckA()->core()->parameters.masterGain.load(), std::sin(std::numbers::pi / 4), 1e-12);
    }
    settings->setCrossfaderSharpness(0.5);  // the engine is gone; its hook must not reach it
}

TEST_F(LiveEngineTest, TheHeadphonePairOnASecondDeviceFollowsItsControllerLayout) {
    ControllerProfile profile;
    profile.id = QStringLiteral("maker.mixer");
    profile.name = QStringLiteral("Maker Mixer");
    profile.audio = ProfileAudio{{QStringLiteral("controller")}, {1, 2}, {3, 4}, std::nullopt};
    profiles = {profile};
    hardware.linkChannelsPerRead = {6};
    settings->setHeadphoneDeviceUID(QStringLiteral("controller"));
    settings->setHeadphoneRouting(HeadphoneRouting::device);
    DJEngine engine(work, clock, options);
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.cueLink());
    EXPECT_EQ(engine.status()->phones().pair, 2) << "the saved pair 1/2 would be the controller's master";
    EXPECT_EQ(engine.channelPlan().phonesFirst, 4);

    // A layout the sound card can't serve: the link goes, the master plays on.
    profiles.front().audio->headphones = {5, 6};
    engine.restart();
    EXPECT_FALSE(engine.cueLink());
    EXPECT_EQ(hardware.destroyedLinks.size(), 1u);
    EXPECT_EQ(engine.status()->phones().state, PhonesStatus::State::failed);
    EXPECT_EQ(engine.activeRouting(), HeadphoneRouting::off);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(hardware.openedOn, 1u);
}

TEST_F(LiveEngineTest, TestToneStartsTheAudioForAMomentWhenTheDJModeIsStopped) {
    DJEngine engine(work, clock, options);
    engine.startTestTone(RoutingTone::Target::master);
    ASSERT_NE(hardware.open, nullptr);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_GT(peak(hardware.pull(4800), 2, 0), 0.05);
    clock.advance(DJEngine::testToneMs - 1);
    EXPECT_NE(hardware.open, nullptr);
    clock.advance(1);
    EXPECT_EQ(hardware.open, nullptr);
}

TEST_F(LiveEngineTest, ThePreviewPlayerFollowsTheCurrentEngineAndTheDJHeadphones) {
    TrackPreviewPlayer player(hardware, work, nullptr, settings.get());
    EXPECT_FALSE(player.actualMainDevice());
    EXPECT_FALSE(player.cuePath());

    {
        DJEngine offlineEngine(work, clock, offline());
        DJEngine::setCurrent(&offlineEngine);  // never so in the program; the player checks anyway
        ASSERT_TRUE(offlineEngine.start());
        EXPECT_FALSE(player.actualMainDevice()) << "an offline engine has no main device";
    }

    DJEngine engine(work, clock, options);
    DJEngine::setCurrent(&engine);
    settings->setOutputDeviceUID(QStringLiteral("controller"));
    settings->setHeadphoneRouting(HeadphoneRouting::split);
    EXPECT_EQ(player.actualMainDevice(), 2u);
    EXPECT_FALSE(player.cuePath()) << "not running";
    ASSERT_TRUE(engine.start());
    const auto path = player.cuePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->device.name, QStringLiteral("controller Name · rechts"));

    // The headphones the preview follows are the DJ settings it was handed.
    settings->setHeadphoneDeviceUID(QStringLiteral("phones"));
    const struct {
        HeadphoneRouting routing;
        QString expected;
    } cases[] = {{HeadphoneRouting::off, QString()},
                 {HeadphoneRouting::split, kCuePreviewOutputID},
                 {HeadphoneRouting::channels, kCuePreviewOutputID},
                 {HeadphoneRouting::device, QStringLiteral("phones")}};
    for (const auto& c : cases) {
        settings->setHeadphoneRouting(c.routing);
        EXPECT_EQ(player.sharedHeadphones(), c.expected) << rawValue(c.routing).toStdString();
    }
}

} // namespace
} // namespace marovelle
