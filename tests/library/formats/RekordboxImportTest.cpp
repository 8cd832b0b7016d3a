#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "library/formats/RekordboxImport.h"
#include "support/TestSupport.h"

using namespace marovelle;
using Track = RekordboxLibrary::Track;

namespace {

QString folder() {
    const QString path = test::tempRoot() + QStringLiteral("/rekordbox-import");
    QDir().mkpath(path);
    return path;
}

QString touch(const QString& name) {
    const QString path = folder() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
}

Track track(const QString& id, std::optional<QString> location, int stars = 0) {
    Track t;
    t.id = id;
    t.location = std::move(location);
    t.stars = stars;
    return t;
}

Job job(const QString& title, Job::State state = Job::State::done) {
    Job j;
    j.title = title;
    j.state = state;
    return j;
}

struct Library {
    QString a = touch(QStringLiteral("a.wav"));
    QString b = touch(QStringLiteral("b.wav"));
    QString c = touch(QStringLiteral("c.wav"));
    QString failed = touch(QStringLiteral("failed.wav"));
    Job jobA = job(QStringLiteral("A"));
    Job jobB = job(QStringLiteral("B"));
    Job jobFailed = job(QStringLiteral("F"), Job::State::failedWith(QStringLiteral("kaputt")));
    std::vector<Track> tracks;

    Library() {
        jobA.outputPath = a;
        jobA.rating = 3;
        jobB.isImport = true;
        jobB.url = folder() + QStringLiteral("/./sub/../b.wav");  // where it was added from
        jobB.outputPath = folder() + QStringLiteral("/library/b.wav");
        jobFailed.outputPath = failed;
        QFile::link(c, folder() + QStringLiteral("/c-link.wav"));

        Track first = track(QStringLiteral("1"), a, 5);
        first.marks = {RekordboxLibrary::Mark{0, 0, 1.0, std::nullopt, QStringLiteral("Hot"), std::nullopt},
                       RekordboxLibrary::Mark{0, -1, 4.0, std::nullopt, QString(), std::nullopt}};
        Track second = track(QStringLiteral("2"), b, 5);
        second.marks = first.marks;
        tracks = {first,
                  second,
                  track(QStringLiteral("3"), c),
                  track(QStringLiteral("4"), folder() + QStringLiteral("/c-link.wav")),  // same file again
                  track(QStringLiteral("5"), failed),
                  track(QStringLiteral("6"), folder() + QStringLiteral("/gone.wav")),
                  track(QStringLiteral("7"), std::nullopt)};
    }
    std::vector<Job> jobs() const { return {jobA, jobB, jobFailed}; }
};

QStringList ids(const std::vector<Track>& tracks) {
    QStringList result;
    for (const auto& t : tracks)
        result << t.id;
    return result;
}

}  // namespace

TEST(RekordboxImportPlan, MatchesByPath) {
    const Library library;
    const auto plan = RekordboxImportPlan::make(library.tracks, library.jobs());
    ASSERT_EQ(plan.matched.size(), 2u);
    EXPECT_EQ(plan.matched[0].jobID, library.jobA.id);
    EXPECT_EQ(plan.matched[1].jobID, library.jobB.id);  // by the location it was added from
    EXPECT_EQ(ids(plan.toImport), QStringList({QStringLiteral("3"), QStringLiteral("5")}));
    EXPECT_EQ(ids(plan.missing), QStringList({QStringLiteral("6"), QStringLiteral("7")}));
    EXPECT_EQ(RekordboxImport::filesToQueue(plan, {}), QStringList({library.c, library.failed}));
    EXPECT_TRUE(RekordboxImport::filesToQueue(plan, {.files = false}).isEmpty());
}

TEST(RekordboxImport, AppliesMarksRatingsAndPlaylists) {
    const Library library;
    // The store queued c.wav; the plan is made again over the library as it is now.
    Job queued = job(QStringLiteral("c"), Job::State::queued);
    queued.isImport = true;
    queued.url = library.c;
    auto jobs = library.jobs();
    jobs.push_back(queued);
    const auto plan = RekordboxImportPlan::make(library.tracks, jobs);
    ASSERT_EQ(plan.matched.size(), 4u);  // both entries of c.wav match the new track

    DJMemory own;
    own.hotCues[6] = 50.0;
    const auto preparation = [&](const QUuid& id) -> std::optional<DJMemory> {
        return id == library.jobB.id ? std::optional(own) : std::nullopt;
    };
    const PlaylistFolder house{QUuid::createUuid(), QStringLiteral("House"), std::nullopt, Date::now()};
    UserPlaylist peak = UserPlaylist::make(QStringLiteral("Peak"), {});
    RekordboxLibrary collection;
    // House / Deep, and a second House at the top level that is the same library folder.
    collection.folders = {{QStringLiteral("House")}, {QStringLiteral("Deep"), 0}, {QStringLiteral("House")}};
    collection.playlists = {
        {QStringLiteral("Late"), 1, {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("99")}},
        {QStringLiteral("Peak"), RekordboxLibrary::topLevel, {QStringLiteral("1")}},
        {QStringLiteral("Peak"), RekordboxLibrary::topLevel, {QStringLiteral("2")}},
        {QStringLiteral("Nothing known"), RekordboxLibrary::topLevel, {QStringLiteral("6")}},
        {QStringLiteral("Twin"), 2, {QStringLiteral("2")}},
    };
    const Date now(1000);
    const auto changes = RekordboxImport::make(plan, collection, {}, jobs, preparation, {house}, {peak}, now);

    ASSERT_EQ(changes.updatedJobs.size(), 2u);
    const Job& a = changes.updatedJobs[0];
    EXPECT_EQ(a.rating, 3);  // rated tracks keep their rating
    ASSERT_TRUE(a.dj);
    EXPECT_EQ(a.dj->hotCues[0], 1.0);
    EXPECT_EQ(a.dj->cuePoint, 4.0);
    const Job& b = changes.updatedJobs[1];
    EXPECT_EQ(b.rating, 6);
    EXPECT_EQ(b.ratedAt, now);
    EXPECT_EQ(b.dj->hotCues, own.hotCues);  // own hot cue: none taken over
    EXPECT_EQ(b.dj->memoryCues.size(), 1u);

    ASSERT_EQ(changes.newFolders.size(), 1u);
    EXPECT_EQ(changes.newFolders[0].name, QStringLiteral("Deep"));
    EXPECT_EQ(changes.newFolders[0].parentID, house.id);
    ASSERT_EQ(changes.newPlaylists.size(), 4u);
    EXPECT_EQ(changes.newPlaylists[0],
              (RekordboxImport::NewPlaylist{QStringLiteral("Late"), {library.jobA.id, queued.id, queued.id},
                                            changes.newFolders[0].id}));
    EXPECT_EQ(changes.newPlaylists[1].name, QStringLiteral("Peak (rekordbox)"));
    EXPECT_EQ(changes.newPlaylists[1].folderID, std::nullopt);
    EXPECT_EQ(changes.newPlaylists[2].name, QStringLiteral("Peak (rekordbox)"));
    EXPECT_EQ(changes.newPlaylists[3].folderID, house.id);
    EXPECT_EQ(changes.result, (RekordboxResult{.updated = 2, .imported = 0, .playlists = 4, .missing = 0, .folders = 1}));

    const auto nothing =
        RekordboxImport::make(plan, collection, {false, false, false, false}, jobs, preparation, {house}, {peak}, now);
    EXPECT_TRUE(nothing.updatedJobs.empty());
    EXPECT_TRUE(nothing.newPlaylists.empty());
    EXPECT_TRUE(nothing.newFolders.empty());
}
