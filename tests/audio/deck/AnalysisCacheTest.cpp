#include "audio/deck/AnalysisCache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/TestSupport.h"

namespace marovelle {
namespace {

using AnalysisCache::Entry;
using AnalysisCache::FileIdentity;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Little-endian bytes put together by hand, independent of the writer under test.
struct Bytes {
    QByteArray data;

    Bytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& i64(std::int64_t v) {
        for (int i = 0; i < 8; ++i)
            data.append(char((std::uint64_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return i64(std::int64_t(bits));
    }
    Bytes& raw(std::initializer_list<int> values) {
        for (int v : values)
            data.append(char(v));
        return *this;
    }
};

// A cache file of any version over three bins, with the given grid fields.
Bytes cacheBytes(std::uint32_t version, const FileIdentity& id, double bpm, double firstBeat, double gridBPM,
                 double confidence, double inputBPM, double downbeat) {
    Bytes b;
    b.raw({0x46, 0x57, 0x56, 0x4D}).u32(version).i64(id.size).f64(id.modificationTime).u32(3);
    b.f64(bpm).f64(firstBeat).f64(gridBPM).f64(confidence).f64(inputBPM);
    if (version == 5)
        b.f64(downbeat);
    b.raw({0, 128, 255}).raw({255, 0, 51}).raw({0, 255, 102}).raw({0, 0, 102});
    return b;
}

Waveform threeBins(std::vector<float> amplitude) {
    return Waveform{.id = QUuid::createUuid(),
                    .amplitude = std::move(amplitude),
                    .low = {1.0f, 0.0f, 0.2f},
                    .mid = {0.0f, 1.0f, 0.4f},
                    .high = {0.0f, 0.0f, 0.4f},
                    .loudness = std::nullopt};
}

const FileIdentity identity{.size = 123456789, .modificationTime = 787654321.125};

TEST(AnalysisCache, WritesTheVersion5LayoutByteForByte) {
    Entry entry;
    // 0.5 is 127.5 and rounds away from zero; out-of-range values are limited; NaN is 0.
    entry.waveform = threeBins({0.5f, -0.1f, 1.3f});
    entry.waveform.high[1] = std::numeric_limits<float>::quiet_NaN();
    entry.estimatedBPM = 124.5;
    entry.grid = BeatGrid::Result{.firstBeat = 0.25, .bpm = 124.0, .confidence = 0.75, .downbeatConfidence = 0.5};
    entry.gridInputBPM = 124.5;
    entry.legacyGrid = BeatGrid::Result{.firstBeat = 9, .bpm = 99, .confidence = 1, .downbeatConfidence = 1};

    Bytes expected;
    expected.raw({0x46, 0x57, 0x56, 0x4D}).u32(5).i64(123456789).f64(787654321.125).u32(3);
    expected.f64(124.5).f64(0.25).f64(124.0).f64(0.75).f64(124.5).f64(0.5);
    expected.raw({128, 0, 255}).raw({255, 0, 51}).raw({0, 255, 102}).raw({0, 0, 102});
    EXPECT_EQ(AnalysisCache::encode(entry, identity).toHex(' '), expected.data.toHex(' '));
    EXPECT_EQ(expected.data.size(), 76 + 4 * 3);

    // Without grid and tempo every optional field is NaN, the grid's tempo hint included:
    // an entry read from an older file has one beside its legacy grid.
    Entry bare;
    bare.gridInputBPM = 124.5;
    bare.legacyGrid = entry.legacyGrid;
    bare.waveform = threeBins({0.5f, -0.1f, 1.3f});
    bare.waveform.high[1] = std::numeric_limits<float>::quiet_NaN();
    const QByteArray bytes = AnalysisCache::encode(bare, identity);
    for (int offset = 28; offset < 76; offset += 8) {
        double value;
        std::memcpy(&value, bytes.constData() + offset, 8);
        EXPECT_TRUE(std::isnan(value)) << offset;
    }
}

TEST(AnalysisCache, ReadsEveryVersionIntoTheRightFields) {
    const struct {
        const char* name;
        std::uint32_t version;
        double firstBeat, inputBPM, downbeat;
        bool grid, legacyGrid, legacyBands;
        double expectedDownbeat;
    } cases[] = {
        {"version 5", 5, 0.25, 124.5, 0.5, true, false, false, 0.5},
        {"version 5, downbeat unknown", 5, 0.25, 124.5, nan, true, false, false, 0.0},
        {"version 5 without grid", 5, nan, 124.5, nan, false, false, false, 0.0},
        {"version 4", 4, 0.25, 124.5, nan, false, true, false, 0.0},
        {"version 3", 3, 0.25, nan, nan, false, true, false, 0.0},
        {"version 2", 2, 0.25, 124.5, nan, false, true, true, 0.0},
        {"version 1 without grid", 1, nan, nan, nan, false, false, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes b = cacheBytes(c.version, identity, 128.0, c.firstBeat, 124.0, 0.75, c.inputBPM, c.downbeat);
        const auto entry = AnalysisCache::decode(b.data, identity);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->estimatedBPM, std::optional(128.0));
        EXPECT_EQ(entry->legacyBands, c.legacyBands);
        EXPECT_EQ(entry->grid.has_value(), c.grid);
        EXPECT_EQ(entry->legacyGrid.has_value(), c.legacyGrid);
        const auto grid = entry->grid ? entry->grid : entry->legacyGrid;
        if (grid) {
            EXPECT_EQ(*grid, (BeatGrid::Result{.firstBeat = 0.25, .bpm = 124.0, .confidence = 0.75,
                                               .downbeatConfidence = c.expectedDownbeat}));
            EXPECT_EQ(entry->gridInputBPM, std::isnan(c.inputBPM) ? std::nullopt : std::optional(c.inputBPM));
        } else {
            EXPECT_FALSE(entry->gridInputBPM);
        }
        EXPECT_EQ(entry->waveform.amplitude, (std::vector<float>{0.0f, 128 / 255.0f, 1.0f}));
        EXPECT_EQ(entry->waveform.high, (std::vector<float>{0.0f, 0.0f, 0.4f}));
        EXPECT_FALSE(entry->waveform.loudness);
    }
}

TEST(AnalysisCache, RejectsForeignDamagedOrStaleFiles) {
    const QByteArray good = cacheBytes(5, identity, 128, 0.25, 124, 0.75, 124, 0.5).data;
    ASSERT_TRUE(AnalysisCache::decode(good, identity));
    auto patched = [&](int offset, Bytes field) {
        QByteArray b = good;
        b.replace(offset, field.data.size(), field.data);
        return b;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        FileIdentity identity;
    } cases[] = {
        {"version 6", patched(4, Bytes().u32(6)), identity},
        {"version 0", patched(4, Bytes().u32(0)), identity},
        {"two bins", patched(24, Bytes().u32(2)), identity},
        {"bin count beyond the data", patched(24, Bytes().u32(0xFFFFFFFF)), identity},
        {"cut inside the high shares", good.left(good.size() - 1), identity},
        {"cut inside the header", good.left(30), identity},
        {"empty", QByteArray(), identity},
        {"other magic", patched(0, Bytes().raw({0x4D, 0x56, 0x57, 0x46})), identity},
        {"audio file of another size", good, {identity.size + 1, identity.modificationTime}},
        {"audio file touched", good, {identity.size, identity.modificationTime + 0.001}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(AnalysisCache::decode(c.bytes, c.identity)) << c.name;
}

class AnalysisCacheFiles : public ::testing::Test {
protected:
    void SetUp() override {
        audioFile = QDir(test::tempRoot()).filePath(QStringLiteral("track-%1.mp3").arg(++counter));
        QFile file(audioFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC).addMSecs(250),
                                     QFileDevice::FileModificationTime));
    }

    static inline int counter = 0;
    QString audioFile;
    const QUuid track = QUuid::createUuid();
};

TEST_F(AnalysisCacheFiles, StoresUnderTheTrackAndLoadsBackWhileTheAudioFileIsUnchanged) {
    const auto id = AnalysisCache::fileIdentity(audioFile);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->size, 1000);
    EXPECT_EQ(id->modificationTime, 1700000000.25 - 978307200.0);

    Entry entry;
    entry.waveform = threeBins({0.1f, 0.77f, 0.999f});
    entry.estimatedBPM = 127.98765;
    entry.grid = BeatGrid::Result{.firstBeat = 0.123, .bpm = 128.01, .confidence = 0.9, .downbeatConfidence = 0.4};
    entry.gridInputBPM = 127.98765;

    QSignalSpy stored(&AnalysisCache::notifier(), &AnalysisCache::Notifier::didStore);
    AnalysisCache::store(entry, track, audioFile);
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.at(0).at(0).value<QUuid>(), track);

    const QString path = AnalysisCache::cacheFile(track);
    EXPECT_EQ(path, QDir(qEnvironmentVariable("MAROVELLE_DATA_DIR"))
                        .filePath(QStringLiteral("Analyse/") + track.toString(QUuid::WithoutBraces).toUpper() +
                                  QStringLiteral(".twf")));
    EXPECT_EQ(QFileInfo(path).size(), 76 + 4 * 3);

    const auto loaded = AnalysisCache::load(track, audioFile);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->estimatedBPM, entry.estimatedBPM);
    EXPECT_EQ(loaded->grid, entry.grid);
    EXPECT_EQ(loaded->gridInputBPM, entry.gridInputBPM);
    EXPECT_FALSE(loaded->legacyGrid);
    EXPECT_FALSE(loaded->legacyBands);
    EXPECT_NE(loaded->waveform.id, entry.waveform.id);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(loaded->waveform.amplitude[i], entry.waveform.amplitude[i], 1.0 / 510);
        EXPECT_NEAR(loaded->waveform.high[i], entry.waveform.high[i], 1.0 / 510);
    }

    // Touching the audio file invalidates the cache although its bytes stay the same.
    QFile file(audioFile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(AnalysisCache::load(track, audioFile));
    EXPECT_FALSE(AnalysisCache::load(QUuid::createUuid(), audioFile)) << "no cache file";
}

TEST_F(AnalysisCacheFiles, WritesNothingWithoutTheAudioFile) {
    QSignalSpy stored(&AnalysisCache::notifier(), &AnalysisCache::Notifier::didStore);
    const QString missing = audioFile + QStringLiteral(".gone");
    Entry entry;
    entry.waveform = threeBins({0.1f, 0.2f, 0.3f});
    AnalysisCache::store(entry, track, missing);
    EXPECT_EQ(stored.count(), 0);
    EXPECT_FALSE(QFile::exists(AnalysisCache::cacheFile(track)));
    EXPECT_FALSE(AnalysisCache::fileIdentity(missing));
    EXPECT_FALSE(AnalysisCache::load(track, missing));
}

TEST_F(AnalysisCacheFiles, UnevenWaveformArraysAreWrittenOnlyAsFarAsAllReach) {
    Entry entry;
    entry.waveform = threeBins({0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    AnalysisCache::store(entry, track, audioFile);
    const auto loaded = AnalysisCache::load(track, audioFile);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->waveform.amplitude.size(), 3u);
    EXPECT_EQ(loaded->waveform.high.size(), 3u);
}

}  // namespace
}  // namespace marovelle
