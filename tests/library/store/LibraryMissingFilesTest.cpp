#include <QFile>

#include "library/store/Mp3Tracks.h"

namespace marovelle::test {
namespace {

class LibraryMissingFilesTest : public StoreFixture {
protected:
    std::shared_ptr<std::optional<int>> refresh() {
        auto restored = std::make_shared<std::optional<int>>();
        store->refreshMissingFiles([restored](int n) { *restored = n; });
        return restored;
    }
    int refreshed() {
        const auto restored = refresh();
        EXPECT_TRUE(waitFor([&] { return restored->has_value(); }));
        return restored->value_or(-1);
    }
};

TEST_F(LibraryMissingFilesTest, WithoutFinishedTracksItAnswersAtOnce) {
    LibraryManager& s = open();
    Job queued = Job::make(QStringLiteral("/nowhere/a.mp3"), QStringLiteral("A"));
    s.setJobs({queued});
    const qint64 revision = s.jobsRevision();
    const auto restored = refresh();
    ASSERT_TRUE(restored->has_value());
    EXPECT_EQ(**restored, 0);
    EXPECT_EQ(s.jobsRevision(), revision);
}

TEST_F(LibraryMissingFilesTest, CorrectsTheMarksBothWaysAndCountsReturnedFiles) {
    LibraryManager& s = open();
    Job back = track(QStringLiteral("Back"));
    back.fileMissing = true;
    const Job gone = track(QStringLiteral("Gone"));
    QFile::remove(*gone.outputPath);
    Job noPath = track(QStringLiteral("NoPath"));
    noPath.outputPath.reset();
    Job stillGone = track(QStringLiteral("StillGone"));
    stillGone.fileMissing = true;
    QFile::remove(*stillGone.outputPath);
    const Job present = track(QStringLiteral("Present"));
    Job failed = Job::make(QStringLiteral("/nowhere/f.mp3"), QStringLiteral("F"));
    failed.state = Job::State::failedWith(QStringLiteral("kaputt"));
    s.setJobs({back, gone, noPath, stillGone, present, failed});
    const qint64 revision = s.jobsRevision();

    EXPECT_EQ(refreshed(), 1);
    EXPECT_FALSE(s.job(back.id)->fileMissing);
    EXPECT_TRUE(s.job(gone.id)->fileMissing);
    EXPECT_TRUE(s.job(noPath.id)->fileMissing);
    EXPECT_TRUE(s.job(stillGone.id)->fileMissing);
    EXPECT_FALSE(s.job(present.id)->fileMissing);
    EXPECT_EQ(*s.job(failed.id), failed);
    EXPECT_EQ(s.jobsRevision(), revision + 1) << "one write for all changes";
    EXPECT_EQ(s.counts().missing, 3);

    // Nothing changed since: no write.
    EXPECT_EQ(refreshed(), 0);
    EXPECT_EQ(s.jobsRevision(), revision + 1);
}

TEST_F(LibraryMissingFilesTest, TracksChangedDuringTheCheckAreJudgedByWhatWasChecked) {
    LibraryManager& s = open();
    Job relinked = track(QStringLiteral("Relinked"));
    relinked.fileMissing = true;
    QFile::remove(*relinked.outputPath);
    const Job target = track(QStringLiteral("Target"));
    Job added = track(QStringLiteral("Added"));
    added.fileMissing = true;
    s.setJobs({relinked});

    const auto restored = refresh();
    // While the files are checked: the missing track is relinked to a file that exists, and
    // a track arrives.
    s.updateJob(relinked.id, [&](Job& j) {
        j.outputPath = target.outputPath;
        j.fileMissing = false;
    });
    std::vector<Job> jobs = s.jobs().toVector();
    jobs.push_back(added);
    s.setJobs(jobs);
    ASSERT_TRUE(waitFor([&] { return restored->has_value(); }));

    EXPECT_EQ(**restored, 0);
    EXPECT_FALSE(s.job(relinked.id)->fileMissing) << "its old path was checked, not its new file";
    EXPECT_TRUE(s.job(added.id)->fileMissing) << "not checked in this run";
}

}  // namespace
}  // namespace marovelle::test
