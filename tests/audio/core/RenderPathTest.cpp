#include "audio/core/BeatEffects.h"
#include "audio/core/IsolatorEQ.h"
#include "audio/core/RealtimeCommandQueue.h"
#include "audio/core/RealtimePeak.h"
#include "audio/core/RealtimeValue.h"
#include "audio/core/SequenceLocked.h"
#include "audio/core/SweepFilter.h"
#include "audio/core/WSOLAStretcher.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace marovelle {
namespace {

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 256;

struct Command {
    int kind = 0;
    std::uint64_t serial = 0;
};

struct Snapshot {
    double position = 0;
    std::uint64_t serial = 0;
};

// Every stage of the deck chain the render thread runs, wired the way a deck core wires them:
// stretcher fed from a source, EQ, sweep filter and beat effects per block, parameters through
// cells, commands through the queue, the snapshot and level published back.
struct Chain {
    WSOLAStretcher stretcher{kRate};
    IsolatorEQ eqLeft{kRate}, eqRight{kRate};
    SweepFilter filterLeft{kRate}, filterRight{kRate};
    BeatEffects effects{kRate};
    RealtimeCommandQueue<Command> commands{512};
    SequenceLocked<Snapshot> snapshot;
    RealtimePeak level;
    RealtimeValue eqLow{0}, filter{0}, tempo{1};
    std::uint64_t applied = 0;
    double source = 0;  // next source frame the reader hands over
    std::array<float, kBlock> left{}, right{};
    std::array<double, kBlock> positions{};
    bool finite = true;

    void feed() {
        const int wanted = stretcher.inputWanted();
        for (int i = 0; i < wanted; ++i, source += 1) {
            const double t = source / kRate;
            const float beat = std::fmod(t, 0.5) < 0.02 ? 0.8f : 0.0f;  // a click every half second
            stretcher.inputL[stretcher.inputCount + i] = 0.3f * float(std::sin(2 * std::numbers::pi * 110 * t)) + beat;
            stretcher.inputR[stretcher.inputCount + i] = 0.3f * float(std::sin(2 * std::numbers::pi * 165 * t));
            stretcher.inputPosition[stretcher.inputCount + i] = source;
        }
        stretcher.commitInput(wanted);
    }

    void renderBlock(std::size_t block) {
        while (auto command = commands.pop())
            applied = command->serial;
        const double t = block * kBlock / kRate;
        stretcher.ratio = tempo.load();
        stretcher.economy = static_cast<WSOLAStretcher::Economy>(block / 50 % 3);
        if (block % 700 == 699)
            stretcher.reset();  // a seek

        std::size_t filled = 0;
        for (int segments = 0; filled < kBlock && segments < 65; ++segments) {
            filled += stretcher.drain(std::span(left).subspan(filled), std::span(right).subspan(filled),
                                      std::span(positions).subspan(filled));
            if (filled == kBlock)
                break;
            feed();
            if (!stretcher.produceSegment())
                break;
        }
        const double low = eqLow.load();
        const IsolatorEQ::Gains gains{IsolatorEQ::gain(low), IsolatorEQ::gain(-low), IsolatorEQ::gain(low * 0.5)};
        eqLeft.process(left, gains);
        eqRight.process(right, gains);
        filterLeft.process(left, filter.load());
        filterRight.process(right, filter.load());
        const auto kind = BeatEffects::allKinds[1 + block / 60 % 7];
        const std::optional<double> cycle = block % 2 ? std::optional<double>(t / 0.5) : std::nullopt;
        effects.process(left, right, kind, block % 97 == 0, cycle, 0.8, 0.5);

        float peak = 0;
        for (std::size_t i = 0; i < kBlock; ++i) {
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        }
        level.raise(peak);
        snapshot.write({positions[0] / kRate, applied});
    }
};

TEST(RenderPathTest, FullChainNeverAllocatesOrLocksForSixSeconds) {
    auto chain = std::make_unique<Chain>();
    constexpr std::size_t blocks = static_cast<std::size_t>(6 * kRate / kBlock);
    // Control-thread traffic is prepared outside the guarded thread; the render side only pops.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(chain->commands.send({i % 3}));
    const test::RealtimeViolations violations = test::runAsRenderThread([&] {
        for (std::size_t block = 0; block < blocks; ++block) {
            chain->tempo.store(block % 400 < 200 ? 0.92 : 1.08);
            chain->eqLow.store(std::sin(block * 0.01));
            chain->filter.store(std::sin(block * 0.013));
            chain->renderBlock(block);
        }
    });
    EXPECT_EQ(violations.allocations, 0);
    EXPECT_EQ(violations.deallocations, 0);
    EXPECT_EQ(violations.waits, 0);
    EXPECT_TRUE(chain->finite);
    EXPECT_EQ(chain->snapshot.read().serial, 400u);
    EXPECT_GT(chain->level.take(), 0.0f);
    EXPECT_GT(chain->source, 5 * kRate);  // the stretcher really consumed seconds of source
}

} // namespace
} // namespace marovelle
