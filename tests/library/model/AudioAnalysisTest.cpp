#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/model/AudioAnalysis.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// Tests run with the German interface.

AudioAnalysis withBpm(std::optional<double> bpm) {
    AudioAnalysis a;
    a.bpm = bpm;
    return a;
}

constexpr auto kMinimal = R"({"gain":0,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0})";

TEST(AudioAnalysisTest, MinimalRecordReadsWithoutOptionalsAndWritesFiveKeys) {
    const auto a = decode<AudioAnalysis>(test::json(kMinimal));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, AudioAnalysis{});
    EXPECT_EQ(test::jsonText(a->toJson()), test::jsonText(test::json(kMinimal)));

    const auto nulls = decode<AudioAnalysis>(test::json(
        R"({"gain":0,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0,"bpm":null,"key":null,"loudness":null,"extra":1})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, AudioAnalysis{});
}

TEST(AudioAnalysisTest, MissingOrWrongRequiredValuesFail) {
    const struct {
        const char* json;
        CodingError::Kind kind;
    } cases[] = {
        {R"({"gain":0,"limited":true,"trimmedStart":0,"trimmedEnd":0})", CodingError::Kind::keyNotFound},
        {R"({"gain":null,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0})", CodingError::Kind::valueNotFound},
        {R"({"gain":"0","limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0})", CodingError::Kind::typeMismatch},
        {R"({"gain":0,"limited":0,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0})", CodingError::Kind::typeMismatch},
        {R"({"gain":0,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0,"key":9.5})", CodingError::Kind::dataCorrupted},
        {R"({"gain":0,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0,"truePeak":"-1"})", CodingError::Kind::typeMismatch},
        {"[]", CodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        const auto a = decode<AudioAnalysis>(test::json(c.json));
        ASSERT_FALSE(a) << c.json;
        EXPECT_EQ(a.error().kind, c.kind) << c.json;
    }
}

TEST(AudioAnalysisTest, FullRecordRoundTripsAndEveryFieldCounts) {
    const AudioAnalysis a{.loudness = -8.25, .truePeak = -0.9, .gain = -5.3, .limited = true, .limiterUsed = true,
                          .trimmedStart = 0.12, .trimmedEnd = 1.5, .bpm = 126.02, .key = 21};
    EXPECT_EQ(a.toJson().toObject().size(), 9);
    EXPECT_EQ(decode<AudioAnalysis>(a.toJson()), a);

    AudioAnalysis b = a;
    b.limiterUsed = false;
    EXPECT_NE(a, b);
    b = a;
    b.key.reset();
    EXPECT_NE(a, b);
}

TEST(AudioAnalysisTest, CodingKeysMapTheirTexts) {
    EXPECT_EQ(AudioAnalysis::codingKey(u"limiterUsed"), AudioAnalysis::CodingKeys::limiterUsed);
    EXPECT_EQ(AudioAnalysis::codingKey(u"Gain"), std::nullopt);
    for (auto key : AudioAnalysis::allCodingKeys)
        EXPECT_EQ(AudioAnalysis::codingKey(QString(AudioAnalysis::keyText(key))), key);
}

TEST(AudioAnalysisTest, BpmTextHasOneDecimalAndAPoint) {
    EXPECT_EQ(withBpm(128).bpmText(), QStringLiteral("128.0"));
    EXPECT_EQ(withBpm(123.456).bpmText(), QStringLiteral("123.5"));
    EXPECT_EQ(withBpm(1234.5).bpmText(), QStringLiteral("1234.5"));
    EXPECT_EQ(AudioAnalysis{}.bpmText(), std::nullopt);
}

TEST(AudioAnalysisTest, SummaryNamesGainAndRemovedSilence) {
    const struct {
        double gain;
        double trimmedStart;
        double trimmedEnd;
        const char* expected;
    } cases[] = {
        {1.5, 0.3, 0.2, "+1,5 dB · 0,5 s Stille weg"},
        {-3.08, 0, 0, "\u22123,1 dB"},
        {-0.06, 0, 0, "\u22120,1 dB"},
        {0.04, 0.03, 0.03, "0,1 s Stille weg"},
        {-0.04, 0.02, 0.02, ""},
        {0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        AudioAnalysis a;
        a.gain = c.gain;
        a.trimmedStart = c.trimmedStart;
        a.trimmedEnd = c.trimmedEnd;
        EXPECT_EQ(a.summaryText(), QString::fromUtf8(c.expected)) << c.gain << " " << c.trimmedStart << " " << c.trimmedEnd;
    }
    // At the thresholds: a gain of 0.04 dB is not named, 0.05 s of silence is.
    AudioAnalysis a;
    a.gain = 0.04;
    a.trimmedStart = 0.025;
    a.trimmedEnd = 0.025;
    EXPECT_FALSE(a.summaryText().contains(QStringLiteral("dB")));
    EXPECT_TRUE(a.summaryText().endsWith(QStringLiteral(" s Stille weg")));
    a.gain = -0.05;
    EXPECT_TRUE(a.summaryText().contains(QStringLiteral(" dB · ")));
}

}  // namespace
}  // namespace marovelle
