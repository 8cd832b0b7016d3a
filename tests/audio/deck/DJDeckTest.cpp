#include "audio/deck/DJDeck.h"
#include "audio/deck/TestWave.h"
#include "audio/engine/DJEngine.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace marovelle {
namespace {

constexpr int kRate = 44100;

double rms(const std::vector<float>& interleaved, int channels = 2) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
        sum += double(interleaved[i]) * interleaved[i];
        ++n;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

class DJDeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("quiet-then-tone.wav"));
        ASSERT_TRUE(test::writeQuietThenTone(path, kRate, 4.0, 2.0));
        DJEngine::Options options;
        options.offline = true;
        options.sampleRate = kRate;
        engine = std::make_unique<DJEngine>(work, clock, options);
        deck = engine->deckA();
        deck->runInBackground = [this](std::function<void()> work) { pending.push_back(std::move(work)); };
    }

    // The deck's next piece of file work, held back until the test runs it.
    std::function<void()> takeWork() {
        EXPECT_FALSE(pending.empty());
        if (pending.empty())
            return [] {};
        auto work = std::move(pending.front());
        pending.pop_front();
        return work;
    }
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    // Runs the deck's file work and delivers what it tells the deck, until nothing is left.
    void settle() {
        while (!pending.empty()) {
            takeWork()();
            deliver();
        }
    }

    // Loads through to the end of the decode; returns what the completion was called with.
    std::optional<bool> load(const QString& file) {
        std::optional<bool> result;
        int calls = 0;
        deck->load(test::waveTrack(file), [&](bool ok) {
            result = ok;
            ++calls;
        });
        settle();
        EXPECT_EQ(calls, 1);
        return result;
    }

    // Renders `seconds` of the master and lets the deck read back.
    std::vector<float> render(double seconds) {
        auto out = engine->renderOffline(static_cast<int>(seconds * kRate));
        deck->refreshFromCore();
        return out;
    }

    QTemporaryDir dir;
    QString path;
    BackgroundWork work;
    ManualClock clock;
    std::unique_ptr<DJEngine> engine;
    DJDeck* deck = nullptr;
    std::deque<std::function<void()>> pending;
};

TEST_F(DJDeckTest, LoadsPlaysAndSeeksThroughTheRenderCore) {
    QSignalSpy loading(deck, &DJDeck::isLoadingChanged);
    std::optional<bool> done;
    deck->load(test::waveTrack(path, QStringLiteral("Eins")), [&](bool ok) { done = ok; });
    // The track is the deck's at once; the audio follows.
    ASSERT_TRUE(deck->track());
    EXPECT_EQ(deck->track()->title, QStringLiteral("Eins"));
    EXPECT_TRUE(deck->isLoading());
    settle();
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(*done);
    EXPECT_FALSE(deck->isLoading());
    EXPECT_NEAR(deck->duration(), 4.0, 1e-3);

    // Not playing: silence, and the playhead stays.
    EXPECT_LT(rms(render(0.2)), 1e-4);
    EXPECT_NEAR(deck->motion()->position(), 0.0, 1e-9);

    deck->play();
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_LT(rms(render(0.5)), 1e-3);  // the quiet half
    EXPECT_NEAR(deck->motion()->position(), 0.5, 0.1);

    deck->seek(3.0);
    EXPECT_NEAR(deck->motion()->position(), 3.0, 1e-9);
    render(0.05);  // the jump crossfades in
    EXPECT_GT(rms(render(0.25)), 0.2);  // the tone
    EXPECT_NEAR(deck->motion()->position(), 3.3, 0.1);

    deck->seek(1.0);
    render(0.05);
    EXPECT_LT(rms(render(0.25)), 1e-3);

    deck->pause();
    EXPECT_FALSE(deck->isPlaying());
    render(0.05);
    EXPECT_LT(rms(render(0.1)), 1e-4);
}

TEST_F(DJDeckTest, SeekIsClampedToTheTrack) {
    ASSERT_EQ(load(path), true);
    const struct {
        double request, expected;
    } cases[] = {{-5, 0}, {2.5, 2.5}, {99, 4.0}, {4.0, 4.0}};
    for (const auto& c : cases) {
        deck->seek(c.request);
        EXPECT_NEAR(deck->motion()->position(), c.expected, 1e-3) << c.request;
        render(0.01);
        EXPECT_NEAR(deck->motion()->position(), c.expected, 1e-3) << c.request;
    }
    const double before = deck->motion()->position();
    deck->seek(std::nan(""));
    EXPECT_EQ(deck->motion()->position(), before);
}

TEST_F(DJDeckTest, PlayingIntoTheEndStopsAndPlayStartsAgainFromZero) {
    ASSERT_EQ(load(path), true);
    deck->seek(3.8);
    deck->play();
    render(0.5);
    EXPECT_TRUE(deck->hasEnded());
    EXPECT_FALSE(deck->isPlaying());
    EXPECT_NEAR(deck->motion()->position(), deck->duration(), 1e-9);
    EXPECT_DOUBLE_EQ(deck->remainingTime(), 0.0);

    deck->play();
    EXPECT_TRUE(deck->isPlaying());
    EXPECT_FALSE(deck->hasEnded());
    render(0.2);
    EXPECT_NEAR(deck->motion()->position(), 0.2, 0.1);
}

TEST_F(DJDeckTest, FailedLoadsCompleteOnceWithFalseAndAMessage) {
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(test::writeWave(empty, kRate, 0, [](std::int64_t, int) { return 0.0; }));

    EXPECT_EQ(load(dir.filePath(QStringLiteral("missing.wav"))), false);
    EXPECT_EQ(deck->loadError(), QStringLiteral("Audiodatei konnte nicht geöffnet werden. Bitte erneut laden."));
    EXPECT_FALSE(deck->isLoading());
    EXPECT_EQ(load(text), false);
    EXPECT_FALSE(deck->loadError().isEmpty());
    EXPECT_EQ(load(empty), false);
    EXPECT_EQ(deck->loadError(), QStringLiteral("Die Audiodatei enthält keine lesbaren Audiodaten."));

    EXPECT_EQ(load(path), true);
    EXPECT_TRUE(deck->loadError().isEmpty());
}

TEST_F(DJDeckTest, ANewerLoadEndsTheOlderOneWithFalse) {
    std::vector<std::pair<int, bool>> calls;
    deck->load(test::waveTrack(path), [&](bool ok) { calls.emplace_back(1, ok); });
    deck->load(test::waveTrack(path, QStringLiteral("Zwei")), [&](bool ok) { calls.emplace_back(2, ok); });
    settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(1, false));
    EXPECT_EQ(calls[1], std::make_pair(2, true));
    EXPECT_EQ(deck->track()->title, QStringLiteral("Zwei"));
}

TEST_F(DJDeckTest, TheDecodeTellsTheDeckWhenTheTrackIsLoaded) {
    std::optional<bool> done;
    deck->load(test::waveTrack(path), [&](bool ok) { done = ok; });
    takeWork()();  // opens the file
    deliver();
    ASSERT_TRUE(deck->audio());
    EXPECT_TRUE(deck->isLoading()) << "nothing decoded yet";
    const auto timers = deck->findChildren<QTimer*>();
    EXPECT_TRUE(std::ranges::none_of(timers, &QTimer::isActive)) << "nothing polls the decode";

    auto decode = takeWork();
    QCoreApplication::processEvents();
    EXPECT_TRUE(deck->isLoading());
    EXPECT_FALSE(done);
    decode();
    EXPECT_TRUE(deck->isLoading()) << "told on the main thread, not from the decode";
    deliver();
    EXPECT_FALSE(deck->isLoading());
    EXPECT_EQ(done, true);
    EXPECT_NEAR(deck->duration(), 4.0, 1e-3);
    EXPECT_TRUE(pending.empty());
}

TEST_F(DJDeckTest, TheLateNoticeOfAReplacedTrackIsDropped) {
    std::vector<std::pair<int, bool>> calls;
    deck->load(test::waveTrack(path), [&](bool ok) { calls.emplace_back(1, ok); });
    takeWork()();
    deliver();
    auto firstDecode = takeWork();

    deck->load(test::waveTrack(path, QStringLiteral("Zwei")), [&](bool ok) { calls.emplace_back(2, ok); });
    takeWork()();
    deliver();
    // The replaced track was cancelled: its decode ends with nothing decoded, which would fail
    // the current load if its notice were taken for the current track's.
    firstDecode();
    deliver();
    EXPECT_TRUE(deck->isLoading());
    EXPECT_TRUE(deck->loadError().isEmpty());
    ASSERT_TRUE(deck->audio());
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}}));

    settle();
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_NEAR(deck->duration(), 4.0, 1e-3);
}

TEST_F(DJDeckTest, OldAudioIsFreedOnlyAfterTheRenderAppliedTheReplacingCommand) {
    ASSERT_EQ(load(path), true);
    render(0.01);
    std::weak_ptr<TrackAudio> first = deck->audio();
    const std::uint64_t before = deck->serial();

    // The load starts with an unload that retires the audio under its own serial.
    deck->load(test::waveTrack(path), {});
    EXPECT_GT(deck->serial(), before);
    EXPECT_GE(deck->retiredCount(), 1u);
    deck->refreshFromCore();  // no render yet: the core may still read it
    EXPECT_FALSE(first.expired());

    render(0.01);  // applies the unload
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(deck->retiredCount(), 0u);
    settle();
    EXPECT_FALSE(deck->isLoading());
}

TEST_F(DJDeckTest, ARefusedUnloadKeepsTheAudio) {
    ASSERT_EQ(load(path), true);
    std::weak_ptr<TrackAudio> first = deck->audio();
    // Fill the command queue; nothing renders.
    DeckCommand pause;
    pause.kind = DeckCommand::Kind::pause;
    while (deck->send(pause)) {
    }
    const std::uint64_t serial = deck->serial();
    deck->load(test::waveTrack(path), {});
    EXPECT_EQ(deck->serial(), serial);  // refused commands take no serial
    EXPECT_EQ(deck->retiredCount(), 0u);
    deck->refreshFromCore();
    render(0.01);
    EXPECT_FALSE(first.expired());  // still the core's until an accepted command replaces it
    settle();
    EXPECT_FALSE(deck->isLoading());
    render(0.01);
    EXPECT_TRUE(first.expired());
}

TEST_F(DJDeckTest, EffectConfigurationsArePushedOnlyWhenTheyDiffer) {
    DeckCore& core = *deck->core();
    while (core.effectUpdates.pop()) {
    }
    deck->pushFXConfiguration();
    EXPECT_FALSE(core.effectUpdates.pop()) << "same as the last one";

    deck->allEffectsOff();
    EXPECT_EQ(core.effectGeneration.load(), 1u);
    const auto fresh = core.effectUpdates.pop();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->generation, 1u);
    deck->pushFXConfiguration();
    EXPECT_FALSE(core.effectUpdates.pop());

    deck->resetAmbience();
    EXPECT_EQ(core.effectGeneration.load(), 2u);
    EXPECT_EQ(core.effectUpdates.pop()->generation, 2u);
}

TEST_F(DJDeckTest, ControlsReachTheCoreAndAreReported) {
    DeckCore& core = *deck->core();
    QSignalSpy reported(deck->controls(), &DeckControls::reported);
    deck->controls()->setPitch(8);
    EXPECT_DOUBLE_EQ(core.parameters.tempo.load(), 1.08);
    deck->controls()->setVolume(0.5);
    EXPECT_DOUBLE_EQ(core.parameters.gain.load(), 0.5);
    deck->controls()->setEqLow(-1);
    EXPECT_DOUBLE_EQ(core.parameters.eqLow.load(), -1);
    deck->controls()->setFilter(0.3);
    EXPECT_DOUBLE_EQ(core.parameters.filter.load(), 0.3);
    deck->controls()->setPitch(std::nan(""));
    EXPECT_DOUBLE_EQ(deck->controls()->pitch(), 8);
    ASSERT_EQ(reported.count(), 4);
    EXPECT_EQ(reported.at(0).at(0).toString(), QStringLiteral("pitch"));
    EXPECT_DOUBLE_EQ(reported.at(0).at(1).toDouble(), 8);

    // A pitch of −100 % would stop the clock: the core's tempo floor holds.
    deck->controls()->setPitch(-100);
    EXPECT_DOUBLE_EQ(core.parameters.tempo.load(), 0.02);
}

TEST_F(DJDeckTest, DerivedBeatValues) {
    PlayerTrack track = test::waveTrack(path);
    DJMemory memory;
    memory.bpm = 120;
    memory.gridOffset = 0.25;
    memory.outroStart = 3.0;
    memory.cuePoint = 1.0;
    track.memory = memory;
    track.analysis = AudioAnalysis{};
    track.analysis->key = 11;  // B major
    std::optional<bool> done;
    deck->load(track, [&](bool ok) { done = ok; });
    settle();
    ASSERT_EQ(done, true);

    EXPECT_DOUBLE_EQ(*deck->secondsPerBeat(), 0.5);
    deck->controls()->setPitch(10);
    EXPECT_NEAR(*deck->effectiveBPM(), 132, 1e-9);
    deck->controls()->setKeyShift(2);
    EXPECT_EQ(deck->shiftedKey(), 1);  // stays major, wraps within the half
    deck->controls()->setKeyShift(-12);
    EXPECT_EQ(deck->shiftedKey(), 11);
    EXPECT_NEAR(*deck->outroLength(), 1.0, 1e-3);
    EXPECT_NEAR(deck->transitionStart(1.0), 2.5, 1e-3);  // not after duration − length − 0.5
    EXPECT_NEAR(deck->transitionStart(0.2), 3.0, 1e-3);
    EXPECT_DOUBLE_EQ(deck->transitionStart(10), 0.0);
    EXPECT_DOUBLE_EQ(deck->mixInPoint(), 1.0);  // the cue point: after the grid, in the first half
}

TEST(DJDeckRules, AutomationEase) {
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(0), 0);
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(0.25), 0.125);
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(0.5), 0.5);
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(0.75), 0.875);
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(1), 1);
    EXPECT_DOUBLE_EQ(DJDeck::automationEase(2), 1);
}

TEST_F(DJDeckTest, AutomationRampsAControlOnTicks) {
    double clock = 100;
    deck->now = [&] { return clock; };
    deck->controls()->setEqLow(0);
    deck->addAutomation(DeckControls::Key::eqLow, -1, 2.0);
    clock = 100.5;
    deck->tick();
    EXPECT_NEAR(deck->controls()->eqLow(), -0.125, 1e-9);
    EXPECT_NEAR(deck->core()->parameters.eqLow.load(), -0.125, 1e-9);
    clock = 103;
    deck->tick();
    EXPECT_DOUBLE_EQ(deck->controls()->eqLow(), -1);
    deck->controls()->setEqLow(0);
    clock = 104;
    deck->tick();
    EXPECT_DOUBLE_EQ(deck->controls()->eqLow(), 0) << "a finished ramp is gone";
}

} // namespace
} // namespace marovelle
