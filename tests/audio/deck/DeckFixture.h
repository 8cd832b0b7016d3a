#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "audio/deck/DJDeck.h"
#include "audio/deck/TestWave.h"
#include "audio/engine/DJEngine.h"
#include "audio/djsettings/DJSettings.h"
#include "library/settings/StoredValue.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle::test {

// Writes a click track: a short full-scale burst at every beat from `offset`, silence between.
inline bool writeClicks(const QString& path, int rate, double seconds, double bpm, double offset = 0) {
    const double beat = 60.0 / bpm;
    const auto burst = static_cast<std::int64_t>(rate / 1000);  // 1 ms
    return writeWave(path, rate, static_cast<std::int64_t>(seconds * rate), [=](std::int64_t i, int) {
        const double t = double(i) / rate - offset;
        if (t < 0)
            return 0.0;
        const auto start = static_cast<std::int64_t>(std::llround(std::round(t / beat) * beat * rate + offset * rate));
        return i >= start && i < start + burst ? 0.9 : 0.0;
    });
}

// The frames of the left channel where a click begins: the first sample above `threshold`
// after at least `gap` quiet frames.
inline std::vector<std::int64_t> clickStarts(const std::vector<float>& interleaved, int channels = 2,
                                             float threshold = 0.2f, std::int64_t gap = 2000) {
    std::vector<std::int64_t> starts;
    std::int64_t quiet = gap;
    for (std::size_t i = 0; i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
        const auto frame = static_cast<std::int64_t>(i / static_cast<std::size_t>(channels));
        if (std::abs(interleaved[i]) > threshold) {
            if (quiet >= gap)
                starts.push_back(frame);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return starts;
}

// Two offline decks on the real render core. The decks' file and analysis work is held back
// until a test runs it on the main thread, so every step of a load happens where the test says.
class DeckFixture : public ::testing::Test {
protected:
    static constexpr int rate = 44100;

    // Services a test gives both decks before they are built.
    virtual void configure(DeckServices&) {}

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Every test starts from the default preferences and the built-in pads.
        settings.setDeckSettings(DeckSettings{});
        stored::userDefaults().remove(QStringLiteral("djFXPads-v1-A"));
        stored::userDefaults().remove(QStringLiteral("djFXPads-v1-B"));
        configure(services);
        // The clicks are timed to the sample on the master: no limiter look-ahead in between.
        settings.setMasterLimiter(false);
        DJEngine::Options options;
        options.offline = true;
        options.sampleRate = rate;
        options.settings = &settings;
        options.deckServices = services;
        engine = std::make_unique<DJEngine>(work, clock, options);
        for (DJDeck* deck : {engine->deckA(), engine->deckB()})
            deck->runInBackground = [this](BackgroundWork::Priority, std::function<void()> job) {
                pending.push_back(std::move(job));
            };
        a = engine->deckA();
        b = engine->deckB();
        engine->start();
    }

    void TearDown() override {
        engine.reset();
        stored::userDefaults().remove(QStringLiteral("djMasterLimiter"));
        settle();
    }

    // Changes the preferences both decks follow.
    void prefer(const std::function<void(DeckSettings&)>& change) {
        DeckSettings next = settings.deckSettings();
        change(next);
        settings.setDeckSettings(next);
    }

    // Runs the held-back work and what it hands back to the main thread, until none is left.
    void settle() {
        for (int round = 0; round < 1000; ++round) {
            QCoreApplication::sendPostedEvents();
            if (pending.empty())
                return;
            auto job = std::move(pending.front());
            pending.pop_front();
            job();
        }
        FAIL() << "the deck's work does not settle";
    }

    // Loads and runs every stage of the load; answers what audioReady was told.
    std::optional<bool> load(DJDeck& deck, const PlayerTrack& track) {
        std::optional<bool> ready;
        deck.load(track, [&ready](bool ok) { ready = ok; });
        settle();
        return ready;
    }

    PlayerTrack clickTrack(double bpm, double seconds = 30, double offset = 0, const QString& name = QStringLiteral("clicks")) {
        const QString path = dir.filePath(QStringLiteral("%1-%2.wav").arg(name).arg(bpm));
        EXPECT_TRUE(writeClicks(path, rate, seconds, bpm, offset));
        PlayerTrack track = waveTrack(path, name);
        AudioAnalysis analysis;
        analysis.bpm = bpm;
        track.analysis = analysis;
        DJMemory memory;
        memory.bpm = bpm;
        memory.gridOffset = offset;
        memory.gridIsManual = true;
        memory.gridConfidence = 1;
        track.memory = memory;
        return track;
    }

    // Renders `seconds` of the master in display frames, ticking the engine after each as its
    // ticker would; the clock moves with the audio.
    std::vector<float> play(double seconds) {
        std::vector<float> out;
        const int frame = rate / 100;
        const auto frames = static_cast<int>(std::lround(seconds * rate));
        for (int done = 0; done < frames; done += frame) {
            const auto block = engine->renderOffline(std::min(frame, frames - done));
            out.insert(out.end(), block.begin(), block.end());
            clock.advance(10);
            engine->tick();
        }
        return out;
    }

    QTemporaryDir dir;
    BackgroundWork work;
    ManualClock clock{1000};
    DJSettings settings;
    DeckServices services;
    std::unique_ptr<DJEngine> engine;
    DJDeck* a = nullptr;
    DJDeck* b = nullptr;
    std::deque<std::function<void()>> pending;
};

// What a deck queued to its render core, taken off the queue as the render would.
struct SentCommand {
    DeckCommand::Kind kind;
    double value = 0;
    double value2 = 0;
    bool flag = false;
    bool operator==(const SentCommand&) const = default;
};

inline std::vector<SentCommand> takeCommands(DeckCore& core) {
    std::vector<SentCommand> sent;
    while (const auto command = core.commands.pop())
        sent.push_back({command->kind, command->value, command->value2, command->flag});
    return sent;
}

}  // namespace marovelle::test
