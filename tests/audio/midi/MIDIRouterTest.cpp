#include "audio/midi/MIDIRouter.h"

#include <gtest/gtest.h>

#include "audio/midi/RouterFixtures.h"

namespace marovelle {
namespace {

using enum DJControl;
using test::control;
using Kind = ControlEvent::Kind;

std::vector<ControlEvent> route(MIDIRouter& router, std::initializer_list<MIDIMessage> messages,
                                const MIDIRouter::SoftwareValue* sw = nullptr) {
    std::vector<ControlEvent> events;
    for (const MIDIMessage& m : messages)
        router.handle(m, events, sw);
    return events;
}

ControlEvent ev(DJControl c, double v, Kind k) { return ControlEvent{c, v, k, std::nullopt, false}; }

TEST(MIDIEncodingTest, PositionsAndSteps) {
    EXPECT_EQ(midiencoding::position7(0), 0.0);
    EXPECT_EQ(midiencoding::position7(127), 1.0);
    EXPECT_EQ(midiencoding::pitchBend(0x00, 0x40), 8192 / 16383.0);
    EXPECT_EQ(midiencoding::pitchBend(0x7F, 0x7F), 1.0);
    const struct {
        std::uint8_t data;
        MIDIEncoding encoding;
        double step;
    } steps[] = {
        {65, MIDIEncoding::relativeOffset, 1},  {63, MIDIEncoding::relativeOffset, -1}, {64, MIDIEncoding::relativeOffset, 0},
        {1, MIDIEncoding::relativeTwos, 1},     {127, MIDIEncoding::relativeTwos, -1},  {64, MIDIEncoding::relativeTwos, -64},
        {63, MIDIEncoding::relativeTwos, 63},   {0x01, MIDIEncoding::relativeSigned, 1}, {0x41, MIDIEncoding::relativeSigned, -1},
        {0x40, MIDIEncoding::relativeSigned, 0}, {65, MIDIEncoding::absolute7, 0},
    };
    for (const auto& s : steps)
        EXPECT_EQ(midiencoding::step(s.data, s.encoding), s.step) << int(s.data) << " " << midiencoding::rawValue(s.encoding).toStdString();
}

TEST(MIDIRouterTest, AutoDetectedWheelConventionIsKeptPerControl) {
    const auto sequence = [](std::initializer_list<std::uint8_t> values) {
        MIDIRouter router(test::profile({control(0xB0, 0, 0x21, MIDIEncoding::relativeAuto, {jogA})}));
        std::vector<double> steps;
        for (std::uint8_t v : values)
            for (const ControlEvent& e : route(router, {{0xB0, 0x21, v}}))
                steps.push_back(e.value);
        return steps;
    };
    EXPECT_EQ(sequence({65}), std::vector<double>{1});
    EXPECT_EQ(sequence({1}), std::vector<double>{1});
    EXPECT_EQ(sequence({30}), std::vector<double>{30});
    EXPECT_EQ(sequence({65, 100, 127}), (std::vector<double>{1, 36, -1}));
}

TEST(MIDIRouterTest, FourteenBitPairs) {
    MIDIRouter router(test::profile({control(0xB0, 0, 0x13, MIDIEncoding::absolute14, {volumeA})}));
    EXPECT_TRUE(route(router, {{0xB0, 0x13, 0x40}}).empty());
    EXPECT_EQ(route(router, {{0xB0, 0x33, 0x00}}), std::vector{ev(volumeA, 8192 / 16383.0, Kind::absolute)});
    EXPECT_TRUE(route(router, {{0xB0, 0x33, 0x00}}).empty()) << "a low half with nothing pending";
    EXPECT_TRUE(route(router, {{0xB0, 0x13, 0x10}}).empty());
    EXPECT_EQ(route(router, {{0xB0, 0x13, 0x20}}), std::vector{ev(volumeA, (0x10 << 7) / 16383.0, Kind::absolute)});
    EXPECT_TRUE(router.isKnown({0xB0, 0x33, 0}));

    // A low half that no message can carry (100 + 32), or that another control takes, never
    // arrives: the high half is the position, at once.
    auto taken = control(0xB0, 1, 0x05, MIDIEncoding::absolute14, {pitchB});
    auto other = control(0xB0, 1, 0x25, MIDIEncoding::absolute7, {filterB});
    MIDIRouter coarse(test::profile({control(0xB0, 0, 100, MIDIEncoding::absolute14, {volumeB}), taken, other}));
    EXPECT_EQ(route(coarse, {{0xB0, 100, 127}}), std::vector{ev(volumeB, 1.0, Kind::absolute)});
    EXPECT_EQ(route(coarse, {{0xB1, 0x05, 0}}), std::vector{ev(pitchB, 0.0, Kind::absolute)});
    EXPECT_EQ(route(coarse, {{0xB1, 0x25, 127}}), std::vector{ev(filterB, 1.0, Kind::absolute)});
}

TEST(MIDIRouterTest, ButtonsLayersAndFXSelect) {
    auto shared = control(0x90, 0, 0x0C, MIDIEncoding::button, {cueA});
    auto later = control(0x90, 0, 0x0C, MIDIEncoding::button, {cueB});
    auto release = control(0x90, 0, 0x0D, MIDIEncoding::button, {playA});
    release.onRelease = true;
    auto hardware = control(0x90, 0, 0x0E, MIDIEncoding::button, {playB});
    hardware.hardwareOnly = true;
    auto fx = control(0xB0, 4, 0x02, MIDIEncoding::absolute7, {volumeA, volumeB, crossfader});
    fx.followsFXSelect = true;
    auto bend = control(0xE0, 0, 0x33, MIDIEncoding::pitchBend14, {pitchA});
    auto play = control(0x90, 3, 0x01, MIDIEncoding::button, {playB});
    auto p = test::profile({shared, later, release, hardware, fx, bend, play});
    p.deckLayers = {{0x90, 3, std::nullopt, QStringLiteral("b"), 4},
                    {0x90, 3, 0x07, QStringLiteral("b"), 2},
                    {0x90, 5, 0x01, QStringLiteral("A"), 3}};
    p.fxSelect = {{0x90, 4, 0x10, 127, QStringLiteral("B"), true}, {0x90, 4, 0x11, 127, QStringLiteral("a"), false}};
    MIDIRouter router(p);

    EXPECT_EQ(route(router, {{0x90, 0x0C, 0x7F}}), std::vector{ev(cueB, 1, Kind::button)}) << "the later control wins";
    EXPECT_EQ(route(router, {{0x80, 0x0C, 0x40}, {0x90, 0x0C, 0x00}}),
              (std::vector{ev(cueB, 0, Kind::button), ev(cueB, 0, Kind::button)}));
    EXPECT_TRUE(route(router, {{0x90, 0x0D, 0x7F}}).empty());
    EXPECT_EQ(route(router, {{0x80, 0x0D, 0}}), std::vector{ev(playA, 1, Kind::button)});
    EXPECT_TRUE(route(router, {{0x90, 0x0E, 0x7F}}).empty());
    EXPECT_TRUE(router.isKnown({0x90, 0x0E, 0x7F}));
    EXPECT_EQ(route(router, {{0xE0, 0x12, 0x40}}), std::vector{ev(pitchA, ((0x40 << 7) | 0x12) / 16383.0, Kind::absolute)});

    // A channel-wide layer record switches on any note, once; a note record takes precedence.
    EXPECT_EQ(route(router, {{0x93, 0x01, 0x7F}}), (std::vector{ev(deckLayerB, 4, Kind::button), ev(playB, 1, Kind::button)}));
    EXPECT_EQ(route(router, {{0x93, 0x01, 0x7F}}), std::vector{ev(playB, 1, Kind::button)});
    EXPECT_TRUE(route(router, {{0x93, 0x02, 0x00}}).empty()) << "velocity 0 switches nothing";
    EXPECT_EQ(route(router, {{0x93, 0x07, 0x7F}}), std::vector{ev(deckLayerB, 2, Kind::button)});
    EXPECT_TRUE(route(router, {{0x95, 0x01, 0x7F}}).empty()) << "a layer side must be exactly a or b";
    EXPECT_EQ(router.deckLayer(Side::b), 2);

    // FX select sides are lowercased; the FX-following control acts only on chosen sides.
    EXPECT_TRUE(route(router, {{0x94, 0x10, 127}, {0x94, 0x11, 127}}).empty());
    EXPECT_EQ(route(router, {{0xB4, 0x02, 127}}), (std::vector{ev(volumeB, 1, Kind::absolute), ev(crossfader, 1, Kind::absolute)}));
    EXPECT_TRUE(router.isKnown({0x94, 0x10, 0}));
    route(router, {{0x90 | 4, 0x10, 0}});  // no entry for that value: routed on, to nothing
    router.load(p);
    EXPECT_EQ(router.fxSides(), 1);
    EXPECT_FALSE(router.deckLayer(Side::b));
    EXPECT_FALSE(router.isKnown({0x91, 0x01, 0x7F}));
}

TEST(MIDIRouterTest, RelativeStepsScaleInvertAndSkipZero) {
    auto jog = control(0xB0, 0, 0x22, MIDIEncoding::relativeOffset, {jogB});
    jog.scale = 2;
    jog.invert = true;
    auto fader = control(0xB0, 0, 0x23, MIDIEncoding::absolute7, {volumeA});
    fader.invert = true;
    MIDIRouter router(test::profile({jog, fader}));
    EXPECT_EQ(route(router, {{0xB0, 0x22, 66}}), std::vector{ev(jogB, -4, Kind::relative)});
    EXPECT_TRUE(route(router, {{0xB0, 0x22, 64}}).empty());
    EXPECT_EQ(route(router, {{0xB0, 0x23, 127}}), std::vector{ev(volumeA, 0, Kind::absolute)});
}

// The software's values of the faders, as a test sets them.
struct Software {
    std::map<DJControl, double> values;
    MIDIRouter::SoftwareValue function() {
        return [this](DJControl c) -> std::optional<double> {
            const auto it = values.find(c);
            return it == values.end() ? std::nullopt : std::optional(it->second);
        };
    }
};

MIDIMessage fader(double position) { return {0xB0, 0x07, std::uint8_t(std::lround(position * 127))}; }

TEST(SoftTakeoverTest, HeldBackUntilTheHardwareReachesOrCrossesTheSoftware) {
    SoftTakeover t;
    EXPECT_TRUE(t.admit(volumeA, 0.2, std::nullopt)) << "no provider";
    t.forget();
    EXPECT_FALSE(t.admit(volumeA, 0.20, 0.80));
    EXPECT_FALSE(t.admit(volumeA, 0.50, 0.80));
    EXPECT_TRUE(t.admit(volumeA, 0.79, 0.80));
    t.forget();
    EXPECT_FALSE(t.admit(volumeA, 0.40, 0.50));
    EXPECT_TRUE(t.admit(volumeA, 0.60, 0.50)) << "crossed upward";
    t.forget();
    EXPECT_FALSE(t.admit(volumeA, 0.60 + 0.1, 0.50));
    EXPECT_TRUE(t.admit(volumeA, 0.45, 0.50)) << "crossed downward";
    t.forget();
    EXPECT_TRUE(t.admit(volumeA, 0.52, 0.50));
    t.forget();
    EXPECT_FALSE(t.admit(volumeA, 0.55, 0.50));
}

TEST(SoftTakeoverTest, APickedUpFaderFollowsAFastSweepUntilSomethingElseMovesTheValue) {
    Software sw{{{volumeA, 0.5}}};
    const auto provider = sw.function();
    MIDIRouter router(test::profile({control(0xB0, 0, 0x07, MIDIEncoding::absolute7, {volumeA})}));
    const auto deliver = [&](std::initializer_list<MIDIMessage> batch) {
        const auto events = route(router, batch, &provider);
        if (!events.empty())
            sw.values[volumeA] = events.back().value;  // the engine takes the newest value after the batch
        return events.size();
    };
    EXPECT_EQ(deliver({fader(0.5)}), 1u);
    // Steps of about 0.1 per message, within one batch and across batches: nothing freezes.
    EXPECT_EQ(deliver({fader(0.6), fader(0.7), fader(0.8)}), 3u);
    EXPECT_EQ(deliver({fader(0.95)}), 1u);
    EXPECT_NEAR(sw.values[volumeA], 0.945, 0.01);
    // The on-screen fader moves it elsewhere: the hardware waits for the pick-up again.
    sw.values[volumeA] = 0.2;
    EXPECT_EQ(deliver({fader(0.9)}), 0u);
    EXPECT_EQ(deliver({fader(0.6)}), 0u);
    EXPECT_EQ(deliver({fader(0.1)}), 1u) << "crossed";

    // Two targets are judged on their own; a control marked without takeover always passes.
    auto both = control(0xB0, 0, 0x08, MIDIEncoding::absolute7, {eqLowA, eqLowB});
    auto free = control(0xB0, 0, 0x09, MIDIEncoding::absolute7, {trimA});
    free.takeover = false;
    router.load(test::profile({both, free}));
    sw.values = {{eqLowA, 0.5}, {eqLowB, 0.9}, {trimA, 0.0}};
    EXPECT_EQ(route(router, {{0xB0, 0x08, 64}}, &provider), std::vector{ev(eqLowA, 64 / 127.0, Kind::absolute)});
    EXPECT_EQ(route(router, {{0xB0, 0x09, 127}}, &provider).size(), 1u);
    router.softTakeoverEnabled = false;
    EXPECT_EQ(route(router, {{0xB0, 0x08, 0}}, &provider).size(), 2u);
}

}  // namespace
}  // namespace marovelle
