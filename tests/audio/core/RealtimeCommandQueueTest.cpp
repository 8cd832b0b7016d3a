#include "audio/core/RealtimeCommandQueue.h"

#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace marovelle {
namespace {

struct Command {
    enum class Kind { load, unload, seek } kind = Kind::seek;
    const float* samples = nullptr;
    std::uint64_t serial = 0;
};

using Audio = std::shared_ptr<std::vector<float>>;

// What a render thread does with the queue: apply every pending command and publish the serial.
struct FakeRender {
    const float* samples = nullptr;
    std::uint64_t appliedSerial = 0;

    void drain(RealtimeCommandQueue<Command, 2>& queue) {
        while (auto command = queue.pop()) {
            if (command->kind != Command::Kind::seek)
                samples = command->samples;
            appliedSerial = command->serial;
        }
    }
};

TEST(RealtimeCommandQueueTest, RefusedCommandConsumesNoSerial) {
    RealtimeCommandQueue<Command> queue(2);
    EXPECT_EQ(queue.send({}), 1u);
    EXPECT_EQ(queue.send({}), 2u);
    EXPECT_EQ(queue.send({}), std::nullopt);
    EXPECT_EQ(queue.lastSerial(), 2u);
    EXPECT_EQ(queue.pop()->serial, 1u);
    EXPECT_EQ(queue.send({}), 3u);
    EXPECT_EQ(queue.pop()->serial, 2u);
    EXPECT_EQ(queue.pop()->serial, 3u);
}

// A refused unload must neither retire the audio nor let a later serial free it while the
// render still reads it.
TEST(RealtimeCommandQueueTest, RefusedUnloadKeepsAudioAliveUntilReplacementApplied) {
    RealtimeCommandQueue<Command, 2> queue(4);
    FakeRender render;
    Audio first = std::make_shared<std::vector<float>>(64, 0.5f);
    std::weak_ptr<std::vector<float>> firstAlive = first;

    ASSERT_EQ(queue.sendHandover({Command::Kind::load, first->data()}, first), 1u);
    first.reset();
    render.drain(queue);

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(queue.send({}));
    EXPECT_EQ(queue.sendHandover({Command::Kind::unload}, nullptr), std::nullopt);
    EXPECT_EQ(queue.retiredCount(), 0u);
    EXPECT_NE(queue.current(), nullptr);

    render.drain(queue);  // applies serials 2…5; the render still reads the first track
    queue.reap(render.appliedSerial);
    ASSERT_FALSE(firstAlive.expired());
    EXPECT_EQ(render.samples[63], 0.5f);

    const auto unload = queue.sendHandover({Command::Kind::unload}, nullptr);
    ASSERT_EQ(unload, 6u);
    EXPECT_EQ(queue.retiredCount(), 1u);
    queue.reap(render.appliedSerial);
    EXPECT_FALSE(firstAlive.expired());

    render.drain(queue);
    EXPECT_EQ(render.samples, nullptr);
    queue.reap(render.appliedSerial);
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(queue.retiredCount(), 0u);
}

TEST(RealtimeCommandQueueTest, SlotsRetireIndependently) {
    RealtimeCommandQueue<Command, 2> queue(8);
    Audio track = std::make_shared<std::vector<float>>(4);
    Audio stems = std::make_shared<std::vector<float>>(4);
    std::weak_ptr<std::vector<float>> trackAlive = track, stemsAlive = stems;
    queue.sendHandover({Command::Kind::load, track->data()}, track);
    queue.sendHandover<1>({Command::Kind::load, stems->data()}, stems);
    track.reset();
    stems.reset();
    const auto stemsGone = queue.sendHandover<1>({Command::Kind::unload}, nullptr);
    queue.reap(*stemsGone);
    EXPECT_TRUE(stemsAlive.expired());
    EXPECT_FALSE(trackAlive.expired());

    // A load replacing the track retires the old one under the load's serial.
    Audio next = std::make_shared<std::vector<float>>(4);
    const auto load = queue.sendHandover({Command::Kind::load, next->data()}, next);
    queue.reap(*load - 1);
    EXPECT_FALSE(trackAlive.expired());
    queue.reap(*load);
    EXPECT_TRUE(trackAlive.expired());
    EXPECT_EQ(queue.current(), next);
}

TEST(RealtimeCommandQueueTest, RenderSideStaysOffTheAllocator) {
    RealtimeCommandQueue<Command, 2> queue(512);
    Audio track = std::make_shared<std::vector<float>>(4);
    queue.sendHandover({Command::Kind::load, track->data()}, track);
    for (int i = 0; i < 100; ++i)
        queue.send({});
    FakeRender render;
    EXPECT_TRUE(test::runAsRenderThread([&] {
                    queue.peek();
                    render.drain(queue);
                }).clean());
    EXPECT_EQ(render.appliedSerial, 101u);
}

} // namespace
} // namespace marovelle
