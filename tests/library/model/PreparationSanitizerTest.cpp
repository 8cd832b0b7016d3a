#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/model/TrackPreparation.h"

namespace marovelle {
namespace {

AudioIdentity identity(double duration = 100) {
    return {QString(AudioIdentity::currentVersion), QString(64, u'a'), 1000, 50, duration};
}

TrackPreparation withMemory(const DJMemory& memory) {
    return TrackPreparation::make(std::nullopt, memory);
}

TEST(PreparationSanitizerTest, RefusesBadIdentitiesAndOtherFormats) {
    const TrackPreparation good = withMemory(DJMemory{});
    EXPECT_TRUE(good.sanitized(identity()));
    std::vector<AudioIdentity> bad(8, identity());
    bad[0].sha256 = QString(64, u'A');
    bad[1].sha256 = QString(63, u'a');
    bad[2].sha256 = QString(65, u'a');
    bad[3].sha256.clear();
    bad[4].frames = 1;
    bad[5].audioBytes = 0;
    bad[6].duration = 0;
    bad[7].duration = std::numeric_limits<double>::quiet_NaN();
    for (const auto& id : bad)
        EXPECT_FALSE(good.sanitized(id)) << id.sha256.toStdString() << ' ' << id.frames << ' ' << id.duration;

    for (auto change : std::vector<std::function<void(TrackPreparation&)>>{
             [](TrackPreparation& p) { p.schema_version = 2; }, [](TrackPreparation& p) { p.analysis_version = 0; },
             [](TrackPreparation& p) { p.timebase = QStringLiteral("other"); }}) {
        TrackPreparation p = good;
        change(p);
        EXPECT_FALSE(p.sanitized(identity()));
    }
    EXPECT_FALSE(containsNonHexCharacter(QString()));
    EXPECT_FALSE(containsNonHexCharacter(QStringLiteral("0123456789abcdef")));
    EXPECT_TRUE(containsNonHexCharacter(QStringLiteral("ABCDEF")));
}

TEST(PreparationSanitizerTest, KeepsOnlyWhatFitsTheTrack) {
    DJMemory m;
    m.cuePoint = 100.001;
    m.hotCues[0] = 100.0;
    m.hotCueNames[0] = QStringLiteral("  Drop  ");
    m.hotLoopEnds[0] = 100.0;  // equal to its cue: removed
    m.hotCues[1] = 100.001;
    m.hotCueNames[1] = QStringLiteral("Lost");
    m.hotCueColors[1] = CueColor(0xff0000);
    m.hotCues[2] = 10;
    m.hotCueNames[2] = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    m.hotLoopEnds[2] = 12;
    m.hotCues[3] = 1;
    m.hotCueNames[3] = QStringLiteral("C:\\Music\\x");
    m.hotCues[4] = 2;
    m.hotCueNames[4] = QStringLiteral("file://x");
    m.hotCues[5] = 3;
    m.hotCueNames[5] = QStringLiteral("/Users/me/a");
    m.hotCues[6] = 4;
    m.hotCueNames[6] = QStringLiteral("Break\n");
    m.hotCues[7] = -0.001;
    m.gridOffset = 0.5;
    m.gridAnalysisVersion = 3;
    m.gridConfidence = 0.5;
    m.bpm = 400;
    m.memoryCues.push_back({QUuid::createUuid(), 5, 5.0, QStringLiteral("Same"), std::nullopt});
    for (int i = 0; i < 70; ++i)
        m.memoryCues.push_back({QUuid::createUuid(), double(i), std::nullopt, std::nullopt, std::nullopt});
    AudioAnalysis a;
    a.bpm = 125;
    a.key = 24;
    a.gain = -3;
    a.loudness = -9;
    a.truePeak = -1;
    for (int i = 0; i < 40; ++i)
        m.loops.push_back({QUuid::createUuid(), 1, 4, std::nullopt});
    m.loops.push_back({QUuid::createUuid(), 1, 0.1, std::nullopt});
    m.loops.push_back({QUuid::createUuid(), 1, 600, std::nullopt});

    const auto out = TrackPreparation::make(a, m).sanitized(identity());
    ASSERT_TRUE(out && out->memory && out->analysis);
    const DJMemory& c = *out->memory;
    EXPECT_FALSE(c.cuePoint);
    EXPECT_EQ(c.hotCues[0], 100.0);
    EXPECT_EQ(c.hotCueNames[0], QStringLiteral("Drop"));
    EXPECT_FALSE(c.hotLoopEnds[0]);
    EXPECT_FALSE(c.hotCues[1] || c.hotCueNames[1] || c.hotCueColors[1]);
    EXPECT_EQ(c.hotCueNames[2], QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(c.hotLoopEnds[2], 12.0);
    for (int i : {3, 4, 5, 6})
        EXPECT_FALSE(c.hotCueNames[size_t(i)]) << i;
    EXPECT_FALSE(c.hotCues[7]);
    EXPECT_FALSE(c.gridOffset || c.gridAnalysisVersion || c.gridConfidence);
    EXPECT_FALSE(c.bpm);
    EXPECT_EQ(c.loops.size(), 32u);  // tempo from the analysis
    ASSERT_EQ(c.memoryCues.size(), 64u);
    EXPECT_EQ(c.memoryCues[0].start, 5.0);
    EXPECT_FALSE(c.memoryCues[0].end);

    const AudioAnalysis& ca = *out->analysis;
    EXPECT_EQ(ca.bpm, 125.0);
    EXPECT_FALSE(ca.key || ca.loudness || ca.truePeak);
    EXPECT_EQ(ca.gain, 0.0);

    DJMemory manual;
    manual.gridIsManual = true;
    manual.gridOffset = 0.2;
    manual.gridAnalysisVersion = 3;
    manual.gridConfidence = 1.2;
    manual.loops.push_back({QUuid::createUuid(), 1, 4, std::nullopt});
    const auto grid = withMemory(manual).sanitized(identity());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->memory->gridOffset, 0.2);
    EXPECT_FALSE(grid->memory->gridConfidence);
    EXPECT_TRUE(grid->memory->loops.empty());  // no tempo anywhere
}

}  // namespace
}  // namespace marovelle
