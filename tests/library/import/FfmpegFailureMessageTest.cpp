#include <gtest/gtest.h>

#include <QFile>

#include <thread>

#include "text/TextLookup.h"
#include "library/import/FfmpegFailureMessage.h"
#include "platform/process/LineCollector.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"
#include "support/TestSupport.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

const QString noPermission = QStringLiteral("Keine Schreibrechte im Zielordner.");
const QString noSpace = QStringLiteral("Kein Speicherplatz mehr frei.");
const QString fileGone = QStringLiteral("Die heruntergeladene Datei ist verschwunden.");
const QString failed = QStringLiteral("Die Verarbeitung mit ffmpeg ist fehlgeschlagen.");

TEST(FfmpegFailureMessageTest, MapsTheLastNonBlankLine) {
    const QString long120 = QString(120, u'x');
    const struct {
        QString errorText;
        QString message;
    } cases[] = {
        {QString(), failed},
        {QStringLiteral("\n \t\n\n"), failed},
        {QStringLiteral("out.mp3: Permission denied"), noPermission},
        {QStringLiteral("Error closing file out.mp3: NO SPACE LEFT on device"), noSpace},
        {QStringLiteral("in.wav: No Such File or directory"), fileGone},
        // Trailing blank lines and lines of blanks do not count.
        {QStringLiteral("first\nin.wav: no such file or directory\n  \n\t\n"), fileGone},
        // Only the last line decides, and it is kept as the tool wrote it.
        {QStringLiteral("in.wav: No such file or directory\nConversion failed!"), QStringLiteral("ffmpeg: Conversion failed!")},
        {QStringLiteral("  \tInvalid data found when processing input  "),
         QStringLiteral("ffmpeg: Invalid data found when processing input")},
        {long120, QStringLiteral("ffmpeg: ") + long120},
        {long120 + u'y', QStringLiteral("ffmpeg: ") + long120 + u'\u2026'},
        // Characters as the user sees them: "é" as e and a combining accent is one.
        {QString(119, u'x') + QStringLiteral("e\u0301"), QStringLiteral("ffmpeg: ") + QString(119, u'x') + QStringLiteral("e\u0301")},
        {QString(119, u'x') + QStringLiteral("e\u0301z"),
         QStringLiteral("ffmpeg: ") + QString(119, u'x') + QStringLiteral("e\u0301\u2026")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ffmpegFailureMessage(c.errorText), c.message) << c.errorText.toStdString();
}

TEST(FfmpegFailureMessageTest, SentencesHaveEnglishTexts) {
    const struct {
        QString german;
        QString english;
    } texts[] = {
        {failed, QStringLiteral("Processing with ffmpeg failed.")},
        {noPermission, QStringLiteral("No write permission in the destination folder.")},
        {noSpace, QStringLiteral("No disk space left.")},
        {fileGone, QStringLiteral("The downloaded file has disappeared.")},
    };
    for (const auto& t : texts)
        EXPECT_EQ(localizedText(t.german, {}, AppLanguage::en), t.english);
}

// The error text the runner makes of a stderr capture, CR-drawn progress lines included.
QString errorTextOf(BackgroundWork& work, const QString& fixture) {
    const QString path = test::sourcePath(QStringLiteral("tests/fixtures/ffmpeg/") + fixture);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    auto streamer = ProcessStreamer::create(work);
    return streamer->run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$1\" >&2"), QStringLiteral("sh"), path})
        .result()
        .errorText;
}

// Captured from this system's ffmpeg 5.1 (Debian 12), see tests/fixtures/ffmpeg.
TEST(FfmpegFailureMessageTest, CapturedFfmpegOutput) {
    BackgroundWork work;
    EXPECT_EQ(ffmpegFailureMessage(errorTextOf(work, QStringLiteral("missing-input.txt"))), fileGone);
    EXPECT_EQ(ffmpegFailureMessage(errorTextOf(work, QStringLiteral("no-space-left.txt"))), noSpace);
    EXPECT_EQ(ffmpegFailureMessage(errorTextOf(work, QStringLiteral("permission-denied.txt"))), noPermission);
    EXPECT_EQ(ffmpegFailureMessage(errorTextOf(work, QStringLiteral("invalid-input.txt"))),
              QStringLiteral("ffmpeg: garbage.mp3: Invalid argument"));
}

// The installed ffmpeg, run now: its messages still map.
TEST(FfmpegFailureMessageTest, InstalledFfmpegFailures) {
    const auto ffmpeg = findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_TRUE(ffmpeg);
    BackgroundWork work;
    auto run = [&](const QStringList& arguments) {
        auto streamer = ProcessStreamer::create(work);
        return streamer->run(*ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner")} + arguments)
            .result();
    };
    const ProcessResult missing =
        run({QStringLiteral("-i"), test::tempRoot() + QStringLiteral("/missing.wav"), QStringLiteral("-f"),
             QStringLiteral("null"), QStringLiteral("-")});
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(ffmpegFailureMessage(missing.errorText), fileGone) << missing.errorText.toStdString();

    // ffmpeg 5.1 reports a full disk but still exits with 0.
    const ProcessResult full = run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=d=0.5"), QStringLiteral("-f"), QStringLiteral("wav"),
                                    QStringLiteral("-y"), QStringLiteral("/dev/full")});
    EXPECT_EQ(ffmpegFailureMessage(full.errorText), noSpace) << full.errorText.toStdString();
}

TEST(LineCollectorTest, CollectsLinesFromSeveralThreads) {
    LineCollector empty;
    EXPECT_EQ(empty.text(), QString());

    LineCollector collector;
    constexpr int perThread = 1000;
    auto fill = [&](QChar tag) {
        for (int i = 0; i < perThread; ++i)
            collector.append(QString(tag));
    };
    std::thread a(fill, QChar(u'a'));
    std::thread b(fill, QChar(u'b'));
    a.join();
    b.join();
    const QString text = collector.text();
    EXPECT_EQ(text.size(), 4 * perThread);
    EXPECT_EQ(text.count(QStringLiteral("a\n")), perThread);
    EXPECT_EQ(text.count(QStringLiteral("b\n")), perThread);
    EXPECT_TRUE(text.endsWith(u'\n'));
}

}  // namespace
}  // namespace marovelle
