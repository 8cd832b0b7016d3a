#include "audio/core/DeckCore.h"

#include "DeckTestTrack.h"
#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace marovelle {
namespace {

using Kind = DeckCommand::Kind;
using test::deckCommand;

constexpr double kRate = 48000;
constexpr int kBlock = 256;

// The whole deck chain on a render thread where any allocation, release, lock or wait is
// counted: stretcher, EQ, filter, every beat effect, echo and room on both ambiences, cue bus,
// capture, loops, slip, scratching, previews, stems and effect kills, for several seconds.
TEST(DeckRenderTest, FullDeckChainNeverAllocatesLocksOrWaits) {
    const auto frames = static_cast<std::int64_t>(12 * kRate);
    auto track = std::make_unique<test::DeckTestTrack>(frames, [](std::int64_t i, int channel) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = std::fmod(t, 0.5) < 0.01 ? 0.6 : 0.0;
        return static_cast<std::int16_t>(9000 * (std::sin(2 * std::numbers::pi * (channel ? 165 : 110) * t) + beat));
    });
    std::vector<float> stems(static_cast<std::size_t>(frames) * 8);
    for (std::size_t i = 0; i < stems.size(); ++i)
        stems[i] = 0.05f * static_cast<float>(std::sin(0.001 * static_cast<double>(i)));

    auto timing = std::make_shared<RenderTiming>();
    auto core = std::make_unique<DeckCore>(kRate, timing);
    DeckParameters& p = core->parameters;
    p.gain.store(1);
    p.keylock.store(1);
    p.headphoneRouting.store(1);
    p.headphone.store(1);
    core->b2bCapture.enabled.store(true);
    ASSERT_TRUE(core->commands.send(track->loadCommand(1.0)));
    DeckCommand attach = deckCommand(Kind::setStems);
    attach.stems = stems.data();
    attach.stemFrames = frames;
    ASSERT_TRUE(core->commands.send(attach));
    ASSERT_TRUE(core->commands.send(deckCommand(Kind::play)));

    std::vector<float> left(kBlock), right(kBlock), cue(kBlock);
    bool finite = true;
    std::uint64_t host = 1'000'000'000;
    const int blocks = static_cast<int>(8 * kRate / kBlock);

    const test::RealtimeViolations violations = test::runAsRenderThread([&] {
        for (int b = 0; b < blocks; ++b) {
            p.tempo.store(b % 300 < 150 ? 0.94 : 1.07);
            p.keyShift.store(b % 500 < 250 ? 0.0 : 2.0);
            p.eqLow.store(std::sin(b * 0.01));
            p.eqHigh.store(-std::abs(std::sin(b * 0.007)));
            p.filter.store(std::sin(b * 0.013));
            p.monoOutput.store(b % 400 < 40 ? 1 : 0);
            p.bend.store(b % 350 < 20 ? 0.2 : 0.0);
            const bool scratch = b % 600 >= 560;
            p.scratching.store(scratch ? 1 : 0);
            if (scratch)
                p.scratchTarget.store(2.0 + 0.3 * std::sin(b * 0.2));
            p.velocity.store(b % 900 >= 860 ? -1 : 1);

            if (b % 20 == 0) {
                DeckFXConfiguration fx;
                fx.generation = core->effectGeneration.load();
                fx.kind = BeatEffects::allKinds[static_cast<std::size_t>(1 + (b / 20) % 7)];
                fx.depth = 0.8;
                fx.quantize = (b / 20) % 2 == 0;
                fx.trigger = static_cast<std::uint64_t>(b / 100);
                fx.echoEnabled = true;
                fx.echoAmount = 0.7;
                fx.echoTime = (b / 40) % 2 ? 0.375 : 0.25;
                fx.echoStyle = allEchoStyles[static_cast<std::size_t>((b / 60) % 4)];
                fx.echoDucking = 0.3;
                fx.reverbAmount = 0.5;
                core->effectUpdates.push(fx);
            }
            if (b % 700 == 699)
                core->effectGeneration.fetch_add(1);
            switch (b % 97) {
            case 10: core->commands.send(deckCommand(Kind::jump, 1.0 + (b % 7))); break;
            case 20: core->commands.send(deckCommand(Kind::setLoop, 3.0, true, 3.5)); break;
            case 40: core->commands.send(deckCommand(Kind::clearLoop)); break;
            case 50: core->commands.send(deckCommand(Kind::beginSlip)); break;
            case 60: core->commands.send(deckCommand(Kind::endSlip, 0, true)); break;
            case 70: core->commands.send(deckCommand(Kind::preview, 5.0)); break;
            case 80: core->commands.send(deckCommand(Kind::correctPhase, 0.01)); break;
            case 90: {
                DeckCommand mix = deckCommand(Kind::stemMix);
                mix.stemGains = {1, b % 2 ? 0.0f : 1.0f, 0.5f, 1};
                core->commands.send(mix);
                break;
            }
            default: break;
            }
            if (b % 1000 == 500)
                core->commands.send(deckCommand(Kind::pause));
            if (b % 1000 == 540)
                core->commands.send(deckCommand(Kind::play));

            core->renderBlock(left.data(), right.data(), kBlock, host);
            host += static_cast<std::uint64_t>(kBlock / kRate * 1e9);
            for (int i = 0; i < kBlock; ++i)
                finite = finite && std::isfinite(left[static_cast<std::size_t>(i)]) &&
                         std::isfinite(right[static_cast<std::size_t>(i)]);
            core->cueBus.read(kBlock, cue.data(), nullptr, nullptr, nullptr);
            while (core->b2bCapture.frames.pop()) {
            }
        }
    });
    EXPECT_EQ(violations.allocations, 0);
    EXPECT_EQ(violations.deallocations, 0);
    EXPECT_EQ(violations.waits, 0);
    EXPECT_TRUE(finite);
    EXPECT_GT(core->level.take(), 0.0f);
    EXPECT_EQ(core->snapshot.read().serial, core->commands.lastSerial());
    EXPECT_GT(RenderTiming::seconds(timing->worstBits), 0.0);
}

} // namespace
} // namespace marovelle
