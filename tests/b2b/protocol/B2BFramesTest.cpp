#include <gtest/gtest.h>

#include "b2b/protocol/B2BFrames.h"

namespace marovelle {
namespace {

QByteArray header(quint32 length) {
    return QByteArray(1, char(length >> 24)) + char(length >> 16) + char(length >> 8) + char(length);
}

QByteArray framed(const QByteArray& payload) {
    return header(quint32(payload.size())) + payload;
}

constexpr qint64 controlLimit = 262144;

TEST(B2BFramesTest, FrameWritesBigEndianLengthAndRefusesEmptyAndOversizedPayloads) {
    EXPECT_EQ(B2BFrames::frame("x"), QByteArray("\0\0\0\1x", 5));
    EXPECT_EQ(B2BFrames::frame(QByteArray(300, 'a'))->left(4), QByteArray("\0\0\1\x2c", 4));
    EXPECT_EQ(B2BFrames::frame({}).error(), B2BFrames::Failure::oversized);
    EXPECT_EQ(B2BFrames::frame(QByteArray(1048576, 'a'))->size(), 1048580);
    EXPECT_EQ(B2BFrames::frame(QByteArray(1048577, 'a')).error(), B2BFrames::Failure::oversized);
}

TEST(B2BFramesTest, SplitsAndJoinsFramesAcrossReceives) {
    B2BFrames f(controlLimit);
    const QByteArray third = framed("third");
    EXPECT_TRUE(f.append(header(3).left(3))->empty());
    EXPECT_TRUE(f.append(header(3).right(1))->empty());  // header complete, payload missing
    auto got = f.append("one" + framed("two") + third.left(6));
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 2u);
    const QByteArray first = (*got)[0];
    EXPECT_EQ((*got)[1], "two");
    got = f.append(third.mid(6));
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0], "third");
    EXPECT_EQ(first, "one");  // a payload handed out keeps its bytes
    EXPECT_TRUE(f.buffer.isEmpty());
}

TEST(B2BFramesTest, HeaderAtTheLimitWaitsAndOneAboveFailsAtOnce) {
    B2BFrames atLimit(controlLimit);
    EXPECT_TRUE(atLimit.append(header(262144) + QByteArray(100, 'a'))->empty());
    auto got = atLimit.append(QByteArray(262044, 'a'));
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].size(), 262144);

    B2BFrames above(controlLimit);
    EXPECT_EQ(above.append(header(262145)).error(), B2BFrames::Failure::oversized);

    // A raised limit applies from the next header on.
    B2BFrames raised(controlLimit);
    raised.limit = 1048576;
    EXPECT_TRUE(raised.append(header(262145))->empty());
}

TEST(B2BFramesTest, BadHeaderLosesEarlierPayloadsOfTheCallAndStaysFailed) {
    B2BFrames f(controlLimit);
    EXPECT_EQ(f.append(framed("good") + header(0) + "x").error(), B2BFrames::Failure::oversized);
    EXPECT_EQ(f.buffer, header(0) + "x");
    EXPECT_EQ(f.append({}).error(), B2BFrames::Failure::oversized);
    EXPECT_EQ(f.append(framed("later")).error(), B2BFrames::Failure::oversized);
}

TEST(B2BFramesTest, BufferBoundIsLimitPlusOneReceive) {
    B2BFrames accepted(controlLimit);
    // 327,684 bytes: one frame of the largest size plus 65,536 bytes of a next frame's start.
    const QByteArray big = framed(QByteArray(262144, 'a')) + header(70000) + QByteArray(65532, 'b');
    ASSERT_EQ(big.size(), 327684);
    auto got = accepted.append(big);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), 1u);
    EXPECT_EQ(accepted.buffer.size(), 65536);

    B2BFrames refused(controlLimit);
    EXPECT_TRUE(refused.append("ab")->empty());
    EXPECT_EQ(refused.append(QByteArray(327683, 'c')).error(), B2BFrames::Failure::oversized);
    EXPECT_EQ(refused.buffer, "ab");  // nothing appended
}

}  // namespace
}  // namespace marovelle
