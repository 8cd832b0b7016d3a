#include <gtest/gtest.h>

#include <limits>

#include "library/model/AudioIdentity.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

AudioIdentity valid() {
    return {.version = QStringLiteral("mp3-frames-v1"),
            .sha256 = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
            .audioBytes = 1,
            .frames = 2,
            .duration = 0.05};
}

TEST(AudioIdentityTest, IsValidChecksEveryField) {
    EXPECT_TRUE(valid().isValid());
    AudioIdentity subnormal = valid();
    subnormal.duration = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(subnormal.isValid());
    const struct {
        const char* name;
        void (*change)(AudioIdentity&);
    } cases[] = {
        {"other version", [](AudioIdentity& a) { a.version = QStringLiteral("mp3-frames-v2"); }},
        {"short hash", [](AudioIdentity& a) { a.sha256.chop(1); }},
        {"long hash", [](AudioIdentity& a) { a.sha256 += u'0'; }},
        {"not hex", [](AudioIdentity& a) { a.sha256[10] = u'g'; }},
        {"upper-case hex", [](AudioIdentity& a) { a.sha256[10] = u'A'; }},
        {"no bytes", [](AudioIdentity& a) { a.audioBytes = 0; }},
        {"one frame", [](AudioIdentity& a) { a.frames = 1; }},
        {"zero duration", [](AudioIdentity& a) { a.duration = 0; }},
        {"infinite duration", [](AudioIdentity& a) { a.duration = std::numeric_limits<double>::infinity(); }},
        {"NaN duration", [](AudioIdentity& a) { a.duration = std::numeric_limits<double>::quiet_NaN(); }},
    };
    for (const auto& c : cases) {
        AudioIdentity a = valid();
        c.change(a);
        EXPECT_FALSE(a.isValid()) << c.name;
    }
}

TEST(AudioIdentityTest, CodesAsAnObjectOfItsFields) {
    const auto a = decode<AudioIdentity>(
        test::json(R"({"version":"mp3-frames-v1","sha256":"ab","audioBytes":5000000000,"frames":3,"duration":1.5})"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->audioBytes, 5000000000);
    EXPECT_EQ(decode<AudioIdentity>(a->toJson()), *a);
    EXPECT_FALSE(decode<AudioIdentity>(test::json(R"({"version":"mp3-frames-v1","sha256":"ab","audioBytes":1,"frames":3})")));
}

}  // namespace
}  // namespace marovelle
