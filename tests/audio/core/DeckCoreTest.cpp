#include "audio/core/DeckCore.h"

#include "DeckTestTrack.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace marovelle {
namespace {

using Kind = DeckCommand::Kind;
using test::deckCommand;
using test::DeckTestTrack;

constexpr double kRate = 48000;

// Left carries the frame index (so every output sample tells where it was read), right a constant.
std::int16_t ramp(std::int64_t frame, int channel) {
    return channel == 0 ? static_cast<std::int16_t>(frame % 32000) : std::int16_t(1000);
}
float rampValue(double frame) { return static_cast<float>(std::fmod(frame, 32000.0)) * test::kDeckSampleFactor; }

// At its centre the deck's EQ is an all-pass; expected pre-EQ signals go through the same one.
std::vector<float> throughCentredEQ(std::vector<float> x) {
    IsolatorEQ eq(kRate);
    eq.process(x, {1, 1, 1});
    return x;
}

constexpr float kRunGainStep = static_cast<float>(1 / (0.004 * kRate));

// The start ramp as the render steps it, from silence.
std::vector<float> fadeIn(int frames, const std::function<float(int)>& signal, float& gain) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
        gain = std::min(gain + kRunGainStep, 1.0f);
        out.push_back(signal(i) * gain);
    }
    return out;
}

struct Block {
    std::vector<float> l, r;
};

class DeckCoreTest : public ::testing::Test {
protected:
    std::unique_ptr<DeckCore> core = std::make_unique<DeckCore>(kRate, nullptr, false);
    std::unique_ptr<DeckTestTrack> track = std::make_unique<DeckTestTrack>(60000, ramp);

    void SetUp() override {
        core->parameters.gain.store(1);
        core->parameters.keylock.store(0);  // plain varispeed unless a test asks for the stretcher
        send(track->loadCommand());
        render(64);  // idle: the channel gain is taken over without a ramp
    }

    std::uint64_t send(const DeckCommand& command) {
        const auto serial = core->commands.send(command);
        EXPECT_TRUE(serial.has_value());
        return serial.value_or(0);
    }

    Block render(int frames, std::uint64_t hostTime = 0) {
        Block b{std::vector<float>(static_cast<std::size_t>(frames)), std::vector<float>(static_cast<std::size_t>(frames))};
        core->renderBlock(b.l.data(), b.r.data(), frames, hostTime);
        return b;
    }

    DeckSnapshot snap() const { return core->snapshot.read(); }
};

TEST_F(DeckCoreTest, NoTrackRendersSilenceAndPublishesThePlayhead) {
    send(deckCommand(Kind::jump, 0.5));
    send(deckCommand(Kind::unload));
    const Block b = render(512, 777);
    for (float x : b.l)
        ASSERT_EQ(x, 0.0f);
    const DeckSnapshot s = snap();
    EXPECT_DOUBLE_EQ(s.position, 0.5);  // unload keeps the head
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.hostTime, 777u);
}

TEST_F(DeckCoreTest, PlayFadesInOver4msAndPauseParksWhereTheSoundReachedZero) {
    send(deckCommand(Kind::play));
    const Block up = render(1024);
    EXPECT_DOUBLE_EQ(snap().speed, 1.0);
    send(deckCommand(Kind::pause));
    const Block down = render(512);

    float gain = 0;
    std::vector<float> pre = fadeIn(1024, [](int i) { return rampValue(i); }, gain);
    EXPECT_EQ(gain, 1.0f);
    int silentFrom = -1;
    for (int i = 0; i < 512; ++i) {
        gain = std::max(gain - kRunGainStep, 0.0f);
        if (gain == 0 && silentFrom < 0)
            silentFrom = i;
        pre.push_back(rampValue(1024 + i) * gain);
    }
    EXPECT_LE(silentFrom, 192);  // 4 ms
    const std::vector<float> expected = throughCentredEQ(pre);
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_NEAR(up.l[i], expected[i], 1e-6) << i;
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(down.l[i], expected[1024 + i], 1e-6) << i;
    EXPECT_EQ(core->head, 1024 + silentFrom);  // not the end of the chunk
    EXPECT_FALSE(snap().running);
    const double parked = core->head;

    send(deckCommand(Kind::play));
    render(16);
    EXPECT_DOUBLE_EQ(snap().position * kRate, parked);
}

TEST_F(DeckCoreTest, LargeHostBuffersAreRenderedInChunksWithAdvancedHostTime) {
    send(deckCommand(Kind::play));
    const std::uint64_t host = 5'000'000'000;
    render(5000, host);
    const DeckSnapshot s = snap();
    EXPECT_EQ(s.hostTime, host + static_cast<std::uint64_t>(4096 / kRate * 1e9));
    EXPECT_DOUBLE_EQ(s.position, 4096 / kRate);
}

TEST_F(DeckCoreTest, AtMostTwoPositionCommandsPerCallbackAndNoneOvertakes) {
    send(deckCommand(Kind::play));
    render(256);
    send(deckCommand(Kind::jump, 0.1));
    const std::uint64_t second = send(deckCommand(Kind::jump, 0.2));
    send(deckCommand(Kind::jump, 0.3));
    const std::uint64_t pause = send(deckCommand(Kind::pause));
    render(256);
    EXPECT_EQ(snap().serial, second);
    EXPECT_TRUE(snap().running);  // the pause waits behind the held-back jump
    render(256);
    EXPECT_EQ(snap().serial, pause);
    EXPECT_FALSE(snap().running);
    EXPECT_NEAR(snap().position, 0.3, 1e-9);
}

TEST_F(DeckCoreTest, JumpWhileStoppedIsImmediateAndSilent) {
    send(deckCommand(Kind::jump, 1.0));
    const Block b = render(256);
    EXPECT_EQ(core->fadeRemaining, 0);
    EXPECT_EQ(core->runGain, 0.0f);
    EXPECT_DOUBLE_EQ(snap().position, 1.0);
    EXPECT_EQ(b.l[10], 0.0f);
}

TEST_F(DeckCoreTest, JumpWhilePlayingCrossfadesOver384Frames) {
    send(deckCommand(Kind::play));
    render(1024);
    send(deckCommand(Kind::jump, 10000 / kRate));
    const Block b = render(512);
    float gain = 0;
    std::vector<float> pre = fadeIn(1024, [](int i) { return rampValue(i); }, gain);
    for (int i = 0; i < 512; ++i) {
        const float theta = (static_cast<float>(i) / 384) * 3.1415925f * 0.5f;
        pre.push_back(i < 384 ? std::sin(theta) * rampValue(10000 + i) + std::cos(theta) * rampValue(1024 + i)
                              : rampValue(10000 + i));
    }
    const std::vector<float> expected = throughCentredEQ(pre);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(b.l[i], expected[1024 + i], 1e-5) << i;
}

TEST_F(DeckCoreTest, JumpDuringAHalfDoneCrossfadeStartsFromWhatWasAudible) {
    send(deckCommand(Kind::play));
    render(1024);
    send(deckCommand(Kind::jump, 10000 / kRate));
    render(192);
    send(deckCommand(Kind::jump, 20000 / kRate));
    render(8);
    // The new fade-out segment starts with what the running crossfade would have played next.
    for (int i : {0, 100, 191}) {
        const float theta = (static_cast<float>(192 + i) / 384) * 3.1415925f * 0.5f;
        const float wouldHave = std::sin(theta) * rampValue(10192 + i) + std::cos(theta) * rampValue(1024 + 192 + i);
        EXPECT_NEAR(core->fadeL[static_cast<std::size_t>(i)], wouldHave, 1e-6) << i;
    }
    EXPECT_NEAR(core->fadeL[300], rampValue(10192 + 300), 1e-6);
}

TEST_F(DeckCoreTest, LoopRules) {
    // A loop of about four frames stays off.
    auto shortTrack = std::make_unique<DeckTestTrack>(90000, ramp);
    send(shortTrack->loadCommand(0, 44100));
    send(deckCommand(Kind::setLoop, 1.0, false, 1.0001));
    render(64);
    EXPECT_FALSE(core->loopOn);

    // Setting a loop behind the playhead folds it into the loop at once.
    send(track->loadCommand());
    send(deckCommand(Kind::jump, 3500 / kRate));
    send(deckCommand(Kind::setLoop, 1000 / kRate, false, 2000 / kRate));
    render(64);
    EXPECT_TRUE(core->loopOn);
    EXPECT_NEAR(core->head, 1500, 1e-9);
}

TEST_F(DeckCoreTest, LoopWrapCrossfadesLinearlyOver96Frames) {
    send(deckCommand(Kind::setLoop, 1000 / kRate, false, 5000 / kRate));
    send(deckCommand(Kind::jump, 4000 / kRate));
    send(deckCommand(Kind::play));
    const Block b = render(2048);
    // Frame 1000 is the first after the wrap: all old audio (what followed the loop end).
    float gain = 0;
    const std::vector<float> expected = throughCentredEQ(fadeIn(2048, [](int i) {
        if (i < 1000)
            return rampValue(4000 + i);
        const int k = i - 1000;
        const float w = static_cast<float>(std::max(96 - k, 0)) / 96;
        return rampValue(1000 + k) + (rampValue(5000 + k) - rampValue(1000 + k)) * w;
    }, gain));
    for (std::size_t i = 0; i < 2048; ++i)
        ASSERT_NEAR(b.l[i], expected[i], 1e-5) << i;
}

TEST_F(DeckCoreTest, ReversePlayThroughTheLoopStartWrapsBeforeTheEnd) {
    send(deckCommand(Kind::setLoop, 1000 / kRate, false, 5000 / kRate));
    send(deckCommand(Kind::jump, 1100 / kRate));
    core->parameters.velocity.store(-1);
    send(deckCommand(Kind::play));
    render(256);  // the jump took the velocity cell: no glide
    EXPECT_NEAR(core->head, 5000 - (256 - 100), 1e-6);
}

TEST_F(DeckCoreTest, EndSlipReturnsToWhereSlipFirstBeganAdvancedByNominalTime) {
    send(deckCommand(Kind::play));
    render(1024);
    send(deckCommand(Kind::beginSlip));
    render(512);
    send(deckCommand(Kind::beginSlip));  // keeps the first slip position
    send(deckCommand(Kind::jump, 20000 / kRate));
    render(512);
    send(deckCommand(Kind::endSlip, 0, true));
    render(8);
    EXPECT_DOUBLE_EQ(snap().position * kRate, 1024 + 1024);
    EXPECT_FALSE(core->slipOn);
}

TEST_F(DeckCoreTest, RunningIntoTheEndOfACompleteTrackStopsOnceAtTheLastFrame) {
    auto shortTrack = std::make_unique<DeckTestTrack>(3000, ramp);
    send(shortTrack->loadCommand(2000 / kRate));
    send(deckCommand(Kind::play));
    render(2048);
    render(512);
    EXPECT_FALSE(core->running);
    EXPECT_EQ(core->head, 2999);
    EXPECT_EQ(snap().ended, 1u);
}

TEST_F(DeckCoreTest, PlayheadWaitsAtTheDecoderFrontierAndContinuesFromThere) {
    track->complete = 0;
    track->decoded = 3000;
    send(deckCommand(Kind::jump, 2000 / kRate));
    send(deckCommand(Kind::play));
    const Block b = render(2048);
    EXPECT_EQ(core->head, 2998);
    EXPECT_GT(b.l[990], 0.0f);
    EXPECT_LT(test::rms(std::span(b.l).subspan(1800)), 1e-4);  // faded out at the frontier
    render(64);
    EXPECT_DOUBLE_EQ(snap().position * kRate, 2998);

    track->decoded = 60000;
    const Block resumed = render(512);
    EXPECT_DOUBLE_EQ(snap().position * kRate, 2998);
    EXPECT_GT(test::rms(std::span(resumed.l).subspan(256)), 0.05);
}

TEST_F(DeckCoreTest, ScratchWithTheJogHeldStillIsSilentAtTheTarget) {
    core->parameters.scratching.store(1);
    core->parameters.scratchTarget.store(0.5);
    render(48000);
    const Block b = render(512);
    EXPECT_NEAR(core->head, 24000, 1);
    EXPECT_LT(test::rms(b.l), 1e-4);
}

TEST_F(DeckCoreTest, ReleasingAFastScratchKeepsTheHandsSpeedThenGlidesBack) {
    send(deckCommand(Kind::play));
    render(1024);
    core->parameters.scratching.store(1);
    // A hand moving at three times normal speed.
    for (int block = 0; block < 40; ++block) {
        core->parameters.scratchTarget.store((core->head + 3 * 256 + 3 * 960) / kRate);
        render(256);
    }
    const double hand = core->scratchVelocity;
    EXPECT_NEAR(hand, 3.0, 0.5);
    core->parameters.scratching.store(0);
    render(1);
    EXPECT_NEAR(core->velocity, hand, 0.01);
    render(4800);
    EXPECT_NEAR(core->velocity, 1.0, 1e-3);
}

TEST_F(DeckCoreTest, ChannelGainRampsLinearlyAcrossOneChunk) {
    auto dc = std::make_unique<DeckTestTrack>(60000, [](std::int64_t, int) { return std::int16_t(10000); });
    send(dc->loadCommand());
    send(deckCommand(Kind::play));
    core->parameters.gain.store(0);
    render(512);
    core->parameters.gain.store(1);
    const Block b = render(512);
    float gain = 0;
    const std::vector<float> pre =
        throughCentredEQ(fadeIn(1024, [](int) { return 10000 * test::kDeckSampleFactor; }, gain));
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(b.l[i], pre[512 + i] * static_cast<float>(i + 1) / 512, 1e-6) << i;
    EXPECT_EQ(b.l[511], pre[1023]);
}

TEST_F(DeckCoreTest, MonoOutputAndCueBus) {
    send(deckCommand(Kind::play));
    render(1024);
    EXPECT_EQ(core->cueBus.available(), 0);  // routing off: nothing fed

    core->parameters.headphoneRouting.store(1);
    core->parameters.monoOutput.store(1);
    render(512);
    core->cueBus.read(512, nullptr, nullptr, nullptr, nullptr);
    core->parameters.headphone.store(1);
    const Block b = render(512);
    std::vector<float> cueL(512), cueR(512), mainL(512), mainR(512);
    ASSERT_EQ(core->cueBus.read(512, cueL.data(), cueR.data(), mainL.data(), mainR.data()), 512);
    float gainL = 0, gainR = 0;
    const std::vector<float> preL = throughCentredEQ(fadeIn(2048, [](int i) { return rampValue(i); }, gainL));
    const std::vector<float> preR =
        throughCentredEQ(fadeIn(2048, [](int) { return 1000 * test::kDeckSampleFactor; }, gainR));
    for (std::size_t i = 0; i < 512; ++i) {
        const float l = preL[1536 + i], r = preR[1536 + i];
        EXPECT_NEAR(b.l[i], (l + r) * 0.5f, 1e-6);
        EXPECT_EQ(b.l[i], b.r[i]);
        EXPECT_EQ(mainL[i], b.l[i]);
        EXPECT_EQ(mainR[i], b.r[i]);
        // The cue carries the pre-fader stereo signal, rising over the chunk.
        EXPECT_NEAR(cueL[i], l * static_cast<float>(i + 1) / 512, 1e-5);
    }
}

TEST_F(DeckCoreTest, RenderLoadSwitchesEconomyByWindowsOf48) {
    const double budget = 256 / kRate;
    core->adaptToLoad(0.8 * budget, budget);
    for (int i = 0; i < 47; ++i)
        core->adaptToLoad(0.1 * budget, budget);
    render(64);
    EXPECT_EQ(snap().economy, 2);
    EXPECT_EQ(core->stretcher.economy, WSOLAStretcher::Economy::natural);
    for (int window = 0; window < 4; ++window) {
        EXPECT_EQ(core->economy, 2) << window;
        for (int i = 0; i < 48; ++i)
            core->adaptToLoad(0.2 * budget, budget);
    }
    EXPECT_EQ(core->economy, 1);
    EXPECT_EQ(core->stretcher.economy, WSOLAStretcher::Economy::coarse);
}

TEST_F(DeckCoreTest, StemsAreReadOnlyWhenTheirGainsDifferFromUnity) {
    auto silent = std::make_unique<DeckTestTrack>(60000, [](std::int64_t, int) { return std::int16_t(0); });
    std::vector<float> stems(60000 * 8);
    for (std::size_t f = 0; f < 60000; ++f)
        for (std::size_t k = 0; k < 4; ++k)
            stems[f * 8 + 2 * k] = stems[f * 8 + 2 * k + 1] = 0.1f * static_cast<float>(k + 1);
    send(silent->loadCommand());
    DeckCommand attach = deckCommand(Kind::setStems);
    attach.stems = stems.data();
    attach.stemFrames = 60000;
    send(attach);
    send(deckCommand(Kind::play));
    EXPECT_NEAR(render(1024).l[1000], 0.0f, 1e-12);  // unity gains read the mixed 16-bit track

    DeckCommand mix = deckCommand(Kind::stemMix);
    mix.stemGains = {1, 1, 1, 0.999f};
    send(mix);
    const Block b = render(4096);
    EXPECT_NEAR(b.l[4000], 0.1f + 0.2f + 0.3f + 0.3996f, 1e-4);  // glided there while playing

    send(deckCommand(Kind::pause));
    render(1024);
    mix.stemGains = {0, 1, 0, 0};
    send(mix);
    render(16);
    EXPECT_EQ(core->stemGains, (std::array<float, 4>{0, 1, 0, 0}));  // stopped and silent: at once
}

TEST_F(DeckCoreTest, EffectConfigurationsOfAnOlderGenerationAreDropped) {
    core->effectGeneration.store(1);
    DeckFXConfiguration stale;
    stale.echoEnabled = true;
    stale.echoAmount = 1;
    ASSERT_TRUE(core->effectUpdates.push(stale));
    render(64);
    EXPECT_FALSE(core->effects.echoEnabled);
    stale.generation = 1;
    ASSERT_TRUE(core->effectUpdates.push(stale));
    render(64);
    EXPECT_TRUE(core->effects.echoEnabled);
}

TEST_F(DeckCoreTest, StoppedDeckKeepsRingingTheEchoThenGoesIdle) {
    DeckFXConfiguration fx;
    fx.echoEnabled = true;
    fx.echoAmount = 1;
    fx.echoTime = 0.05;
    fx.echoFeedback = 0;
    ASSERT_TRUE(core->effectUpdates.push(fx));
    send(deckCommand(Kind::jump, 20000 / kRate));
    send(deckCommand(Kind::play));
    render(4800);
    send(deckCommand(Kind::pause));
    render(512);
    fx.echoEnabled = false;
    fx.echoAmount = 0;
    ASSERT_TRUE(core->effectUpdates.push(fx));
    const Block tail = render(1024);
    EXPECT_GT(test::rms(std::span(tail.l).subspan(200, 400)), 1e-3);  // repeats of what played
    EXPECT_EQ(core->effectTail.load(), 1.0);
    // The tail keeps the ambience active for its full 30 s; the dry input is silent meanwhile.
    EXPECT_TRUE(core->mainAmbience.isActive());
    core->effectGeneration.store(1);  // a kill ends it within 5 ms
    render(1024);
    EXPECT_FALSE(core->mainAmbience.isActive());
    const Block idle = render(512);
    EXPECT_EQ(test::rms(idle.l), 0.0);
}

TEST_F(DeckCoreTest, LoadWithoutTrackRateUsesTheOutputRate) {
    send(track->loadCommand(0.25, 0));
    render(64);
    EXPECT_EQ(core->trackRate, kRate);
    EXPECT_DOUBLE_EQ(snap().position, 0.25);
}

TEST_F(DeckCoreTest, NonFinitePositionsLeaveThePlayheadAlone) {
    send(deckCommand(Kind::jump, 0.5));
    send(deckCommand(Kind::jump, std::nan("")));
    send(deckCommand(Kind::play, std::numeric_limits<double>::infinity(), true));
    render(512);
    EXPECT_NEAR(snap().position, 0.5, 1e-9);
}

// A control value that is not a number is ignored: the deck sounds exactly like its twin
// that kept the last value, instead of falling to the bottom of the cell's range.
TEST(DeckCoreControls, NonFiniteControlValuesLeaveTheLastValueInForce) {
    struct Case {
        const char* cell;
        RealtimeValue DeckParameters::*member;
        double value;
    };
    const Case cases[] = {
        {"gain", &DeckParameters::gain, 0.7},          {"masterGain", &DeckParameters::masterGain, 0.6},
        {"filter", &DeckParameters::filter, 0.3},      {"eqLow", &DeckParameters::eqLow, -0.5},
        {"eqHigh", &DeckParameters::eqHigh, 0.4},      {"tempo", &DeckParameters::tempo, 1.1},
        {"bend", &DeckParameters::bend, 0.05},         {"velocity", &DeckParameters::velocity, 0.8},
        {"keyShift", &DeckParameters::keyShift, 0.0},
    };
    const DeckTestTrack track(60000, [](std::int64_t i, int channel) {
        return static_cast<std::int16_t>(9000 * std::sin(0.031 * double(i) + channel));
    });
    for (const Case& c : cases) {
        for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(testing::Message() << c.cell << " = " << bad);
            DeckCore kept(kRate, nullptr, false), changed(kRate, nullptr, false);
            for (DeckCore* core : {&kept, &changed}) {
                core->parameters.gain.store(1);
                core->parameters.keylock.store(0);
                (core->parameters.*c.member).store(c.value);
                ASSERT_TRUE(core->commands.send(track.loadCommand()));
                ASSERT_TRUE(core->commands.send(deckCommand(Kind::play)));
            }
            Block a{std::vector<float>(512), std::vector<float>(512)}, b = a;
            kept.renderBlock(a.l.data(), a.r.data(), 512, 0);
            changed.renderBlock(b.l.data(), b.r.data(), 512, 0);
            (changed.parameters.*c.member).store(bad);
            kept.renderBlock(a.l.data(), a.r.data(), 512, 0);
            changed.renderBlock(b.l.data(), b.r.data(), 512, 0);
            EXPECT_TRUE(b.l == a.l && b.r == a.r);
            EXPECT_EQ(changed.snapshot.read().position, kept.snapshot.read().position);
        }
    }
}

TEST_F(DeckCoreTest, KeyLockedPlayGoesThroughTheStretcherAndKeepsPosition) {
    core->parameters.keylock.store(1);
    core->parameters.tempo.store(1.08);
    send(deckCommand(Kind::play));
    for (int i = 0; i < 40; ++i)
        render(256);
    const DeckSnapshot s = snap();
    EXPECT_TRUE(s.stretching);
    EXPECT_NEAR(s.speed, 1.08, 1e-9);
    EXPECT_NEAR(s.position * kRate, 40 * 256 * 1.08, 3000);  // segments lag by up to one search window

    // A strong bend leaves the stretcher with a de-click.
    core->parameters.bend.store(0.2);
    render(256);
    EXPECT_FALSE(snap().stretching);
    EXPECT_GT(core->fadeRemaining, 0);
}

TEST_F(DeckCoreTest, RefusedCommandsNeverRetireTrackAudio) {
    auto audio = std::make_shared<DeckTestTrack>(10000, ramp);
    std::weak_ptr<DeckTestTrack> watch = audio;
    ASSERT_TRUE(core->commands.sendHandover<DeckCore::kTrackSlot>(audio->loadCommand(), audio));
    audio.reset();
    while (core->commands.send(deckCommand(Kind::pause))) {
    }
    // The full queue refuses the unload: the render still reads the audio, nothing is retired.
    EXPECT_FALSE(core->commands.sendHandover<DeckCore::kTrackSlot>(deckCommand(Kind::unload), nullptr));
    EXPECT_EQ(core->commands.retiredCount(), 0u);
    render(64);
    core->commands.reap(snap().serial);
    EXPECT_FALSE(watch.expired());

    const auto unload = core->commands.sendHandover<DeckCore::kTrackSlot>(deckCommand(Kind::unload), nullptr);
    ASSERT_TRUE(unload);
    core->commands.reap(snap().serial);
    EXPECT_FALSE(watch.expired());  // not applied yet
    render(64);
    EXPECT_EQ(snap().serial, *unload);
    core->commands.reap(snap().serial);
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace marovelle
