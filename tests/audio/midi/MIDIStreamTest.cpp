// Qt first on purpose: its `emit` keyword macro must not swallow the parser's calls.
#include <QObject>

#include "audio/midi/MIDIStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/core/RealtimeGuard.h"
#include "audio/midi/MIDIInputBuffer.h"

namespace marovelle {
namespace {

std::vector<MIDIMessage> parse(MIDIStream& stream, std::vector<std::uint8_t> bytes, std::uint64_t time = 7) {
    std::vector<MIDIMessage> out;
    stream.parse(bytes.data(), bytes.size(), time, [&](const MIDIMessage& m) { out.push_back(m); });
    return out;
}

TEST(MIDIStreamTest, ByteStreamRules) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<MIDIMessage> messages;
    } cases[] = {
        {"running status", {0x90, 0x40, 0x7F, 0x40, 0x00}, {{0x90, 0x40, 0x7F, 7}, {0x90, 0x40, 0x00, 7}}},
        {"clock between data bytes", {0xB0, 0x07, 0xF8, 0x64}, {{0xB0, 0x07, 0x64, 7}}},
        {"one-byte messages", {0xC5, 0x03, 0x04}, {{0xC5, 0x03, 0, 7}, {0xC5, 0x04, 0, 7}}},
        {"SysEx end cancels running status", {0xF0, 0x7E, 0x01, 0x02, 0xF7, 0x40}, {}},
        {"system common abandons and cancels", {0x90, 0x40, 0xF2, 0x01, 0x02, 0x41}, {}},
        {"status abandons a half message", {0x90, 0x40, 0xB0, 0x01, 0x02}, {{0xB0, 0x01, 0x02, 7}}},
        {"status ends an open SysEx", {0xF0, 0x01, 0x90, 0x40, 0x7F}, {{0x90, 0x40, 0x7F, 7}}},
        {"clock inside SysEx", {0xF0, 0x01, 0xF8, 0x02, 0xF7}, {}},
        {"tune request swallows two bytes", {0xF6, 0x10, 0x20, 0x30}, {}},
        {"data without status", {0x10, 0x20, 0x30}, {}},
        {"pitch bend", {0xE3, 0x00, 0x40}, {{0xE3, 0x00, 0x40, 7}}},
        {"note off stays note off", {0x80, 0x3C, 0x00}, {{0x80, 0x3C, 0x00, 7}}},
    };
    for (const auto& c : cases) {
        MIDIStream stream;
        EXPECT_EQ(parse(stream, c.bytes), c.messages) << c.what;
    }
}

TEST(MIDIStreamTest, AMessageSplitOverPacketsTakesTheLastPacketsTime) {
    MIDIStream stream;
    EXPECT_TRUE(parse(stream, {0xB2, 0x10}, 1).empty());
    EXPECT_EQ(parse(stream, {0x55}, 2), (std::vector<MIDIMessage>{{0xB2, 0x10, 0x55, 2}}));
}

TEST(MIDIInputBufferTest, BytesOfAnotherConnectionGiveNothing) {
    MIDIInputBuffer buffer;
    const std::uint8_t note[] = {0x90, 0x3C, 0x7F};
    const std::uint8_t half[] = {0xB0, 0x07};
    const auto drained = [&] {
        std::vector<std::pair<std::vector<MIDIMessage>, std::int64_t>> batches;
        buffer.drain([&](const std::vector<MIDIMessage>& b, std::int64_t g) { batches.emplace_back(b, g); });
        return batches;
    };
    buffer.received(note, 3, 1, 1);  // before any connection
    buffer.restart(1);
    buffer.received(note, 3, 1, 0);  // no reference
    buffer.received(half, 2, 1, 1);  // half a message, then a reconnect
    buffer.restart(2);
    buffer.received(note, 3, 1, 1);  // late, from the first connection
    const std::uint8_t rest[] = {0x64};
    buffer.received(rest, 1, 2, 2);  // the new connection starts from a fresh parser
    buffer.received(note, 3, 3, 2);
    const auto batches = drained();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].second, 2);
    EXPECT_EQ(batches[0].first, (std::vector<MIDIMessage>{{0x90, 0x3C, 0x7F, 3}}));
    EXPECT_TRUE(drained().empty());
}

TEST(MIDIInputBufferTest, TheReceivePathNeitherAllocatesNorWaits) {
    MIDIInputBuffer buffer;
    buffer.restart(5);
    const std::uint8_t storm[] = {0xB0, 0x21, 0x41, 0x41, 0x3F, 0xB0, 0x13, 0x40, 0x33, 0x10, 0xF8, 0x90, 0x0B, 0x7F};
    const auto violations = test::runAsRenderThread([&] {
        for (int i = 0; i < 200; ++i)
            buffer.received(storm, sizeof storm, std::uint64_t(i), 5);
    });
    EXPECT_TRUE(violations.clean()) << violations.allocations << " allocations, " << violations.waits << " waits";
    std::size_t count = 0;
    buffer.drain([&](const std::vector<MIDIMessage>& b, std::int64_t) { count += b.size(); });
    EXPECT_EQ(count, 200u * 5);
}

}  // namespace
}  // namespace marovelle
