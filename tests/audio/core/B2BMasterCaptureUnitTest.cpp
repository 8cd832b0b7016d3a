#include "audio/core/B2BMasterCaptureUnit.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

struct Input {
    float value = 0.25f;
    int pulls = 0;
    static int pull(void* context, int frames, float* const* buffers, int count) {
        auto* self = static_cast<Input*>(context);
        ++self->pulls;
        for (int ch = 0; ch < count; ++ch)
            for (int i = 0; i < frames; ++i)
                buffers[ch][i] = ch == 0 ? self->value : -self->value;
        return 0;
    }
};

constexpr B2BMasterCaptureUnit::TimeStamp kStamp{true, 2'000'000'000};  // 2 s

TEST(B2BMasterCaptureUnitTest, PassesAudioThroughAndCapturesTimeStampedFrames) {
    B2BMasterCaptureUnit unit;
    ASSERT_TRUE(unit.allocateRenderResources({44100, 2, false, true}, {44100, 2, false, true}));
    EXPECT_DOUBLE_EQ(unit.rate.load(), 44100);
    unit.capture.enabled = true;
    unit.capture.delay.store(0.01);
    std::vector<float> l(64), r(64);
    float* buffers[2] = {l.data(), r.data()};
    Input input;
    ASSERT_EQ(unit.render(kStamp, 64, buffers, 2, &Input::pull, &input), 0);
    EXPECT_FLOAT_EQ(l[63], 0.25f);
    EXPECT_FLOAT_EQ(r[0], -0.25f);
    const auto first = unit.capture.frames.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (B2BAudioCapture::Frame{2.01, 0.25f, -0.25f, 44100}));
    const auto second = unit.capture.frames.pop();
    EXPECT_DOUBLE_EQ(second->time, 2.01 + 1.0 / 44100);
}

TEST(B2BMasterCaptureUnitTest, RefusesTooManyFramesAndWrongBufferCounts) {
    B2BMasterCaptureUnit unit;
    unit.capture.enabled = true;
    std::vector<float> l(8193), r(8193);
    float* buffers[2] = {l.data(), r.data()};
    Input input;
    EXPECT_EQ(unit.render(kStamp, 8193, buffers, 2, &Input::pull, &input), B2BMasterCaptureUnit::kTooManyFrames);
    EXPECT_EQ(unit.render(kStamp, 16, buffers, 2, nullptr, nullptr), B2BMasterCaptureUnit::kTooManyFrames);
    EXPECT_EQ(unit.render(kStamp, 16, buffers, 1, &Input::pull, &input), B2BMasterCaptureUnit::kFormatNotSupported);
    EXPECT_EQ(input.pulls, 0);
    EXPECT_FALSE(unit.capture.frames.pop());
}

TEST(B2BMasterCaptureUnitTest, NullBuffersUseScratchAndStillCapture) {
    B2BMasterCaptureUnit unit;
    unit.capture.enabled = true;
    float* buffers[2] = {nullptr, nullptr};
    Input input;
    ASSERT_EQ(unit.render(kStamp, 32, buffers, 2, &Input::pull, &input), 0);
    EXPECT_EQ(buffers[0], unit.scratch());
    EXPECT_EQ(buffers[1], unit.scratch() + B2BMasterCaptureUnit::kMaxFrames);
    EXPECT_FLOAT_EQ(unit.scratch()[B2BMasterCaptureUnit::kMaxFrames], -0.25f);
    EXPECT_TRUE(unit.capture.frames.pop());
}

TEST(B2BMasterCaptureUnitTest, CapturesNothingWhenDisabledOrWithoutAUsableClock) {
    const struct {
        bool enabled;
        B2BMasterCaptureUnit::TimeStamp stamp;
        double rate;
    } cases[] = {
        {false, kStamp, 48000},
        {true, {false, 2'000'000'000}, 48000},
        {true, {true, 0}, 48000},
        {true, kStamp, 7999},
        {true, kStamp, 192001},
    };
    for (const auto& c : cases) {
        B2BMasterCaptureUnit unit;
        unit.capture.enabled = c.enabled;
        unit.rate.store(c.rate);
        std::vector<float> l(16), r(16);
        float* buffers[2] = {l.data(), r.data()};
        Input input;
        EXPECT_EQ(unit.render(c.stamp, 16, buffers, 2, &Input::pull, &input), 0);
        EXPECT_FLOAT_EQ(l[5], 0.25f) << "the audio passes all the same";
        EXPECT_FALSE(unit.capture.frames.pop()) << c.rate;
    }
}

TEST(B2BMasterCaptureUnitTest, AFullQueueCutsTheBlockAndCountsIt) {
    B2BMasterCaptureUnit unit;
    unit.capture.enabled = true;
    for (std::int64_t i = 0; i < B2BAudioCapture::kCapacity - 10; ++i)
        ASSERT_TRUE(unit.capture.frames.push({}));
    std::vector<float> l(512), r(512);
    float* buffers[2] = {l.data(), r.data()};
    Input input;
    ASSERT_EQ(unit.render(kStamp, 512, buffers, 2, &Input::pull, &input), 0);
    EXPECT_EQ(unit.capture.dropped.load(), 1);
    std::int64_t queued = 0;
    while (unit.capture.frames.pop())
        ++queued;
    EXPECT_EQ(queued, B2BAudioCapture::kCapacity);
}

TEST(B2BMasterCaptureUnitTest, RenderResourcesNeedStereoFloatDeinterleavedAtOneRate) {
    const B2BMasterCaptureUnit::Format good{48000, 2, false, true};
    const struct {
        B2BMasterCaptureUnit::Format input, output;
    } refused[] = {
        {{48000, 1, false, true}, good},
        {good, {48000, 1, false, true}},
        {{48000, 2, true, true}, good},
        {{48000, 2, false, false}, good},
        {{44100, 2, false, true}, good},
    };
    for (const auto& c : refused) {
        B2BMasterCaptureUnit unit;
        EXPECT_FALSE(unit.allocateRenderResources(c.input, c.output));
        EXPECT_DOUBLE_EQ(unit.rate.load(), 48000);
    }
}

TEST(B2BAudioCaptureTest, NextSkipsOlderFramesAndEmptiesTheQueueWhenNoneIsLateEnough) {
    B2BAudioCapture capture;
    for (int i = 0; i < 5; ++i)
        capture.frames.push({1.0 + i, float(i), 0, 48000});
    const auto frame = capture.next(2.5);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->time, 3.0);
    EXPECT_DOUBLE_EQ(capture.next(0)->time, 4.0);  // in order, even for an earlier time
    EXPECT_FALSE(capture.next(100));
    EXPECT_FALSE(capture.frames.pop());
}

} // namespace
} // namespace marovelle
