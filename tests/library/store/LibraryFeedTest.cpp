#include <QSignalSpy>

#include <gtest/gtest.h>

#include "library/store/LibraryFeed.h"
#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

Job finished(const QString& title, const QString& path, const QString& artist = {}) {
    Job j = Job::make(path, title);
    j.state = Job::State::done;
    j.outputPath = path;
    if (!artist.isEmpty())
        j.artist = artist;
    return j;
}

struct FeedSpies {
    explicit FeedSpies(LibraryFeed& feed)
        : playable(&feed, &LibraryFeed::playableChanged),
          artists(&feed, &LibraryFeed::artistsChanged),
          playlists(&feed, &LibraryFeed::playlistsChanged),
          queue(&feed, &LibraryFeed::queueChanged) {}
    QSignalSpy playable, artists, playlists, queue;
};

TEST(LibraryFeedTest, PublishesOnlyChangedValues) {
    LibraryFeed feed;
    FeedSpies spies(feed);
    feed.publishPlayable({});
    feed.publishQueue({});
    feed.setPlaylists({});
    EXPECT_EQ(spies.playable.count() + spies.artists.count() + spies.queue.count() + spies.playlists.count(), 0);

    Job a = finished(QStringLiteral("A"), QStringLiteral("/m/a.mp3"), QStringLiteral("Zed"));
    feed.publishPlayable({a});
    EXPECT_EQ(spies.playable.count(), 1);
    EXPECT_EQ(spies.artists.count(), 1);
    feed.publishPlayable({a});
    EXPECT_EQ(spies.playable.count(), 1);

    a.rating = 5;  // another value of a playable track: a change
    feed.publishPlayable({a});
    EXPECT_EQ(spies.playable.count(), 2);
    EXPECT_EQ(spies.artists.count(), 2);
    EXPECT_EQ(feed.artists().front().jobs.front().rating, 5);

    feed.publishQueue({0, 0, 0, 0, true});  // paused alone
    feed.publishQueue({0, 0, 0, 0, true});
    EXPECT_EQ(spies.queue.count(), 1);
}

// A track that keeps its place and artist is renewed in its group; anything else groups anew.
TEST(LibraryFeedTest, ArtistGroupsFollowChangedTracks) {
    LibraryFeed feed;
    Job a = finished(QStringLiteral("A"), QStringLiteral("/m/a.mp3"), QStringLiteral("Zed"));
    Job b = finished(QStringLiteral("B"), QStringLiteral("/m/b.mp3"), QStringLiteral("Abba"));
    Job c = finished(QStringLiteral("C"), QStringLiteral("/m/c.mp3"), QStringLiteral("Zed"));
    feed.publishPlayable({a, b, c});
    const auto names = [&] {
        QStringList out;
        for (const LibraryArtist& artist : feed.artists())
            out << QStringLiteral("%1:%2").arg(artist.name).arg(artist.jobs.size());
        return out;
    };
    ASSERT_EQ(names(), (QStringList{"Abba:1", "Zed:2"}));

    c.rating = 4;
    feed.publishPlayable({a, b, c});
    EXPECT_EQ(feed.artists()[1].jobs[1].rating, 4);
    EXPECT_EQ(feed.artists(), LibraryArtist::group(JobList{a, b, c}, false));

    a.artist = QStringLiteral("ABBA");  // the same artist key, another name: grouped anew
    feed.publishPlayable({a, b, c});
    EXPECT_EQ(feed.artists(), LibraryArtist::group(JobList{a, b, c}, false));
    EXPECT_EQ(names(), (QStringList{"ABBA:2", "Zed:1"}));

    feed.publishPlayable({b, c});
    EXPECT_EQ(names(), (QStringList{"Abba:1", "Zed:1"}));

    // Changes nobody read in between: the groups are those of the last one, then renewed in place.
    c.artist = QStringLiteral("Abba");
    feed.publishPlayable({a, b, c});
    feed.publishPlayable({b, c});
    EXPECT_EQ(names(), (QStringList{"Abba:2"}));
    b.rating = 2;
    feed.publishPlayable({b, c});
    EXPECT_EQ(feed.artists(), LibraryArtist::group(JobList{b, c}, false));
}

TEST(LibraryFeedTest, TracksOfAPlaylistFollowItsOrder) {
    LibraryFeed feed;
    const Job a = finished(QStringLiteral("A"), QStringLiteral("/m/a.mp3"));
    const Job b = finished(QStringLiteral("B"), QStringLiteral("/m/b.flac"));
    feed.publishPlayable({a, b});
    UserPlaylist p;
    p.id = QUuid::createUuid();
    p.trackIDs = {b.id, QUuid::createUuid(), a.id, b.id};
    const auto tracks = feed.tracks(p);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].id, b.id);
    EXPECT_EQ(tracks[1].id, a.id);
    EXPECT_EQ(tracks[2].id, b.id);
    EXPECT_TRUE(feed.tracks(UserPlaylist{}).empty());

    feed.setPlaylists({p});
    EXPECT_EQ(feed.playlist(p.id), p);
    EXPECT_FALSE(feed.playlist(QUuid::createUuid()));
}

class LibraryFeedStoreTest : public test::StoreFixture {};

TEST_F(LibraryFeedStoreTest, StoreHandsOnlyPlayableTracksAndProgressStaysSilent) {
    LibraryManager& s = open();
    LibraryFeed feed;
    feed.attach(s);
    Job mp3 = track(QStringLiteral("Loud"), QStringLiteral("MP3"));
    Job opus = track(QStringLiteral("Opus"), QStringLiteral("opus"));
    Job missing = track(QStringLiteral("Gone"));
    missing.fileMissing = true;
    Job running = Job::make(QStringLiteral("https://example.org/x"), QStringLiteral("Running"));
    running.state = Job::State::downloading;
    s.setJobs({mp3, opus, missing, running});
    ASSERT_EQ(feed.playable().size(), 1u);
    EXPECT_EQ(feed.playable().front().id, mp3.id);

    QSignalSpy playable(&feed, &LibraryFeed::playableChanged);
    s.updateJob(running.id, [](Job& j) { j.progress = 0.5; });
    EXPECT_EQ(playable.count(), 0);

    s.createPlaylist(QStringLiteral("Set"), {mp3.id});
    ASSERT_EQ(feed.playlists().size(), 1u);
    EXPECT_EQ(feed.playlists().front().name, QStringLiteral("Set"));
}

TEST_F(LibraryFeedStoreTest, OverviewIsRebuiltOnlyForANewTrackList) {
    LibraryManager& s = open();
    Job t = track(QStringLiteral("T"));
    t.analysis = AudioAnalysis{};
    t.analysis->bpm = 128;
    s.setJobs({t});
    EXPECT_EQ(s.overview().analyzed, 1);
    s.overview();
    EXPECT_EQ(s.overviewCache().builds, 1);
    s.setJobs(s.jobs());  // equal content, assigned anew
    s.overview();
    EXPECT_EQ(s.overviewCache().builds, 2);
}

}  // namespace
}  // namespace marovelle
