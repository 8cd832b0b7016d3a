#include "audio/deck/DeckAnalysis.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

#include "TestWave.h"
#include "library/analysis/TempoMaterial.h"
#include "audio/deck/AnalysisCache.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// Short decaying clicks on every beat at `bpm`.
bool writeClicks(const QString& path, double bpm, double seconds) {
    const int rate = 44100;
    const double beat = 60.0 / bpm;
    return test::writeWave(path, rate, std::int64_t(seconds * rate), [=](std::int64_t i, int) {
        const double t = double(i) / rate;
        const double since = std::fmod(t, beat);
        return 0.8 * std::exp(-since * 60) * std::sin(2 * std::numbers::pi * 1000 * since);
    });
}

TEST(DeckAnalysisTest, StoresWaveformTempoAndGridOnceAndKeepsACurrentEntry) {
    const QString file = test::tempRoot() + QStringLiteral("/clicks-120.wav");
    ASSERT_TRUE(writeClicks(file, 120, 20));
    const QUuid track = QUuid::createUuid();

    ASSERT_TRUE(analyzeForDecks(track, file, std::nullopt));
    const auto entry = AnalysisCache::load(track, file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->waveform.amplitude.size(), 2000u);  // 100 points per second
    ASSERT_TRUE(entry->estimatedBPM);
    EXPECT_NEAR(*entry->estimatedBPM, 120, 0.5);
    ASSERT_TRUE(entry->grid);
    EXPECT_NEAR(entry->grid->bpm, 120, 0.5);

    // A known tempo is not estimated again, and a current entry is left as it is.
    const QUuid other = QUuid::createUuid();
    ASSERT_TRUE(analyzeForDecks(other, file, 120.0));
    EXPECT_FALSE(AnalysisCache::load(other, file)->estimatedBPM);
    EXPECT_EQ(AnalysisCache::load(other, file)->gridInputBPM, 120.0);
    ASSERT_TRUE(analyzeForDecks(track, file, 90.0));
    const auto kept = AnalysisCache::load(track, file);
    EXPECT_EQ(kept->estimatedBPM, entry->estimatedBPM);
    EXPECT_EQ(kept->gridInputBPM, entry->gridInputBPM);

    // Nothing to decode: nothing stored.
    const QString broken = test::tempRoot() + QStringLiteral("/broken.wav");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not audio");
    f.close();
    EXPECT_FALSE(analyzeForDecks(QUuid::createUuid(), broken, std::nullopt));
}

bool writeMaterial(const QString& path, const test::TempoMaterial& material) {
    const std::vector<float> mono = material.render();
    return test::writeWave(path, int(material.sampleRate), std::int64_t(mono.size()),
                           [&mono](std::int64_t i, int) { return double(mono[size_t(i)]); });
}

TEST(DeckAnalysisTest, HearsTheBeatUnderHeldTonesAndGivesMaterialWithoutOneNoGrid) {
    using Kind = test::TempoMaterial::Kind;
    // The import benchmark's tracks: a held chord over a 60 Hz thump on every beat.
    for (const double bpm : {110, 114, 118, 122, 126, 129}) {
        SCOPED_TRACE(bpm);
        const QString file = test::tempRoot() + QStringLiteral("/thump-%1.wav").arg(bpm);
        ASSERT_TRUE(writeMaterial(file, {.kind = Kind::thumpUnderChord, .bpm = bpm, .seconds = 12}));
        const QUuid track = QUuid::createUuid();
        ASSERT_TRUE(analyzeForDecks(track, file, std::nullopt));
        const auto entry = AnalysisCache::load(track, file);
        ASSERT_TRUE(entry && entry->estimatedBPM && entry->grid);
        EXPECT_NEAR(*entry->estimatedBPM, bpm, 0.5);
        EXPECT_NEAR(entry->grid->bpm, bpm, 0.5);
    }

    const QString file = test::tempRoot() + QStringLiteral("/held-chord.wav");
    ASSERT_TRUE(writeMaterial(file, {.kind = Kind::heldChord, .seconds = 12}));
    const QUuid track = QUuid::createUuid();
    ASSERT_TRUE(analyzeForDecks(track, file, std::nullopt));
    const auto entry = AnalysisCache::load(track, file);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->estimatedBPM);
    EXPECT_FALSE(entry->grid);
}

}  // namespace
}  // namespace marovelle
