#include <QFileInfo>

#include "library/store/Mp3Tracks.h"

namespace marovelle::test {
namespace {

using Result = LibraryManager::TagSaveResult;

class LibraryTagSaveTest : public StoreFixture {
protected:
    Job mp3(const QString& name) {
        return mp3Track(folder, name + QStringLiteral(".mp3"), mp3Bytes(name.toLatin1().constData()));
    }
    static MP3Tags::Document read(const Job& j) { return MP3Tags::read(*j.outputPath).value(); }

    // Starts a save; the result arrives later (or at once for a refusal).
    std::shared_ptr<std::optional<Result>> start(const QUuid& id, const MP3Tags::Document& document,
                                                 const TrackTagValues& values,
                                                 const std::optional<QByteArray>& cover = std::nullopt,
                                                 bool coverChanged = false) {
        auto result = std::make_shared<std::optional<Result>>();
        store->saveTags(id, document, values, cover, coverChanged, [result](Result r) { *result = std::move(r); });
        return result;
    }
    Result save(const QUuid& id, const MP3Tags::Document& document, const TrackTagValues& values,
                const std::optional<QByteArray>& cover = std::nullopt, bool coverChanged = false) {
        auto result = start(id, document, values, cover, coverChanged);
        EXPECT_TRUE(waitFor([&] { return result->has_value(); }));
        return result->value_or(std::unexpected(TagEditFailure{QStringLiteral("no answer")}));
    }

    const TrackTagValues edited = mp3::values({{&TrackTagValues::title, QStringLiteral("Neuer Titel")},
                                               {&TrackTagValues::artist, QStringLiteral("Künstlerin")},
                                               {&TrackTagValues::year, QStringLiteral("2024")},
                                               {&TrackTagValues::genre, QStringLiteral("House")}});
    const QString notInLibrary = QStringLiteral("Der Titel ist nicht mehr in der Bibliothek verfügbar.");
    const QString busy = QStringLiteral(
        "Für diesen Titel läuft bereits eine Stem-Vorbereitung oder Tag-Änderung. Bitte danach speichern; deine "
        "Eingaben bleiben erhalten.");
};

TEST_F(LibraryTagSaveTest, WritesTheFileAndEveryTrackOfItCarryingCaches) {
    LibraryManager& s = open();
    Job a = mp3(QStringLiteral("A"));
    a.album = QStringLiteral("Old album");
    a.thumbnailURL = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("thumb.jpg")));
    Job twin = Job::make(*a.outputPath, QStringLiteral("Twin"));
    twin.state = Job::State::done;
    twin.outputPath = a.outputPath;
    const Job other = mp3(QStringLiteral("Other"));
    s.setJobs({a, twin, other});

    // Cache stand-ins keyed like the real ones: by the file's current content.
    std::vector<std::pair<QUuid, QString>> kept, restored;
    s.tagSaveServices().keepAnalysis = [&](const QUuid& id, const QString& file) -> std::function<void()> {
        kept.emplace_back(id, MP3Tags::fingerprint(file).value());
        return [&restored, id, file] { restored.emplace_back(id, MP3Tags::fingerprint(file).value()); };
    };
    const QString stems = QDir(folder).filePath(QStringLiteral("Stems"));
    s.tagSaveServices().stemFolders = [stems](const QString& file) {
        const QString key = MP3Tags::fingerprint(file).value().left(12);
        return std::vector<std::optional<QString>>{stems + QStringLiteral("/balanced-") + key, stems + QStringLiteral("/studio-") + key};
    };
    const QString oldStems = s.tagSaveServices().stemFolders(*a.outputPath)[0].value();
    QDir().mkpath(oldStems);
    writeFile(oldStems + QStringLiteral("/drums.wav"), "stem");
    QStringList claims;
    s.tagSaveServices().beginTagEditing = [&](const QString& file) -> std::expected<void, TagEditFailure> {
        claims << QStringLiteral("begin ") + file;
        return {};
    };
    s.tagSaveServices().endTagEditing = [&](const QString& file) { claims << QStringLiteral("end ") + file; };
    const qint64 revision = s.jobsRevision();
    QSignalSpy tagRevision(&s, &LibraryManager::tagRevisionChanged);

    const Result saved = save(a.id, read(a), edited);
    ASSERT_TRUE(saved) << saved.error().message.toStdString();
    EXPECT_EQ(MP3Tags::read(*a.outputPath)->values, edited);
    EXPECT_TRUE(QFileInfo::exists(saved->backup));
    EXPECT_FALSE(saved->coverURL);

    for (const QUuid& id : {a.id, twin.id}) {
        const Job j = *s.job(id);
        EXPECT_EQ(j.tags, edited);
        EXPECT_EQ(j.title, QStringLiteral("Neuer Titel"));
        EXPECT_EQ(j.artist, QStringLiteral("Künstlerin"));
        EXPECT_EQ(j.album, QString()) << "an empty album is written as empty text";
        EXPECT_EQ(j.year, QStringLiteral("2024"));
    }
    EXPECT_EQ(s.job(a.id)->thumbnailURL, a.thumbnailURL) << "an unchanged cover keeps the thumbnail";
    EXPECT_EQ(*s.job(other.id), other);
    EXPECT_EQ(s.jobsRevision(), revision + 1);
    EXPECT_EQ(s.tagRevision(), 1);
    EXPECT_EQ(tagRevision.count(), 1);

    ASSERT_EQ(kept.size(), 2u);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(kept[0].first, a.id);
    EXPECT_EQ(kept[1].first, twin.id);
    EXPECT_NE(restored[0].second, kept[0].second) << "stored again for the rewritten file";
    const QString newStems = s.tagSaveServices().stemFolders(*a.outputPath)[0].value();
    EXPECT_NE(newStems, oldStems);
    EXPECT_TRUE(QFileInfo::exists(newStems + QStringLiteral("/drums.wav")));
    EXPECT_FALSE(QFileInfo::exists(oldStems));
    EXPECT_EQ(QDir(stems).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "no studio folder made up";
    EXPECT_EQ(claims, (QStringList{QStringLiteral("begin ") + *a.outputPath, QStringLiteral("end ") + *a.outputPath}));

    // Released: the next save of the file goes through.
    EXPECT_TRUE(save(twin.id, read(a), edited));
    EXPECT_EQ(s.tagRevision(), 2);
}

TEST_F(LibraryTagSaveTest, CoverChangesSetAndClearTheThumbnail) {
    LibraryManager& s = open();
    Job a = mp3(QStringLiteral("A"));
    a.thumbnailURL = QUrl(QStringLiteral("https://example.org/old.jpg"));
    s.setJobs({a});

    const Result withCover = save(a.id, read(a), edited, QByteArray("jpeg bytes"), true);
    ASSERT_TRUE(withCover) << withCover.error().message.toStdString();
    ASSERT_TRUE(withCover->coverURL);
    EXPECT_EQ(s.job(a.id)->thumbnailURL, QUrl::fromLocalFile(*withCover->coverURL));

    // Unchanged, but the file has a cover: the writer's copy of it becomes the thumbnail.
    const Result kept = save(a.id, read(a), edited);
    ASSERT_TRUE(kept && kept->coverURL);
    EXPECT_EQ(s.job(a.id)->thumbnailURL, QUrl::fromLocalFile(*kept->coverURL));

    const Result removed = save(a.id, read(a), edited, std::nullopt, true);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->coverURL);
    EXPECT_FALSE(s.job(a.id)->thumbnailURL);
}

TEST_F(LibraryTagSaveTest, RefusalsChangeAndClaimNothing) {
    LibraryManager& s = open();
    const Job a = mp3(QStringLiteral("A"));
    Job missing = mp3(QStringLiteral("Missing"));
    missing.fileMissing = true;
    const Job m4a = track(QStringLiteral("Other"), QStringLiteral("m4a"));
    Job noPath = mp3(QStringLiteral("NoPath"));
    noPath.outputPath.reset();
    s.setJobs({a, missing, m4a, noPath});
    int begun = 0;
    s.tagSaveServices().beginTagEditing = [&](const QString&) -> std::expected<void, TagEditFailure> {
        ++begun;
        return {};
    };
    const QByteArray before = readFile(*a.outputPath);
    const std::vector<Job> jobs = s.jobs().toVector();

    for (const QUuid& id : {QUuid::createUuid(), missing.id, m4a.id, noPath.id}) {
        const auto result = start(id, read(a), edited);
        ASSERT_TRUE(result->has_value()) << "refused at once";
        ASSERT_FALSE(**result);
        EXPECT_EQ((*result)->error().message, notInLibrary);
    }
    EXPECT_EQ(begun, 0);

    // The stem service holds the file: its refusal is passed on.
    s.tagSaveServices().beginTagEditing = [&](const QString&) -> std::expected<void, TagEditFailure> {
        return std::unexpected(TagEditFailure{busy});
    };
    int ended = 0;
    s.tagSaveServices().endTagEditing = [&](const QString&) { ++ended; };
    const auto held = start(a.id, read(a), edited);
    ASSERT_TRUE(held->has_value() && !**held);
    EXPECT_EQ((*held)->error().message, busy);
    EXPECT_EQ(ended, 0) << "a claim that was refused is not released";

    EXPECT_EQ(readFile(*a.outputPath), before);
    EXPECT_EQ(s.jobs(), jobs);
    EXPECT_EQ(s.tagRevision(), 0);
}

TEST_F(LibraryTagSaveTest, WriterFailureLeavesTheLibraryAndReleasesTheClaim) {
    LibraryManager& s = open();
    const Job a = mp3(QStringLiteral("A"));
    s.setJobs({a});
    int restores = 0;
    s.tagSaveServices().keepAnalysis = [&](const QUuid&, const QString&) -> std::function<void()> {
        return [&restores] { ++restores; };
    };
    int ended = 0;
    s.tagSaveServices().endTagEditing = [&](const QString&) { ++ended; };
    const MP3Tags::Document stale = read(a);
    writeFile(*a.outputPath, mp3Bytes("Changed elsewhere"));

    const Result failed = save(a.id, stale, edited);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen."));
    EXPECT_EQ(*s.job(a.id), a);
    EXPECT_EQ(s.tagRevision(), 0);
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(save(a.id, read(a), edited)) << "the claim was released";
}

TEST_F(LibraryTagSaveTest, SecondSaveOfTheFileWhileTheFirstWritesFailsAtOnce) {
    LibraryManager& s = open();
    const Job a = mp3(QStringLiteral("A"));
    Job twin = Job::make(*a.outputPath, QStringLiteral("Twin"));
    twin.state = Job::State::done;
    twin.outputPath = a.outputPath;
    s.setJobs({a, twin});
    const MP3Tags::Document document = read(a);

    const auto first = start(a.id, document, edited);
    const auto second = start(twin.id, document, edited);
    ASSERT_TRUE(second->has_value());
    ASSERT_FALSE(**second);
    EXPECT_EQ((*second)->error().message, busy);
    EXPECT_FALSE(first->has_value());
    ASSERT_TRUE(waitFor([&] { return first->has_value(); }));
    EXPECT_TRUE(**first);
    EXPECT_EQ(s.job(twin.id)->tags, edited);
}

TEST_F(LibraryTagSaveTest, TrackRelinkedDuringTheWriteKeepsItsNewFile) {
    LibraryManager& s = open();
    const Job a = mp3(QStringLiteral("A"));
    Job twin = Job::make(*a.outputPath, QStringLiteral("Twin"));
    twin.state = Job::State::done;
    twin.outputPath = a.outputPath;
    const Job elsewhere = mp3(QStringLiteral("Elsewhere"));
    s.setJobs({a, twin});

    const auto result = start(a.id, read(a), edited);
    s.updateJob(twin.id, [&](Job& j) { j.outputPath = elsewhere.outputPath; });
    ASSERT_TRUE(waitFor([&] { return result->has_value(); }));
    ASSERT_TRUE(**result);
    EXPECT_EQ(s.job(a.id)->tags, edited);
    EXPECT_FALSE(s.job(twin.id)->tags) << "the tags of the old file do not describe the new one";
    EXPECT_EQ(s.job(twin.id)->title, QStringLiteral("Twin"));
}

}  // namespace
}  // namespace marovelle::test
