#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "library/maintenance/LibraryBackups.h"
#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

using Reason = LibraryBackups::Reason;

class LibraryBackupsTest : public test::StoreFixture {
protected:
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 42), QTimeZone::utc());
    LibraryBackups backups() {
        return LibraryBackups(path, [this] { return now; }, QTimeZone::utc());
    }
    void writeLibrary(const char* text) { writeDocument(text); }
    QStringList backupNames() const {
        return QDir(QDir(folder).filePath(QStringLiteral("Sicherungen")))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(LibraryBackupsTest, FileNamesRoundTrip) {
    const QString name = LibraryBackups::fileName(QStringLiteral("library"), now, 1532, 18, Reason::automatic);
    EXPECT_EQ(name, QStringLiteral("library-2026-03-14T09-05-07-042Z-1532t-18p-auto.json"));
    const auto parsed = LibraryBackups::parseFileName(name, QStringLiteral("library"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->date, now);
    EXPECT_EQ(parsed->tracks, 1532);
    EXPECT_EQ(parsed->reason, Reason::automatic);
    EXPECT_EQ(LibraryBackups::fileName(QStringLiteral("library"), now, -3, -1, Reason::relink),
              QStringLiteral("library-2026-03-14T09-05-07-042Z-0t-0p-zuordnen.json"));

    for (const char* bad : {"library-2026-03-14T09-05-07-042Z-1t-1p-other.json",
                            "other-2026-03-14T09-05-07-042Z-1t-1p-auto.json",
                            ".library-2026-03-14T09-05-07-042Z-1t-1p-auto.json.tmp",
                            "library-2026-13-40T09-05-07-042Z-1t-1p-auto.json"})
        EXPECT_FALSE(LibraryBackups::parseFileName(QString::fromLatin1(bad), QStringLiteral("library"))) << bad;
}

TEST_F(LibraryBackupsTest, StartThenEveryThirtyMinutesAndNeverTheSameBytesTwice) {
    LibraryBackups b = backups();
    EXPECT_FALSE(b.backupIfDue());  // no library yet
    EXPECT_FALSE(b.sessionCovered());

    writeLibrary(R"({"jobs":[{"state":{"done":{}}},{"state":{"queued":{}}},{}],"playlists":[1]})");
    const auto start = b.backupIfDue();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->reason, Reason::start);
    EXPECT_EQ(start->tracks, 2);  // done or without state
    EXPECT_EQ(start->playlists, 1);

    now = now.addSecs(600);
    writeLibrary(R"({"jobs":[],"playlists":[]})");
    EXPECT_FALSE(b.backupIfDue());
    now = now.addSecs(1800);
    const auto later = b.backupIfDue();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->reason, Reason::automatic);

    const auto manual = b.backupNow(Reason::manual);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->kind, LibraryBackups::Outcome::unchanged);
    EXPECT_EQ(manual->entry, *later);
    EXPECT_EQ(b.entries().size(), 2u);
}

TEST_F(LibraryBackupsTest, PruningKeepsFiveNewestAndEachDaysEarliest) {
    const QDir saved(QDir(folder).filePath(QStringLiteral("Sicherungen")));
    QDir().mkpath(saved.path());
    // Twelve over three days, six of them today.
    const QDateTime today(QDate(2026, 3, 14), QTime(8, 0), QTimeZone::utc());
    std::vector<QDateTime> times;
    for (int i = 0; i < 3; ++i)
        times.push_back(today.addDays(-2).addSecs(3600 * i));
    for (int i = 0; i < 3; ++i)
        times.push_back(today.addDays(-1).addSecs(3600 * i));
    for (int i = 0; i < 6; ++i)
        times.push_back(today.addSecs(600 * i));
    for (const QDateTime& t : times)
        writeFile(saved.filePath(LibraryBackups::fileName(QStringLiteral("library"), t, 1, 1, Reason::automatic)), "x");
    writeFile(saved.filePath(QStringLiteral("notes.txt")), "keep me");

    writeLibrary(R"({"jobs":[],"playlists":[]})");
    now = today.addSecs(7200);
    LibraryBackups b = backups();
    const auto made = b.backupNow(Reason::manual);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->kind, LibraryBackups::Outcome::created);

    std::set<QDateTime> kept;
    for (const auto& e : b.entries())
        kept.insert(e.date);
    // The new one and the four newest of today, today's earliest, and each earlier day's earliest.
    const std::set<QDateTime> expected{now, times[11], times[10], times[9], times[8], times[6], times[3], times[0]};
    EXPECT_EQ(kept, expected);
    EXPECT_TRUE(QFileInfo::exists(saved.filePath(QStringLiteral("notes.txt"))));
}

TEST_F(LibraryBackupsTest, DaysCountInTheCallersTimeZone) {
    const QDir saved(QDir(folder).filePath(QStringLiteral("Sicherungen")));
    QDir().mkpath(saved.path());
    const QTimeZone berlin("Europe/Berlin");
    // 00:30 in Berlin is 23:30 UTC of the day before.
    const QDateTime early(QDate(2026, 3, 14), QTime(0, 30), berlin);
    const QDateTime later(QDate(2026, 3, 14), QTime(10, 0), berlin);
    for (int i = 0; i < 6; ++i)
        writeFile(saved.filePath(LibraryBackups::fileName(QStringLiteral("library"), later.addSecs(60 * i), 1, 1,
                                                          Reason::automatic)),
                  "x");
    writeFile(saved.filePath(LibraryBackups::fileName(QStringLiteral("library"), early, 1, 1, Reason::automatic)), "x");
    writeLibrary(R"({"jobs":[],"playlists":[]})");
    LibraryBackups b(path, [&] { return later.addSecs(3600); }, berlin);
    b.backupNow(Reason::manual);
    bool earlyKept = false;
    for (const auto& e : b.entries())
        earlyKept |= e.date == early;
    EXPECT_TRUE(earlyKept);  // the earliest of the local day
}

TEST_F(LibraryBackupsTest, StoreBacksUpBeforeSavesRestoresAndOnRequest) {
    LibraryBackups b(path, [this] { return now; }, QTimeZone::utc());
    LibraryManager& s = open();
    s.attachBackups(b);

    s.setJobs({track(QStringLiteral("One"))});
    s.saveLibrary(true);  // first write: no document before it, no backup
    EXPECT_TRUE(b.entries().empty());
    s.setJobs({track(QStringLiteral("One")), track(QStringLiteral("Two"))});
    s.saveLibrary(true);
    ASSERT_EQ(b.entries().size(), 1u);
    EXPECT_EQ(b.entries().front().reason, Reason::start);

    // The restore secures the current state first, and that restore point can be restored.
    const QString first = b.entries().front().url;
    now = now.addSecs(5);
    const auto restored = s.restoreLibrary(first);
    EXPECT_EQ(restored.kind, LibraryManager::RestoreOutcome::restored);
    EXPECT_EQ(restored.tracks, 1);
    ASSERT_EQ(b.entries().size(), 2u);
    EXPECT_EQ(b.entries().front().reason, Reason::restore);
    EXPECT_EQ(b.entries().front().tracks, 2);
    EXPECT_EQ(s.restoreLibrary(b.entries().front().url).tracks, 2);

    writeFile(QDir(folder).filePath(QStringLiteral("broken.json")), "{");
    const QByteArray before = readFile(path);
    EXPECT_EQ(s.restoreLibrary(QDir(folder).filePath(QStringLiteral("broken.json"))).kind,
              LibraryManager::RestoreOutcome::unreadable);
    EXPECT_EQ(readFile(path), before);

    now = now.addSecs(5);
    s.setJobs({});
    const auto manual = s.backupLibrary(Reason::manual);
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->kind, LibraryBackups::Outcome::created);
    EXPECT_EQ(manual->entry.reason, Reason::manual);
    EXPECT_EQ(manual->entry.tracks, 0);
}

}  // namespace
}  // namespace marovelle
