#include "audio/sets/SetLogStore.h"
#include "audio/sets/SetMarkerStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace marovelle {
namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

SetLog logWith(int entries) {
    SetLog log = SetLog::fresh(QDateTime::fromSecsSinceEpoch(1747000000, Qt::UTC));
    for (int i = 0; i < entries; ++i) {
        SetLog::Entry e;
        e.id = QUuid::createUuid();
        e.track = QUuid::createUuid();
        e.title = QStringLiteral("T%1").arg(i);
        e.heard = log.started.addSecs(60 * i);
        e.deck = QStringLiteral("B");
        log.entries.push_back(e);
    }
    return log;
}

struct Folder {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/history-XXXXXX")};
    // A data folder that does not exist yet: the first save makes it.
    QString file(const char* name) const { return dir.filePath(QStringLiteral("data/") + QLatin1String(name)); }
};

TEST(SetHistoryTest, RecordKeepsPlaceCapsAndWritesOnlyRealLogs) {
    Folder folder;
    bool quiet = false;
    SetLogStore store(folder.file("set-history.json"), [&] { return quiet; });
    store.record(logWith(0));
    EXPECT_FALSE(QFileInfo::exists(store.url()));
    quiet = true;
    store.record(logWith(1));
    EXPECT_FALSE(QFileInfo::exists(store.url()));
    quiet = false;

    SetLog first = logWith(1);
    store.record(first);
    store.record(logWith(1));
    first.entries.push_back(logWith(1).entries[0]);
    store.record(first);
    ASSERT_EQ(store.logs().size(), 2u);
    EXPECT_EQ(store.logs()[1], first);  // replaced where it stood, behind the newer one

    for (int i = 0; i < 200; ++i)
        store.record(logWith(1));
    const SetLog newest = logWith(2);
    store.record(newest);
    EXPECT_EQ(store.logs().size(), SetLogStore::capacity);
    EXPECT_EQ(store.logs().front(), newest);

    SetLogStore reread(store.url());
    EXPECT_EQ(reread.logs(), store.logs());

    const QByteArray before = bytesOf(store.url());
    store.remove(QUuid::createUuid());
    EXPECT_EQ(bytesOf(store.url()), before);
    store.remove(newest.id);
    EXPECT_EQ(SetLogStore(store.url()).logs().size(), SetLogStore::capacity - 1);
}

TEST(SetHistoryTest, LogWithUnwritableNumberLeavesTheFileAsItWas) {
    Folder folder;
    SetLogStore store(folder.file("set-history.json"));
    store.record(logWith(1));
    const QByteArray before = bytesOf(store.url());
    SetLog bad = logWith(1);
    bad.entries[0].bpm = std::numeric_limits<double>::infinity();
    store.record(bad);
    EXPECT_EQ(store.logs().size(), 2u);
    EXPECT_EQ(bytesOf(store.url()), before);
}

// The history and the markers keep a document they cannot read: it goes aside before the
// first write, and a later broken one never overwrites the earlier copy.
TEST(SetHistoryTest, UnreadableDocumentsAreSetAsideBeforeBeingOverwritten) {
    Folder folder;
    QDir().mkpath(folder.dir.filePath(QStringLiteral("data")));
    const QByteArray broken = R"([{"id":"6F1A2B3C-0000-4000-8000-000000000003","started":"2025-05-17T21:04:09Z"}])";
    writeBytes(folder.file("set-history.json"), broken);
    {
        SetLogStore store(folder.file("set-history.json"));
        EXPECT_TRUE(store.logs().empty());
        EXPECT_EQ(bytesOf(store.url()), broken);
        store.record(logWith(1));
    }
    EXPECT_EQ(bytesOf(folder.file("unlesbar-set-history.json")), broken);
    EXPECT_EQ(SetLogStore(folder.file("set-history.json")).logs().size(), 1u);

    writeBytes(folder.file("set-history.json"), "not json");
    SetLogStore(folder.file("set-history.json")).remove(QUuid());
    EXPECT_EQ(bytesOf(folder.file("unlesbar-set-history.json")), broken);
    EXPECT_EQ(bytesOf(folder.file("unlesbar-set-history-2.json")), "not json");

    writeBytes(folder.file("set-markers.json"), R"([{"id":"6F1A2B3C-0000-4000-8000-000000000003"}])");
    SetMarkerStore markers(folder.file("set-markers.json"));
    EXPECT_TRUE(markers.markers().empty());
    markers.add({QUuid::createUuid(), QUuid::createUuid(), 1, {}, QDateTime::currentDateTimeUtc()});
    EXPECT_EQ(bytesOf(folder.file("unlesbar-set-markers.json")), R"([{"id":"6F1A2B3C-0000-4000-8000-000000000003"}])");
}

TEST(SetHistoryTest, MarkerChangesWriteOnlyWhenSomethingChanged) {
    Folder folder;
    SetMarkerStore store(folder.file("set-markers.json"));
    const SetMarker marker{QUuid::createUuid(), QUuid::createUuid(), 180, {}, QDateTime::fromSecsSinceEpoch(1747000000, Qt::UTC)};
    store.add(marker);
    const QByteArray once = bytesOf(store.file());
    store.add(SetMarker{marker.id, QUuid::createUuid(), 5, QStringLiteral("x"), marker.created});
    EXPECT_EQ(bytesOf(store.file()), once);
    EXPECT_EQ(store.markers(), std::vector<SetMarker>{marker});

    const QString long130(130, u'x');
    const std::pair<QString, QString> notes[] = {
        {QStringLiteral("  drop\nhere  "), QStringLiteral("drop here")},
        {long130, QString(120, u'x')},
        {QString(119, u'x') + QStringLiteral("e\u0301z"), QString(119, u'x') + QStringLiteral("e\u0301")},
    };
    for (const auto& [text, expected] : notes) {
        store.updateNote(marker.id, text);
        EXPECT_EQ(store.markers()[0].note, expected);
    }
    const QByteArray edited = bytesOf(store.file());
    store.updateNote(marker.id, notes[2].first);
    store.updateNote(QUuid::createUuid(), QStringLiteral("other"));
    EXPECT_FALSE(store.remove(QUuid::createUuid()));
    EXPECT_EQ(bytesOf(store.file()), edited);
    EXPECT_EQ(SetMarkerStore(store.file()).markers(), store.markers());

    const auto removed = store.remove(marker.id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->note, notes[2].second);
    EXPECT_TRUE(SetMarkerStore(store.file()).markers().empty());
}

}  // namespace
}  // namespace marovelle
