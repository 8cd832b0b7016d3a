#include "audio/sets/SetChapter.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

QDateTime at(const char* hhmm) {
    return QDateTime::fromString(QStringLiteral("2025-05-17T%1:00Z").arg(QLatin1String(hhmm)), Qt::ISODate).toUTC();
}

SetLog log(const QString& recording, std::initializer_list<const char*> heard, std::optional<QDateTime> recordingStarted) {
    SetLog l = SetLog::fresh(at(*heard.begin()));
    for (const char* h : heard) {
        SetLog::Entry e;
        e.id = QUuid::createUuid();
        e.title = QString::fromLatin1(h);
        e.artist = QStringLiteral("A");
        e.heard = at(h);
        e.deck = QStringLiteral("A");
        l.entries.push_back(e);
    }
    l.recording = recording;
    l.recordingStarted = recordingStarted;
    return l;
}

RecordedSet set(double duration) {
    return {QUuid::createUuid(), QStringLiteral("/music/Mixe/Mix 1.m4a"), {}, duration, {}, false};
}

std::vector<std::pair<QString, double>> titled(const std::vector<SetChapter>& chapters) {
    std::vector<std::pair<QString, double>> out;
    for (const auto& c : chapters)
        out.emplace_back(c.title, c.offset);
    return out;
}

using Chapters = std::vector<std::pair<QString, double>>;

TEST(SetChapterTest, TrackChaptersFromTheMatchingLog) {
    const RecordedSet mix = set(3600);
    const auto recorded = SetChapter::trackChapters(mix, {log(QStringLiteral("other.m4a"), {"20:00"}, std::nullopt),
                                                          log(QStringLiteral("Mix 1.m4a"), {"20:00", "20:04", "20:09"}, at("20:06")),
                                                          log(QStringLiteral("Mix 1.m4a"), {"21:00"}, std::nullopt)});
    EXPECT_FALSE(recorded.estimated);
    EXPECT_EQ(titled(recorded.chapters), (Chapters{{"20:04", 0}, {"20:09", 180}}));

    const auto estimated = SetChapter::trackChapters(mix, {log(QStringLiteral("Mix 1.m4a"), {"20:00", "20:04", "20:04", "20:02", "21:30"}, std::nullopt)});
    EXPECT_TRUE(estimated.estimated);
    EXPECT_EQ(titled(estimated.chapters), (Chapters{{"20:00", 0}, {"20:04", 240}}));  // 21:30 lies past the end

    EXPECT_EQ(SetChapter::trackChapters(set(0), {log(QStringLiteral("Mix 1.m4a"), {"20:00", "23:00"}, std::nullopt)}).chapters.size(), 2u);
    const auto none = SetChapter::trackChapters(mix, {log(QStringLiteral("Mix 2.m4a"), {"20:00"}, std::nullopt)});
    EXPECT_TRUE(none.chapters.empty());
    EXPECT_FALSE(none.estimated);
}

TEST(SetChapterTest, MarkersJoinAfterTracksAndNeverCountAsCurrent) {
    const RecordedSet mix = set(3600);
    const std::vector<SetLog> logs{log(QStringLiteral("Mix 1.m4a"), {"20:00", "20:04", "20:09"}, at("20:06"))};
    const QDateTime now = at("22:00");
    const std::vector<SetMarker> markers{{QUuid::createUuid(), mix.id, 180, QStringLiteral("m1"), now},
                                         {QUuid::createUuid(), QUuid::createUuid(), 10, QStringLiteral("other set"), now},
                                         {QUuid::createUuid(), mix.id, 170, QStringLiteral("m2"), now},
                                         {QUuid::createUuid(), mix.id, 180, QStringLiteral("m3"), now},
                                         {QUuid::createUuid(), mix.id, 5000, QStringLiteral("late"), now}};
    const auto chapters = SetChapter::chapters(mix, logs, markers);
    EXPECT_EQ(titled(chapters), (Chapters{{"20:04", 0}, {"m2", 170}, {"20:09", 180}, {"m1", 180}, {"m3", 180}, {"late", 5000}}));

    EXPECT_EQ(SetChapter::current(179.8, chapters)->title, QStringLiteral("20:09"));
    EXPECT_EQ(SetChapter::current(175, chapters)->title, QStringLiteral("20:04"));
    EXPECT_FALSE(SetChapter::current(-1, chapters));

    EXPECT_EQ(chapters[0].displayText(), QStringLiteral("A \u2013 20:04"));
    EXPECT_EQ(chapters[1].displayText(), QStringLiteral("m2"));
    EXPECT_EQ(SetChapter{}.displayText(), QString());
}

}  // namespace
}  // namespace marovelle
