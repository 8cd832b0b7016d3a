#include <gtest/gtest.h>

#include "library/analysis/AudioMeasurement.h"
#include "library/analysis/ProcessingPlan.h"

#include <cmath>
#include <limits>

namespace marovelle {
namespace {

using Silence = AudioMeasurement::Silence;
constexpr std::nullopt_t open = std::nullopt;

struct TrimCase {
    const char* name;
    double duration;
    QList<Silence> silences;
    double trimStart;
    std::optional<double> trimEnd;
    double trimmedEnd;
};

TEST(ProcessingPlanTest, TrimsFollowTheSilences) {
    const TrimCase cases[] = {
        {"exactly one second is never trimmed", 1.0, {{0, 0.5}, {0.8, open}}, 0, open, 0},
        {"no silences", 10, {}, 0, open, 0},
        {"both ends", 10, {{0, 1.0}, {8, open}}, 0.97, 8.1, 1.9},
        {"trailing silence closed at the end of the file", 10, {{0, 1.0}, {8, 10}}, 0.97, 8.1, 1.9},
        {"trailing silence ending 0.25 s before the end counts", 10, {{0, 1.0}, {8, 9.75}}, 0.97, 8.1, 1.9},
        {"trailing silence ending earlier does not", 10, {{0, 1.0}, {8, 9.7}}, 0.97, open, 0},
        {"first silence at 0.15 s counts", 10, {{0.15, 1.0}}, 0.97, open, 0},
        {"first silence later does not", 10, {{0.16, 1.0}, {8, open}}, 0, 8.1, 1.9},
        {"leading candidate under 0.05 s", 10, {{0, 0.07}}, 0, open, 0},
        {"negative candidate is held at 0", 10, {{0, 0.01}, {5, open}}, 0, 5.1, 4.9},
        {"last silence only 1.0 s after the start cut", 10, {{0.5, 0.6}, {1.0, open}}, 0, open, 0},
        {"tail under 0.05 s", 10, {{0, 1.0}, {9.97, open}}, 0.97, open, 0},
        {"a quiet file is kept whole", 5, {{0, open}}, 0, open, 0},
        {"a leading cut leaving 0.5 s or less is not made", 2, {{0, 1.6}}, 0, open, 0},
        {"a leading cut leaving more is made", 2, {{0, 1.4}}, 1.37, open, 0},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioMeasurement m{c.duration, std::nullopt, std::nullopt, c.silences};
        const auto [plan, analysis] = m.processingPlan(ProcessingOptions{});
        EXPECT_NEAR(plan.trimStart, c.trimStart, 1e-9);
        ASSERT_EQ(plan.trimEnd.has_value(), c.trimEnd.has_value());
        if (c.trimEnd) {
            EXPECT_NEAR(*plan.trimEnd, *c.trimEnd, 1e-9);
        }
        EXPECT_NEAR(analysis.trimmedStart, c.trimStart, 1e-9);
        EXPECT_NEAR(analysis.trimmedEnd, c.trimmedEnd, 1e-9);
    }

    ProcessingOptions off;
    off.trimSilence = false;
    const AudioMeasurement m{10, std::nullopt, std::nullopt, {{0, 1.0}, {8, open}}};
    EXPECT_EQ(makeProcessingPlan(m, off).first, ProcessingPlan{});
}

struct GainCase {
    const char* name;
    std::optional<double> loudness;
    std::optional<double> truePeak;
    bool useLimiter;
    double gain;
    bool limiter;
    bool limited;
};

TEST(ProcessingPlanTest, GainReachesTheTargetWithinTheCeiling) {
    const double inf = std::numeric_limits<double>::infinity();
    const GainCase cases[] = {
        {"with the limiter the full gain stays", -14.3, -3.0, true, 3.3, true, false},
        {"without it the gain stops at the headroom", -14.3, -3.0, false, 2.0, false, true},
        {"enough headroom", -14.3, -6.0, false, 3.3, false, false},
        {"no true peak", -14.3, std::nullopt, false, 3.3, false, false},
        {"no loudness", std::nullopt, -3.0, true, 0, false, false},
        {"loudness not finite", -inf, -3.0, true, 0, false, false},
        {"true peak not finite", -14.3, inf, false, 3.3, false, false},
        {"halves away from zero", -8.75, std::nullopt, false, -2.3, false, false},
        {"small gains become 0", -11.04, std::nullopt, false, 0.0, false, false},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingOptions options;
        options.useLimiter = c.useLimiter;
        const AudioMeasurement m{60, c.loudness, c.truePeak, {}};
        const auto [plan, analysis] = makeProcessingPlan(m, options);
        EXPECT_NEAR(plan.gain, c.gain, 1e-9);
        EXPECT_EQ(plan.limiter, c.limiter);
        EXPECT_NEAR(analysis.gain, c.gain, 1e-9);
        EXPECT_EQ(analysis.limiterUsed, c.limiter);
        EXPECT_EQ(analysis.limited, c.limited);
    }

    ProcessingOptions off;
    off.normalizeLoudness = false;
    const auto [plan, analysis] = makeProcessingPlan({60, -20.0, -10.0, {}}, off);
    EXPECT_EQ(plan.gain, 0);
    EXPECT_FALSE(analysis.limited || analysis.limiterUsed);
}

TEST(ProcessingPlanTest, AnalysisCarriesTheMeasurementAndNoTempoOrKey) {
    const AudioMeasurement m{10, -14.3, -3.0, {{0, 1.0}, {8, open}}};
    const auto [plan, analysis] = m.processingPlan(ProcessingOptions{});
    AudioAnalysis expected;
    expected.loudness = -14.3;
    expected.truePeak = -3.0;
    expected.gain = 2.0;
    expected.limited = true;
    expected.trimmedStart = plan.trimStart;
    expected.trimmedEnd = 10 - *plan.trimEnd;
    EXPECT_EQ(analysis, expected);
}

}  // namespace
}  // namespace marovelle
