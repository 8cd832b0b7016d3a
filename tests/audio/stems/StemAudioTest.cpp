#include "audio/stems/StemAudio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"
#include "support/TestSupport.h"
#include "audio/stems/StemCacheFixture.h"

namespace marovelle {
namespace {

using test::tone;
using test::writeSet;

constexpr quint64 eightGB = 8000000000ULL;


struct Cache {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/stems-XXXXXX")};
    QString data = dir.filePath(QStringLiteral("data"));
    QString source = dir.filePath(QStringLiteral("Track.mp3"));
    Cache() {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write("audio");
    }
    QString folder(StemAudio::Quality q) const { return *StemAudio::cacheFolder(source, q, data); }
};

TEST(StemAudioTest, CacheKeyNamesPathSizeTimeAndQuality) {
    EXPECT_EQ(StemAudio::cacheKeyText(QStringLiteral("/Music/Set/Track.mp3"), 812, 7.5, StemAudio::Quality::studio),
              QStringLiteral("demucs-4.1.0-pipeline-2|/Music/Set/Track.mp3|812|7.5|studio"));
    EXPECT_TRUE(StemAudio::cacheKeyText({}, 0, 9, StemAudio::Quality::balanced).endsWith(QStringLiteral("|9.0|balanced")));
    EXPECT_TRUE(StemAudio::cacheKeyText({}, 0, 0.1, StemAudio::Quality::balanced).contains(QStringLiteral("|0.1|")));
    EXPECT_TRUE(StemAudio::cacheKeyText({}, 0, 1734567890.123456, StemAudio::Quality::balanced).contains(QStringLiteral("|1734567890.123456|")));

    Cache c;
    const QString folder = c.folder(StemAudio::Quality::balanced);
    EXPECT_TRUE(folder.startsWith(c.data + QStringLiteral("/Stems/")));
    EXPECT_EQ(QFileInfo(folder).fileName().size(), 64);
    QDir(c.dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(*StemAudio::cacheFolder(c.dir.filePath(QStringLiteral("sub/../Track.mp3")), StemAudio::Quality::balanced, c.data), folder);
    QFile::link(c.source, c.dir.filePath(QStringLiteral("link.mp3")));
    EXPECT_NE(*StemAudio::cacheFolder(c.dir.filePath(QStringLiteral("link.mp3")), StemAudio::Quality::balanced, c.data), folder);
    EXPECT_NE(c.folder(StemAudio::Quality::studio), folder);
    QFile f(c.source);
    f.open(QIODevice::Append);
    f.write("x");
    f.close();
    EXPECT_NE(c.folder(StemAudio::Quality::balanced), folder);
    EXPECT_FALSE(StemAudio::cacheFolder(c.dir.filePath(QStringLiteral("absent.mp3")), StemAudio::Quality::balanced, c.data));
}

TEST(StemAudioTest, LoadingChecksEverythingItReads) {
    const QString lengthOrRate = QStringLiteral("Die Stems passen nicht exakt zur Länge oder Samplerate des Titels. Bitte neu vorbereiten.");
    const QString incomplete = QStringLiteral("Die Stem-Datei ist unvollständig. Bitte neu vorbereiten.");
    const QString checksum = QStringLiteral("Die Stem-Prüfsumme stimmt nicht. Bitte neu vorbereiten.");
    const QString invalid = QStringLiteral("Die Stem-Datei enthält ungültige Audiodaten.");
    const float above64 = std::nextafter(64.0f, 100.0f);
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::function<void(StemAudio::Metadata&, QByteArray&)> edit;
        double rate;
        std::optional<QString> message;
    };
    std::vector<float> edges = tone(3);
    edges[0] = 64.0f;
    edges[9] = -64.0f;
    const auto withValue = [](float v) {
        std::vector<float> s = tone(3);
        s[13] = v;
        return s;
    };
    const Case cases[] = {
        {"valid", edges, {}, 44100.0, std::nullopt},
        {"version 2", tone(3), [](auto& m, auto&) { m.version = 2; }, 44100.0, lengthOrRate},
        {"other order", tone(3), [](auto& m, auto&) { m.order[3] = QStringLiteral("instruments"); }, 44100.0, lengthOrRate},
        {"rate", tone(3), {}, 44099.99, lengthOrRate},
        {"byte short", tone(3), [](auto&, auto& b) { b.chop(1); }, 44100.0, incomplete},
        {"byte long", tone(3), [](auto&, auto& b) { b.append('\0'); }, 44100.0, incomplete},
        {"upper-case checksum", tone(3), [](auto& m, auto&) { m.sha256 = m.sha256.toUpper(); }, 44100.0, checksum},
        {"above 64", withValue(above64), {}, 44100.0, invalid},
        {"infinity", withValue(std::numeric_limits<float>::infinity()), {}, 44100.0, invalid},
        {"nan", withValue(std::nanf("")), {}, 44100.0, invalid},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir(test::tempRoot() + QStringLiteral("/set-XXXXXX"));
        writeSet(dir.path(), c.samples, StemAudio::Quality::balanced, 44100, c.edit);
        const auto loaded = StemAudio::load(dir.path(), 3, c.rate, eightGB);
        if (c.message) {
            ASSERT_FALSE(loaded) << c.name;
            EXPECT_EQ(loaded.error().message, *c.message) << c.name;
        } else {
            ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().message.toStdString();
            EXPECT_EQ((*loaded)->samples[0], 64.0f);
            EXPECT_EQ((*loaded)->waveforms->peaks.size(), 1u);
        }
    }
    EXPECT_EQ(StemAudio::memoryBudget(eightGB), 1500000000);
    EXPECT_EQ(StemAudio::memoryBudget(4000000000ULL), 1000000000);
    QTemporaryDir big(test::tempRoot() + QStringLiteral("/set-XXXXXX"));
    writeSet(big.path(), tone(1), StemAudio::Quality::balanced, 44100, [](auto& m, auto&) { m.frames = 46875001; });
    EXPECT_EQ(StemAudio::load(big.path(), 46875001, 44100, eightGB).error().message,
              QStringLiteral("Dieser Titel benötigt zu viel Stem-Speicher. Bitte einen kürzeren Titel verwenden."));
    writeSet(big.path(), tone(1), StemAudio::Quality::balanced, 44100, [](auto& m, auto&) { m.frames = 46875000; });
    EXPECT_EQ(StemAudio::load(big.path(), 46875000, 44100, eightGB).error().message, incomplete);  // passed the budget
}

TEST(StemAudioTest, DeckLookupPrefersStudioAndFallsBackFromADamagedOne) {
    using Q = StemAudio::Quality;
    Cache c;
    const auto found = [&]() { return StemAudio::cached(c.source, 2, 44100, c.data, eightGB); };
    EXPECT_TRUE(found() && !*found());
    EXPECT_FALSE(StemAudio::isReady(c.source, Q::balanced, 2, 44100, c.data));

    writeSet(c.folder(Q::balanced), tone(2), Q::balanced);
    EXPECT_EQ((*found())->metadata.quality, Q::balanced);
    writeSet(c.folder(Q::studio), tone(2), Q::studio);
    EXPECT_EQ((*found())->metadata.quality, Q::studio);
    writeSet(c.folder(Q::studio), tone(2), Q::studio, 44100, [](auto& m, auto&) { m.sha256 = QString(64, u'0'); });
    EXPECT_EQ((*found())->metadata.quality, Q::balanced);
    EXPECT_TRUE(StemAudio::isReady(c.source, Q::studio, 2, 44100, c.data));  // only loading sees the checksum
    EXPECT_FALSE(StemAudio::isReady(c.source, Q::studio, 3, 44100, c.data));
    QDir(c.folder(Q::balanced)).removeRecursively();
    EXPECT_EQ(found().error().message, QStringLiteral("Die Stem-Prüfsumme stimmt nicht. Bitte neu vorbereiten."));
    writeSet(c.folder(Q::studio), tone(2), Q::balanced);
    EXPECT_EQ(found().error().message,
              QStringLiteral("Die Qualität im Stem-Cache passt nicht zur angeforderten Version. Bitte neu vorbereiten."));
}

}  // namespace
}  // namespace marovelle
