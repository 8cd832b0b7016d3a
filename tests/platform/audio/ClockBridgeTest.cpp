#include "platform/audio/ClockBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace marovelle {
namespace {

// Two devices whose clocks differ: the writer delivers its buffers at one true rate, the reader
// asks at another. The bridge must settle without running dry or overflowing.
struct BridgeRun {
    double maxFillError = 0;
    std::uint64_t dropouts = 0;
    std::uint64_t overflows = 0;
    double meanCorrection = 0;
};

BridgeRun simulate(double writerTrueRate, double readerTrueRate, double nominalWriter, double nominalReader,
             std::uint32_t writerBuffer, std::uint32_t readerBuffer, double seconds) {
    ClockBridge bridge(2, nominalWriter, nominalReader, std::max(writerBuffer, readerBuffer) * 2);
    std::vector<float> in(writerBuffer * 2, 0.5f), out(readerBuffer * 2);
    double nextWrite = 0, nextRead = 0;
    BridgeRun run;
    const double settle = seconds / 2;
    int settled = 0;
    while (std::min(nextWrite, nextRead) < seconds) {
        if (nextWrite <= nextRead) {
            bridge.write(in.data(), 2, writerBuffer);
            nextWrite += writerBuffer / writerTrueRate;
        } else {
            bridge.read(out.data(), readerBuffer);
            nextRead += readerBuffer / readerTrueRate;
            if (nextRead > settle) {
                run.maxFillError = std::max(run.maxFillError,
                                            std::abs(double(bridge.fill()) - double(bridge.targetFrames())));
                run.meanCorrection += bridge.correction();
                ++settled;
            }
        }
    }
    run.dropouts = bridge.dropouts();
    run.overflows = bridge.overflows();
    run.meanCorrection /= std::max(settled, 1);
    return run;
}

TEST(ClockBridgeTest, FollowsClockDriftWithoutDropouts) {
    struct Case {
        double writerTrue, readerTrue, writerNominal, readerNominal;
        std::uint32_t writerBuffer, readerBuffer;
        double drift;  // expected relative correction
    };
    const Case cases[] = {
        {48000, 48000, 48000, 48000, 256, 256, 0},
        {48000 * 1.0002, 48000, 48000, 48000, 256, 512, 2e-4},     // master runs 200 ppm fast
        {48000, 48000 * 1.0003, 48000, 48000, 512, 128, -3e-4},    // phones run 300 ppm fast
        {48000, 44100 * 0.9999, 48000, 44100, 256, 441, 1e-4},      // other nominal rate, slow phones
    };
    for (const Case& c : cases) {
        const BridgeRun run = simulate(c.writerTrue, c.readerTrue, c.writerNominal, c.readerNominal, c.writerBuffer,
                                 c.readerBuffer, 120);
        EXPECT_EQ(run.dropouts, 0u) << c.drift;
        EXPECT_EQ(run.overflows, 0u) << c.drift;
        // The correction a reader applies is the inverse of the drift it follows.
        EXPECT_NEAR(run.meanCorrection, c.drift, 2e-5) << c.drift;
        EXPECT_LT(run.maxFillError, double(std::max(c.writerBuffer, c.readerBuffer)) * 1.5) << c.drift;
    }
}

TEST(ClockBridgeTest, SilentUntilPrimedAndAfterRunningDry) {
    ClockBridge bridge(1, 48000, 48000, 64);
    std::vector<float> in(32, 1.0f), out(32, -1.0f);
    bridge.write(in.data(), 1, 32);
    bridge.read(out.data(), 32);
    EXPECT_EQ(out, std::vector<float>(32, 0.0f));  // below the target: nothing played yet
    EXPECT_EQ(bridge.dropouts(), 0u);
    bridge.write(in.data(), 1, 32);
    bridge.read(out.data(), 32);
    EXPECT_EQ(out, std::vector<float>(32, 1.0f));
    bridge.read(out.data(), 32);
    bridge.read(out.data(), 32);  // ran dry
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(bridge.dropouts(), 1u);
}

TEST(ClockBridgeTest, KeepsTheChannelsOfItsStrideSlice) {
    ClockBridge bridge(2, 48000, 48000, 16);
    // Four channels per frame; the bridge takes the two it is pointed at.
    std::vector<float> frames;
    for (int f = 0; f < 64; ++f)
        frames.insert(frames.end(), {9.0f, 9.0f, 0.25f, -0.5f});
    bridge.write(frames.data() + 2, 4, 64);
    std::vector<float> out(8);
    bridge.read(out.data(), 4);
    EXPECT_EQ(out, (std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f, 0.25f, -0.5f, 0.25f, -0.5f}));
}

}  // namespace
}  // namespace marovelle
