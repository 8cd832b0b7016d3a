#include "audio/midi/MIDIFeedback.h"

#include <gtest/gtest.h>

#include "audio/midi/CrowdLights.h"
#include "audio/midi/FakeMidiClient.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using enum DJControl;

ProfileOutput output(DJControl c, std::uint8_t number, std::optional<double> parameter = std::nullopt) {
    ProfileOutput o;
    o.control = c;
    o.kind = 0x90;
    o.number = number;
    o.parameter = parameter;
    return o;
}

// Value sent per output number by one push.
std::map<int, int> values(const std::vector<MIDIFeedbackState::Update>& updates) {
    std::map<int, int> out;
    for (const auto& u : updates)
        out[u.message.data1] = u.message.data2;
    return out;
}

TEST(MIDIFeedbackStateTest, WhatEachLightShows) {
    auto inverted = output(syncA, 2);
    inverted.invert = true;
    auto fx = output(echoToggleB, 9);
    fx.followsFXSelect = true;
    MIDIFeedbackState state({output(playA, 1), inverted, output(loopBeatsA, 3, 4), output(loopBeatsA, 4, 8),
                             output(beatFXA, 5, 0), output(beatFXA, 6, 2), output(playB, 7, 1), output(cueA, 8), fx,
                             output(sampler1, 10), output(sampler4, 11), output(sampler8, 12), output(crossfader, 13)});
    FeedbackLights lights;
    lights.deckA = {.loaded = true, .playing = false, .looping = true, .loopBeats = 4, .beatFX = true, .beatFXIndex = 2};
    lights.samplerSounds = 3;
    EXPECT_EQ(values(state.updates(lights, 0)),
              (std::map<int, int>{{1, 0}, {2, 127}, {3, 127}, {4, 0}, {5, 0}, {6, 127}, {7, 0}, {8, 127}, {9, 0},
                                  {10, 127}, {11, 0}, {12, 0}}))
        << "parameters pick one output each; an output on a light without a parameter never lights; crossfader is never pushed";

    // A roll without a loop length; beat effect off; deck B's echo lights the FX-select output.
    lights.deckA = {.loaded = true, .playing = true, .looping = true, .beatFX = false, .beatFXIndex = 2, .roll = 8};
    lights.deckB.echo = true;
    lights.effectOn = true;
    lights.crowdMask = 0x81;
    EXPECT_EQ(values(state.updates(lights, 0)),
              (std::map<int, int>{{1, 127}, {2, 127}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 127},
                                  {10, 127}, {11, 0}, {12, 127}}));
}

TEST(MIDIFeedbackStateTest, MetersScaleClampAndRefreshAtMost20TimesASecond) {
    auto meter = output(levelA, 1);
    meter.on = 100;
    auto full = output(levelA, 2);
    MIDIFeedbackState state({meter, full});
    const auto at = [&](double level, double now) {
        FeedbackLights l;
        l.deckA.level = level;
        return values(state.updates(l, now));
    };
    EXPECT_EQ(at(0.5, 0), (std::map<int, int>{{1, 50}, {2, 64}}));
    EXPECT_TRUE(at(0.9, 0.03).empty());
    EXPECT_EQ(at(2.0, 0.06), (std::map<int, int>{{1, 100}, {2, 127}}));
    EXPECT_EQ(at(std::nan(""), 0.2), (std::map<int, int>{{1, 0}, {2, 0}}));
    EXPECT_EQ(at(0.505, 0.3).at(2), 64);
}

TEST(MIDIFeedbackTest, SendsOnlyChangesRetriesFailuresAndRestsOnReset) {
    ManualClock clock;
    test::FakeOutputPort port;
    MIDIFeedback feedback(clock);
    feedback.setPort(&port);
    auto p = ControllerProfile();
    p.outputs = std::vector{output(playA, 1), output(cueA, 2)};
    p.heartbeat = ProfileHeartbeat{{0xF0, 0x00, 0xF7}, 1000};
    feedback.configure(p, {10, 11});
    ASSERT_TRUE(feedback.isEnabled());
    ASSERT_EQ(port.sent.size(), 2u) << "the first heartbeat goes out at once, to both";
    clock.advance(2000);
    EXPECT_EQ(port.sent.size(), 6u);
    port.sent.clear();

    FeedbackLights lights;
    lights.deckA.loaded = true;
    port.failing = {11};
    feedback.push(lights, 0);
    EXPECT_EQ(port.sent.size(), 2u);
    port.failing.clear();
    port.sent.clear();
    feedback.push(lights, 0);
    EXPECT_EQ(port.sent.size(), 4u) << "what did not reach every destination is sent again";
    port.sent.clear();
    feedback.push(lights, 0);
    EXPECT_TRUE(port.sent.empty());

    feedback.sendSetup({}, true);
    feedback.push(lights, 0);
    EXPECT_EQ(port.sent.size(), 4u) << "setup forgets what was sent";
    port.sent.clear();
    feedback.reset();
    EXPECT_EQ(port.sent.size(), 4u);
    EXPECT_FALSE(feedback.isEnabled());
    EXPECT_FALSE(feedback.heartbeatRunning());
    clock.advance(5000);
    EXPECT_EQ(port.sent.size(), 4u);
}

TEST(CrowdLightsTest, DropBlinkPeakFlashAndEnergyChase) {
    CrowdLights none;
    EXPECT_FALSE(none.mask(5));
    const auto chase = [](double energy, double t) {
        CrowdLights l;
        l.applyEnergy(energy, 0);
        return l.mask(t);
    };
    EXPECT_FALSE(chase(0.74, 1));
    EXPECT_EQ(chase(0.75, 0.5), std::uint8_t(1 << 4)) << "8 steps a second";
    EXPECT_EQ(chase(1.0, 0.5), std::uint8_t(1 << 0)) << "16 steps a second";
    EXPECT_EQ(chase(1.7, 0.5), chase(1.0, 0.5));
    EXPECT_FALSE(chase(-0.2, 0.5));
    EXPECT_FALSE(chase(std::nan(""), 0.5));
    EXPECT_TRUE(chase(0.8, 11.9));
    EXPECT_FALSE(chase(0.8, 12));

    CrowdLights l;
    l.applyPeak(10);
    EXPECT_EQ(l.mask(10), 255);
    EXPECT_EQ(l.mask(10.24), 255);
    EXPECT_FALSE(l.mask(10.3));
    l.applyDrop(10);
    EXPECT_EQ(l.mask(10), 255);
    EXPECT_EQ(l.mask(10.13), 0);
    EXPECT_EQ(l.mask(10.3), 255);
    EXPECT_EQ(l.mask(11.55), 255);
    EXPECT_EQ(l.mask(11.7), std::uint8_t(1u << (std::int64_t(std::floor(11.7 * 16)) % 8)));
    CrowdLights later;
    later.applyPeak(10);
    EXPECT_FALSE(later.mask(9.9)) << "not before it happened";
}

}  // namespace
}  // namespace marovelle
