#include "audio/sets/SetLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "audio/sets/SetFiles.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); }

SetLog::Entry entry(const QString& title, const QDateTime& heard, std::optional<QString> artist = std::nullopt) {
    SetLog::Entry e;
    e.id = QUuid::createUuid();
    e.track = QUuid::createUuid();
    e.title = title;
    e.artist = std::move(artist);
    e.heard = heard;
    e.deck = QStringLiteral("A");
    return e;
}

SetLog logOf(std::vector<SetLog::Entry> entries) {
    SetLog log = SetLog::fresh(entries.empty() ? at("2025-05-17T20:00:00Z") : entries.front().heard);
    log.entries = std::move(entries);
    return log;
}

TEST(SetLogTest, WritesOnlyPresentKeysSortedAndReadsBackWholeSeconds) {
    SetLog log = logOf({entry(QStringLiteral("One"), at("2025-05-17T21:04:09.700Z"))});
    const QByteArray bytes = compactJson(encode(std::vector<SetLog>{log}));
    EXPECT_FALSE(bytes.contains("ended") || bytes.contains("recording") || bytes.contains("artist") ||
                 bytes.contains("null") || bytes.contains('\n'));
    EXPECT_TRUE(bytes.contains(R"("heard":"2025-05-17T21:04:09Z")")) << bytes.constData();
    EXPECT_LT(bytes.indexOf("\"entries\""), bytes.indexOf("\"id\""));

    const auto back = decodeDocument<std::vector<SetLog>>(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->at(0).entries.at(0).heard, at("2025-05-17T21:04:09Z"));
    EXPECT_FALSE(back->at(0).ended || back->at(0).recording || back->at(0).recordingStarted);

    log.entries[0].heard = at("2025-05-17T21:04:09Z");
    log.started = log.entries[0].heard;
    log.entries[0].mixIn = SetLog::MixIn{12.5, QUuid::createUuid(), 80.25, QStringLiteral("bassSwap")};
    log.entries[0].bpm = 124.0;
    log.recording = QStringLiteral("Mix.m4a");
    log.recordingStarted = log.started;
    EXPECT_EQ(decodeDocument<std::vector<SetLog>>(compactJson(encode(std::vector<SetLog>{log}))).value().at(0), log);
}

TEST(SetLogTest, ReadingIsStrict) {
    const char* entryOK = R"({"id":"6F1A2B3C-0000-4000-8000-000000000001","track":"6F1A2B3C-0000-4000-8000-000000000002",
        "title":"T","heard":"2025-05-17T21:04:09Z","deck":"A"})";
    const QString logHead = QStringLiteral(R"({"id":"6F1A2B3C-0000-4000-8000-000000000003","started":"2025-05-17T21:04:09Z")");
    EXPECT_TRUE(decodeDocument<std::vector<SetLog>>(
                    (QStringLiteral("[") + logHead + QStringLiteral(",\"entries\":[%1],\"extra\":1}]").arg(QLatin1String(entryOK))).toUtf8())
                    .has_value());
    const QStringList broken{
        logHead + QStringLiteral("}"),                                                       // no entries
        QString(logHead).replace(QStringLiteral("09Z"), QStringLiteral("09.5Z")) + QStringLiteral(",\"entries\":[]}"),
        logHead + QStringLiteral(",\"entries\":[%1]}").arg(QString::fromLatin1(entryOK).replace(QStringLiteral("09Z"), QStringLiteral("09.250Z"))),
        logHead + QStringLiteral(",\"entries\":[%1]}").arg(QString::fromLatin1(entryOK).replace(QStringLiteral("\"deck\":\"A\""), QStringLiteral("\"deck\":1"))),
        logHead + QStringLiteral(",\"entries\":[],\"ended\":758000000}"),                   // a number, not a date text
    };
    for (const QString& log : broken)
        EXPECT_FALSE(decodeDocument<std::vector<SetLog>>((u'[' + log + u']').toUtf8()).has_value()) << log.toStdString();
}

TEST(SetLogTest, TrimKeepsTheTrackPlayingAtTheCut) {
    const SetLog log = logOf({entry(QStringLiteral("a"), at("2025-05-17T20:00:00Z")),
                              entry(QStringLiteral("b"), at("2025-05-17T20:04:00Z")),
                              entry(QStringLiteral("c"), at("2025-05-17T20:09:00Z")),
                              entry(QStringLiteral("d"), at("2025-05-17T20:15:00Z"))});
    const struct {
        const char* cut;
        QStringList titles;
    } cases[] = {{"2025-05-17T20:10:00Z", {"c", "d"}},
                 {"2025-05-17T19:00:00Z", {"a", "b", "c", "d"}},
                 {"2025-05-17T21:00:00Z", {"d"}},
                 {"2025-05-17T20:09:00Z", {"b", "c", "d"}}};
    for (const auto& c : cases) {
        QStringList titles;
        for (const auto& e : log.trimmed(at(c.cut)).entries)
            titles << e.title;
        EXPECT_EQ(titles, c.titles) << c.cut;
    }
}

TEST(SetLogTest, ClockTimes) {
    const std::pair<double, const char*> cases[] = {{-5, "00:00"},     {59.9, "00:59"},      {3599.99, "59:59"},
                                                    {3600, "1:00:00"}, {6000, "1:40:00"},    {36000, "10:00:00"},
                                                    {425, "07:05"},    {std::nan(""), "00:00"}, {1e300, "277777777777:46:40"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatClockTime(seconds), QString::fromLatin1(text)) << seconds;
}

// What a CUE reader makes of a sheet: tracks with title, performer and index in frames.
struct CueTrack {
    int number = 0;
    QString title;
    std::optional<QString> performer;
    qint64 frames = -1;
};
struct CueSheet {
    QString performer, title, file, type;
    std::vector<CueTrack> tracks;
};

CueSheet parseCue(const QString& text) {
    CueSheet sheet;
    EXPECT_TRUE(text.endsWith(u'\n'));
    static const QRegularExpression quoted(QStringLiteral(R"re(^(\s*)(\w+) "([^"\n]*)"(?: (\w+))?$)re"));
    static const QRegularExpression track(QStringLiteral(R"(^  TRACK (\d\d) AUDIO$)"));
    static const QRegularExpression index(QStringLiteral(R"(^    INDEX 01 (\d{2,}):(\d\d):(\d\d)$)"));
    const QStringList lines = text.chopped(1).split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("REM CREATOR \"Marovelle\""));
    for (const QString& line : lines.mid(1)) {
        if (const auto m = track.match(line); m.hasMatch()) {
            sheet.tracks.push_back({m.captured(1).toInt()});
        } else if (const auto m = index.match(line); m.hasMatch()) {
            EXPECT_LT(m.captured(2).toInt(), 60);
            EXPECT_LT(m.captured(3).toInt(), 75);
            sheet.tracks.back().frames = m.captured(1).toLongLong() * 4500 + m.captured(2).toInt() * 75 + m.captured(3).toInt();
        } else if (const auto m = quoted.match(line); m.hasMatch()) {
            const bool inTrack = !m.captured(1).isEmpty();
            const QString word = m.captured(2);
            if (inTrack && word == u"TITLE")
                sheet.tracks.back().title = m.captured(3);
            else if (inTrack && word == u"PERFORMER")
                sheet.tracks.back().performer = m.captured(3);
            else if (word == u"PERFORMER")
                sheet.performer = m.captured(3);
            else if (word == u"TITLE")
                sheet.title = m.captured(3);
            else if (word == u"FILE")
                sheet.file = m.captured(3), sheet.type = m.captured(4);
            else
                ADD_FAILURE() << line.toStdString();
        } else {
            ADD_FAILURE() << "unreadable line: " << line.toStdString();
        }
    }
    return sheet;
}

TEST(SetLogTest, CueSheetReadsBackWithFrameExactIndexes) {
    const QDateTime start = at("2025-05-17T20:00:00Z");
    SetLog log = logOf({entry(QStringLiteral("Before \"Start\""), start.addSecs(-90), QStringLiteral("")),
                        entry(QStringLiteral("Line\nBreak"), start.addMSecs(61500), QStringLiteral("Artist")),
                        entry(QStringLiteral("Same"), start.addMSecs(61500)),
                        entry(QStringLiteral("Earlier"), start.addSecs(30)),
                        entry(QStringLiteral("Late"), start.addSecs(3 * 3600 + 20 * 60))});
    const CueSheet sheet = parseCue(log.cueSheet(QStringLiteral("Mix \"1\".m4a"), QStringLiteral("Mix"), QStringLiteral("DJ \"K\""), start));
    EXPECT_EQ(sheet.performer, QStringLiteral("DJ 'K'"));
    EXPECT_EQ(sheet.file, QStringLiteral("Mix '1'.m4a"));
    EXPECT_EQ(sheet.type, QStringLiteral("MP4"));
    ASSERT_EQ(sheet.tracks.size(), 5u);
    EXPECT_EQ(sheet.tracks[0].title, QStringLiteral("Before 'Start'"));
    EXPECT_FALSE(sheet.tracks[0].performer);
    EXPECT_EQ(sheet.tracks[1].title, QStringLiteral("Line Break"));
    EXPECT_EQ(sheet.tracks[1].performer, QStringLiteral("Artist"));
    const qint64 frames[] = {0, 4612, 4613, 4614, 900000};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sheet.tracks[i].number, int(i + 1));
        EXPECT_EQ(sheet.tracks[i].frames, frames[i]) << i;
    }

    const std::pair<const char*, const char*> types[] = {{"a.MP3", "MP3"}, {"a.WAV", "WAVE"}, {"a.flac", "MP4"}, {"a.m4a", "MP4"}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(parseCue(log.cueSheet(QString::fromLatin1(name), {}, {}, start)).type, QString::fromLatin1(type));
}

TEST(SetLogTest, SetFilesBesideTheRecording) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/setfiles-XXXXXX"));
    const QDateTime start = at("2025-05-17T20:00:00Z");
    std::vector<SetLog::Entry> entries{entry(QStringLiteral("Gone"), start.addSecs(-600)),
                                       entry(QStringLiteral("Playing"), start.addSecs(-60), QStringLiteral("DJ A"))};
    entries.back().loadedBy = QStringLiteral("Kim");
    for (int i = 0; i < 118; ++i)
        entries.push_back(entry(QStringLiteral("T%1").arg(i), start.addSecs(60 * (i + 1)), QStringLiteral("")));
    const QString recording = dir.filePath(QStringLiteral("Mix 2025-05-17 20-00-00.m4a"));

    const QStringList written = writeSetFiles(recording, logOf(entries), start, QStringLiteral("DJ"));
    ASSERT_EQ(written, (QStringList{dir.filePath(QStringLiteral("Mix 2025-05-17 20-00-00.txt")),
                                    dir.filePath(QStringLiteral("Mix 2025-05-17 20-00-00.cue"))}));
    QFile text(written[0]);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 2 + 119 + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Mix 2025-05-17 20-00-00"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("01  [00:00]  DJ A \u2013 Playing  \u00b7 Kim"));
    EXPECT_EQ(lines[3], QStringLiteral("02  [01:00]  T0"));
    EXPECT_EQ(lines.back(), QString());
    QFile cue(written[1]);
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly));
    const CueSheet sheet = parseCue(QString::fromUtf8(cue.readAll()));
    EXPECT_EQ(sheet.tracks.size(), 99u);
    EXPECT_EQ(sheet.title, QStringLiteral("Mix 2025-05-17 20-00-00"));
    EXPECT_EQ(sheet.file, QStringLiteral("Mix 2025-05-17 20-00-00.m4a"));

    EXPECT_EQ(logOf(entries).tracklistText(std::nullopt, false, false).section(u'\n', 1, 1),
              QStringLiteral("[09:00]  DJ A \u2013 Playing"));
    EXPECT_TRUE(writeSetFiles(recording, logOf({}), start, QStringLiteral("DJ")).isEmpty());
}

}  // namespace
}  // namespace marovelle
