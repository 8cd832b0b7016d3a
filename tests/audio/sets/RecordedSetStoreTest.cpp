#include "audio/sets/RecordedSetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// A short tone in the container the name asks for, with the given tags.
void makeRecording(const QString& path, const QStringList& metadata = {}, double seconds = 2) {
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    for (const QString& m : metadata)
        args << QStringLiteral("-metadata") << m;
    if (path.endsWith(QStringLiteral(".m4a"), Qt::CaseInsensitive))
        args << QStringLiteral("-movflags") << QStringLiteral("use_metadata_tags");
    args << path;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fixture {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/recorded-XXXXXX")};
    BackgroundWork work;
    QString mixe = dir.filePath(QStringLiteral("Mixe"));
    QString document = dir.filePath(QStringLiteral("data/recorded-sets.json"));
    bool toolsInstalled = true;

    Fixture() { QDir().mkpath(mixe); }
    std::unique_ptr<RecordedSetStore> store() {
        return std::make_unique<RecordedSetStore>(
            document, RecordedSetStore::Services{work, [] { return QDateTime::currentDateTimeUtc(); },
                                                 [this](const QString& name) {
                                                     return toolsInstalled ? findExecutable(name) : std::nullopt;
                                                 }});
    }
    static void refresh(RecordedSetStore& store, const QStringList& folders, const QStringList& files = {}) {
        bool finished = false;
        store.refresh(folders, files, [&] { finished = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    }
    static bool save(RecordedSetStore& store, const TrackTagValues& values, const RecordedSet& record, bool inUse = false) {
        std::optional<bool> result;
        store.saveTags(values, record, [inUse] { return inUse; }, [&](bool ok) { result = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
        return result.value_or(false);
    }
    const RecordedSet* find(const RecordedSetStore& store, const QString& fileName) const {
        for (const auto& r : store.recordings())
            if (QFileInfo(r.path).fileName() == fileName)
                return &r;
        return nullptr;
    }
};

TEST(RecordedSetStoreTest, RefreshAdoptsRecordingsAndKeepsVanishedOnes) {
    Fixture f;
    makeRecording(QDir(f.mixe).filePath(QStringLiteral("DJ Name \u2013 Club Night.m4a")));
    makeRecording(QDir(f.mixe).filePath(QStringLiteral("UPPER.M4A")), {QStringLiteral("title=Tagged"), QStringLiteral("artist=Someone"),
                                                                       QStringLiteral("BPM=124"), QStringLiteral("date=2024-05-01")});
    makeRecording(QDir(f.mixe).filePath(QStringLiteral(".hidden.m4a")));
    QDir(f.mixe).mkpath(QStringLiteral("sub"));
    makeRecording(QDir(f.mixe).filePath(QStringLiteral("sub/inner.m4a")));
    QDir(f.mixe).mkpath(QStringLiteral("folder.m4a"));
    QFile(QDir(f.mixe).filePath(QStringLiteral("still recording.m4a"))).open(QIODevice::WriteOnly);
    const QString picked = f.dir.filePath(QStringLiteral("A - B - C.m4a"));
    makeRecording(picked);

    auto store = f.store();
    Fixture::refresh(*store, {f.mixe, f.mixe}, {picked});
    ASSERT_EQ(store->recordings().size(), 3u);
    const RecordedSet* night = f.find(*store, QStringLiteral("DJ Name \u2013 Club Night.m4a"));
    const RecordedSet* upper = f.find(*store, QStringLiteral("UPPER.M4A"));
    const RecordedSet* abc = f.find(*store, QStringLiteral("A - B - C.m4a"));
    ASSERT_TRUE(night && upper && abc);
    EXPECT_EQ(night->tags.artist, QStringLiteral("DJ Name"));
    EXPECT_EQ(night->tags.title, QStringLiteral("Club Night"));
    EXPECT_NEAR(night->duration, 2.0, 0.1);
    EXPECT_EQ(upper->tags.title, QStringLiteral("Tagged"));
    EXPECT_EQ(upper->tags.bpm, QStringLiteral("124"));
    EXPECT_EQ(upper->tags.year, QStringLiteral("2024-05-01"));  // ffprobe's "date" overrides the year cut
    EXPECT_EQ(abc->tags.artist, QStringLiteral("A"));
    EXPECT_EQ(abc->tags.title, QStringLiteral("B - C"));
    for (size_t i = 1; i < store->recordings().size(); ++i)
        EXPECT_GE(store->recordings()[i - 1].created, store->recordings()[i].created);

    // A recording that was still being written is adopted once it has a length; a picked
    // file is looked at again though it lies in no scanned folder; a vanished one stays.
    makeRecording(QDir(f.mixe).filePath(QStringLiteral("still recording.m4a")));
    const QString abcPath = abc->path;
    QFile::rename(abcPath, abcPath + QStringLiteral(".away"));
    Fixture::refresh(*store, {f.mixe});
    ASSERT_EQ(store->recordings().size(), 4u);
    EXPECT_TRUE(f.find(*store, QStringLiteral("A - B - C.m4a"))->missing);
    EXPECT_EQ(f.find(*store, QStringLiteral("A - B - C.m4a"))->tags.title, QStringLiteral("B - C"));
    QFile::rename(abcPath + QStringLiteral(".away"), abcPath);
    Fixture::refresh(*f.store(), {});
    EXPECT_FALSE(f.find(*f.store(), QStringLiteral("A - B - C.m4a"))->missing);
}

TEST(RecordedSetStoreTest, FirstRefreshWritesAnEmptyListAndABrokenListIsNeverTouched) {
    Fixture f;
    Fixture::refresh(*f.store(), {f.dir.filePath(QStringLiteral("absent"))});
    EXPECT_EQ(bytesOf(f.document), "[]");

    const QByteArray broken = R"([{"id":"6F1A2B3C-0000-4000-8000-000000000003","path":"/x.m4a","created":1,"duration":"2",)"
                              R"("tags":{},"missing":false}])";
    QFile out(f.document);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(broken);
    out.close();
    makeRecording(QDir(f.mixe).filePath(QStringLiteral("Mix.m4a")));
    auto store = f.store();
    EXPECT_FALSE(store->readable());
    EXPECT_EQ(store->error(), QStringLiteral("Deine Set-Liste konnte nicht gelesen werden. Die Aufnahmen bleiben erhalten."));
    Fixture::refresh(*store, {f.mixe});
    EXPECT_TRUE(store->recordings().empty());
    EXPECT_EQ(bytesOf(f.document), broken);
}

TEST(RecordedSetStoreTest, FfmpegArgumentsCarryEveryTagInOrder) {
    TrackTagValues v;
    v.title = QStringLiteral("T");
    v.bpm = QStringLiteral("128.5");
    const QStringList m4a = RecordedSetStore::ffmpegTagArguments(QStringLiteral("/in.m4a"), QStringLiteral("/out.m4a"), v);
    EXPECT_EQ(m4a.size(), 40);
    EXPECT_EQ(m4a.mid(15, 4), (QStringList{"-metadata", "title=T", "-metadata", "artist="}));
    EXPECT_EQ(m4a.mid(33, 4), (QStringList{"-metadata", "BPM=128.5", "-metadata", "initial_key="}));
    EXPECT_EQ(m4a.mid(37), (QStringList{"-movflags", "use_metadata_tags", "/out.m4a"}));
    EXPECT_EQ(RecordedSetStore::ffmpegTagArguments(QStringLiteral("/in.flac"), QStringLiteral("/out.flac"), v).size(), 38);
}

TEST(RecordedSetStoreTest, SavedTagsAreVerifiedBackedUpAndPublished) {
    Fixture f;
    const QString path = QDir(f.mixe).filePath(QStringLiteral("Mix 2026.m4a"));
    makeRecording(path, {QStringLiteral("title=Old")});
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    auto store = f.store();
    Fixture::refresh(*store, {f.mixe});
    ASSERT_EQ(store->recordings().size(), 1u);
    const RecordedSet record = store->recordings()[0];
    const QByteArray original = bytesOf(path);

    TrackTagValues values = record.tags;
    values.title = QStringLiteral("New Title");
    values.artist = QStringLiteral("DJ K");
    values.bpm = QStringLiteral("124,0");
    ASSERT_TRUE(Fixture::save(*store, values, record)) << store->error().value_or(QString()).toStdString();
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(store->saving());
    EXPECT_EQ(store->recordings()[0].tags.bpm, QStringLiteral("124.0"));
    EXPECT_EQ(RecordedSetStore::probe(path, f.work, findExecutable).tags, store->recordings()[0].tags);
    EXPECT_EQ(QFile(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QStringList backups = QDir(QDir(f.mixe).filePath(QStringLiteral(".marovelle-tag-backups"))).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].endsWith(QStringLiteral("-Mix 2026.m4a")));
    EXPECT_EQ(bytesOf(QDir(f.mixe).filePath(QStringLiteral(".marovelle-tag-backups/") + backups[0])), original);
    EXPECT_TRUE(QDir(f.mixe).entryList({QStringLiteral(".marovelle-tags-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    EXPECT_EQ(RecordedSetStore(f.document, {f.work}).recordings()[0].tags.title, QStringLiteral("New Title"));
}

TEST(RecordedSetStoreTest, AnMP3SavesThroughItsID3TagWithoutTheTools) {
    Fixture f;
    const QString path = QDir(f.mixe).filePath(QStringLiteral("DJ K - Warm Up.mp3"));
    makeRecording(path, {QStringLiteral("title=Warm Up")}, 3);
    auto store = f.store();
    Fixture::refresh(*store, {f.mixe});
    ASSERT_EQ(store->recordings().size(), 1u);
    const RecordedSet record = store->recordings()[0];
    EXPECT_EQ(record.tags.title, QStringLiteral("Warm Up"));
    f.toolsInstalled = false;
    TrackTagValues values = record.tags;
    values.title = QStringLiteral("Warm Up (Live)");
    values.bpm = QStringLiteral("122,5");
    ASSERT_TRUE(Fixture::save(*store, values, record)) << store->error().value_or(QString()).toStdString();
    const auto probed = RecordedSetStore::probe(path, f.work, [](const QString&) { return std::nullopt; });
    EXPECT_EQ(probed.tags.title, QStringLiteral("Warm Up (Live)"));
    EXPECT_EQ(probed.tags.bpm, QStringLiteral("122.5"));
    EXPECT_NEAR(probed.duration, record.duration, 0.2);
}

TEST(RecordedSetStoreTest, RefusedSavesLeaveTheRecordingAlone) {
    Fixture f;
    const QString path = QDir(f.mixe).filePath(QStringLiteral("Mix.m4a"));
    makeRecording(path, {QStringLiteral("title=Old")});
    auto store = f.store();
    Fixture::refresh(*store, {f.mixe});
    const RecordedSet record = store->recordings().at(0);
    const QByteArray original = bytesOf(path);
    TrackTagValues values = record.tags;
    values.title = QStringLiteral("New");

    EXPECT_FALSE(Fixture::save(*store, values, record, true));
    EXPECT_EQ(store->error(), QStringLiteral("Stoppe die Wiedergabe dieses Sets, bevor du seine Datei-Tags änderst."));

    RecordedSet elsewhere = record;
    elsewhere.path += QStringLiteral("x");
    store->saveTags(values, elsewhere, [] { return false; }, [](bool ok) { EXPECT_FALSE(ok); });
    EXPECT_EQ(store->error(), QStringLiteral("Stoppe die Wiedergabe dieses Sets, bevor du seine Datei-Tags änderst."));

    RecordedSet stale = record;
    stale.tags.title = QStringLiteral("What the editor saw");
    EXPECT_FALSE(Fixture::save(*store, values, stale));
    EXPECT_EQ(store->error(), QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen."));

    f.toolsInstalled = false;
    EXPECT_FALSE(Fixture::save(*store, values, record));
    EXPECT_TRUE(store->error()->startsWith(QStringLiteral("Zum Speichern der Datei-Tags werden ffmpeg und ffprobe benötigt.")));
    f.toolsInstalled = true;

    // The list cannot be written: the recording goes back byte for byte.
    QFile::remove(f.document);
    QDir().mkpath(f.document);
    EXPECT_FALSE(Fixture::save(*store, values, record));
    EXPECT_TRUE(store->error());
    EXPECT_EQ(bytesOf(path), original);
    EXPECT_EQ(store->recordings()[0].tags, record.tags);
    EXPECT_FALSE(store->saving());
}

}  // namespace
}  // namespace marovelle
