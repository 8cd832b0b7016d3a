#include "audio/stems/StemFileExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/stems/StemCacheFixture.h"
#include "platform/crypto/Sha256.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

using test::tone;
using test::writeSet;

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StemFileExportTest, TheStrictChecksOfACachedSet) {
    const QString damaged = QStringLiteral(
        "Die vorbereiteten Stems sind unvollständig oder beschädigt. Bereite sie erneut vor oder exportiere ohne Stems.");
    using Edit = std::function<void(StemAudio::Metadata&, QByteArray&)>;
    const std::pair<const char*, Edit> refused[] = {
        {"rate with a fraction", [](auto& m, auto&) { m.sampleRate = 44100.5; }},
        {"rate too low", [](auto& m, auto&) { m.sampleRate = 7999; }},
        {"rate too high", [](auto& m, auto&) { m.sampleRate = 384001; }},
        {"too many frames", [](auto& m, auto&) { m.frames = 536870906; }},
        {"upper-case checksum", [](auto& m, auto&) { m.sha256 = m.sha256.toUpper(); }},
        {"short file", [](auto&, auto& b) { b.chop(1); }},
        {"big description", [](auto& m, auto&) { m.model = QString(65600, u'x'); }},
    };
    for (const auto& [name, edit] : refused) {
        QTemporaryDir dir(test::tempRoot() + QStringLiteral("/export-XXXXXX"));
        writeSet(dir.path(), tone(2), StemAudio::Quality::balanced, 44100, edit);
        const auto checked = StemFileExport::verifiedSource(dir.path());
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error().message, damaged) << name;
    }
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/export-XXXXXX"));
    writeSet(dir.path(), tone(2), StemAudio::Quality::balanced, 44100,
             [](auto& m, auto&) { m.model = QString(65536 - 200, u'x'); });
    EXPECT_TRUE(StemFileExport::verifiedSource(dir.path()));
    QFile::rename(dir.filePath(QStringLiteral("stems.f32")), dir.filePath(QStringLiteral("real.f32")));
    QFile::link(dir.filePath(QStringLiteral("real.f32")), dir.filePath(QStringLiteral("stems.f32")));
    EXPECT_FALSE(StemFileExport::verifiedSource(dir.path()));
}

TEST(StemFileExportTest, WritesFourFloatWavesBitForBit) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/export-XXXXXX"));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString track = dir.filePath(QStringLiteral("Track.mp3"));
    QFile(track).open(QIODevice::WriteOnly);
    std::vector<float> samples = tone(3);
    for (int i = 0; i < 24; ++i)
        samples[size_t(i)] = float(i) / 8.0f - 1.0f;
    samples[0] = 64.0f;
    writeSet(*StemAudio::cacheFolder(track, StemAudio::Quality::balanced, data), samples, StemAudio::Quality::balanced);
    const auto source = StemFileExport::source(track, data);
    ASSERT_TRUE(source);

    const QString out = dir.filePath(QStringLiteral("Stems/Track"));
    QDir().mkpath(dir.filePath(QStringLiteral("Stems")));
    const auto written = StemFileExport::exportStems(*source, out);
    ASSERT_TRUE(written) << written.error().message.toStdString();
    const char* names[] = {"Vocals.wav", "Drums.wav", "Bass.wav", "Music.wav"};
    for (int p = 0; p < 4; ++p) {
        const QByteArray bytes = bytesOf((*written)[p].url);
        EXPECT_TRUE((*written)[p].url.endsWith(QLatin1String(names[p])));
        ASSERT_EQ(bytes.size(), 56 + 3 * 8);
        EXPECT_EQ((*written)[p].sha256, Sha256::hex(*Sha256::hash(bytes)));
        float left = 0;
        std::memcpy(&left, bytes.constData() + 56 + 8, 4);  // frame 1
        EXPECT_EQ(left, samples[8 + 2 * size_t(p)]);
    }
    const QByteArray header = bytesOf((*written)[0].url).left(56);
    quint32 bytesPerSecond = 0;
    std::memcpy(&bytesPerSecond, header.constData() + 28, 4);
    EXPECT_EQ(bytesPerSecond, 352800u);
    EXPECT_EQ(header.mid(36, 4), "fact");

    // An existing folder fails before anything is written; a cancel stops before a piece.
    EXPECT_FALSE(StemFileExport::exportStems(*source, out));
    const auto stopped = StemFileExport::exportStems(*source, dir.filePath(QStringLiteral("Stems/Other")), [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().cancelled);
    // A set replaced since planning is refused before anything is written.
    writeSet(source->folder, tone(4), StemAudio::Quality::balanced);
    EXPECT_FALSE(StemFileExport::exportStems(*source, dir.filePath(QStringLiteral("Stems/Third"))));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("Stems/Third"))).exists());
}

}  // namespace
}  // namespace marovelle
