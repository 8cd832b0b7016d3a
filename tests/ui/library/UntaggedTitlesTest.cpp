#include <gtest/gtest.h>

#include "ui/library/UntaggedTitles.h"

using namespace marovelle;

namespace {

Job mp3(const QString& file, const QString& title, const QString& artist) {
    Job job;
    job.outputPath = QStringLiteral("/music/") + file;
    job.tags = TrackTagValues();
    job.tags->title = title;
    job.tags->artist = artist;
    return job;
}

}  // namespace

TEST(UntaggedTitles, WhichFinishedMp3sCount) {
    Job channelOnly;
    channelOnly.outputPath = QStringLiteral("/music/a.mp3");
    channelOnly.title = QStringLiteral("Sunrise");
    channelOnly.channel = QStringLiteral("Label Channel");
    Job nobody = channelOnly;
    nobody.channel.reset();
    Job importedOnly;
    importedOnly.outputPath = QStringLiteral("/music/b.mp3");
    importedOnly.artist = QStringLiteral("Record Artist");
    importedOnly.importedTags = TrackTagValues();
    importedOnly.importedTags->title = QStringLiteral("Fine");  // the imported tags' empty artist wins
    Job queued = mp3(QStringLiteral("q.mp3"), QString(), QString());
    queued.state = Job::State::queued;
    Job missing = mp3(QStringLiteral("m.mp3"), QString(), QString());
    missing.fileMissing = true;
    Job noFile = mp3(QStringLiteral("n.mp3"), QString(), QString());
    noFile.outputPath.reset();

    const struct {
        const char* what;
        Job job;
        bool counts;
    } cases[] = {
        {"leading number, two parts", mp3(QStringLiteral("other words.mp3"), QStringLiteral("01 - Intro"), QStringLiteral("DJ")), true},
        {"plain title", mp3(QStringLiteral("other words.mp3"), QStringLiteral("Intro"), QStringLiteral("DJ")), false},
        {"capital extension", mp3(QStringLiteral("x.MP3"), QStringLiteral("01 - Intro"), QStringLiteral("DJ")), true},
        {"other formats never", mp3(QStringLiteral("x.m4a"), QString(), QString()), false},
        {"flac never", mp3(QStringLiteral("x.flac"), QString(), QString()), false},
        {"promotion", mp3(QStringLiteral("x.mp3"), QStringLiteral("Track (Official Video)"), QStringLiteral("DJ")), true},
        {"version", mp3(QStringLiteral("x.mp3"), QStringLiteral("Track (Extended Mix)"), QStringLiteral("DJ")), false},
        {"version wins", mp3(QStringLiteral("x.mp3"), QStringLiteral("Track (Official Remix)"), QStringLiteral("DJ")), false},
        {"title is the file name", mp3(QStringLiteral("cafe del mar.mp3"), QStringLiteral("Café Del-Mar"), QStringLiteral("DJ")), true},
        {"blank artist", mp3(QStringLiteral("x.mp3"), QStringLiteral("Intro"), QStringLiteral("  ")), true},
        {"channel stands for the artist", channelOnly, false},
        {"neither artist nor channel", nobody, true},
        {"imported tags with an empty artist", importedOnly, true},
        {"queued", queued, false},
        {"file missing", missing, false},
        {"no file", noFile, false},
    };
    std::vector<Job> jobs;
    int expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(UntaggedTitles::isUntagged(c.job), c.counts) << c.what;
        jobs.push_back(c.job);
        expected += c.counts ? 1 : 0;
    }
    EXPECT_EQ(UntaggedTitles::count(JobList(jobs)), expected);
}
