#include <gtest/gtest.h>

#include "LibraryStoreFixture.h"
#include "ui/library/LibraryTitles.h"

using namespace marovelle;

TEST(LibraryTitles, TitlePerFilter) {
    test::LibraryStoreFixture f;
    Job untitledSource = f.track(QStringLiteral("First"));
    untitledSource.playlistID = QStringLiteral("src");
    Job titledSource = f.track(QStringLiteral("Second"));
    titledSource.playlistID = QStringLiteral("src");
    titledSource.playlistTitle = QStringLiteral("Later Title");
    Job named = f.track(QStringLiteral("Third"));
    named.playlistID = QStringLiteral("named");
    named.playlistTitle = QStringLiteral("Beach");
    f.store->setJobs(JobList({untitledSource, titledSource, named}));
    const QUuid playlist = f.store->createPlaylist(QStringLiteral("Mine"), {});
    const QUuid folder = f.store->createFolder(QStringLiteral("Gigs"));

    const struct {
        LibraryFilter filter;
        const char* title;
    } cases[] = {
        {LibraryFilter::ofArtist(QStringLiteral("name:gone")), "Künstler:innen"},
        {LibraryFilter::ofPlaylist(QStringLiteral("src")), "Playlist"},  // the first track has no title
        {LibraryFilter::ofPlaylist(QStringLiteral("named")), "Beach"},
        {LibraryFilter::ofUserPlaylist(playlist), "Mine"},
        {LibraryFilter::ofUserPlaylist(QUuid::createUuid()), "Playlist"},
        {LibraryFilter::ofSmartPlaylist(QUuid::createUuid()), "Smart Playlist"},
        {LibraryFilter::ofFolder(folder), "Gigs"},
        {LibraryFilter::ofFolder(QUuid::createUuid()), "Playlists"},
        {LibraryFilter::ofCrate(SmartCrate::missing), "Fehlende Dateien"},
        {LibraryFilter::ofCrate(SmartCrate::house), "House · 118–128 BPM"},
        {LibraryFilter::sets, "Sets"},
        {LibraryFilter::communityHot, "Hot · Community"},
        {LibraryFilter::communityNetwork, "Deine Community"},
        {LibraryFilter::communityCircle, "Dein Kreis · Top 100"},
        {LibraryFilter::dashboard, "Übersicht"},
        {LibraryFilter::playlists, "Playlists"},
        {LibraryFilter::all, "Alle Titel"},
        {LibraryFilter::artists, "Künstler:innen"},
        {LibraryFilter::active, "In Arbeit"},
        {LibraryFilter::done, "Fertig"},
        {LibraryFilter::failed, "Fehlgeschlagen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryTitles::title(c.filter, *f.store, nullptr), QString::fromUtf8(c.title)) << c.title;
}

TEST(LibraryTitles, SubtitleCountsAndPages) {
    test::LibraryStoreFixture f;
    std::vector<Job> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(f.track(QString::number(i), i < 2 ? Job::State::downloading
                                                        : i < 7 ? Job::State::done
                                                        : i < 9 ? Job::State::queued
                                                                : Job::State::failed));
    const JobList visible(twelve);
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::all, *f.store, visible, {}), u"12 Titel · 2 aktiv · 5 fertig");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::done, *f.store, visible, {}), u"12 Titel · 2 aktiv");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::all, *f.store, JobList({f.track(QStringLiteral("q"), Job::State::queued)}), {}),
              u"1 Titel");
    // Nothing visible: ready while the library is empty, empty once it holds tracks.
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::all, *f.store, {}, {}), u"Bereit");
    f.store->setJobs(visible);
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::sets, *f.store, {}, {}), u"Leer");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::ofUserPlaylist(QUuid::createUuid()), *f.store, {}, {}), u"Leer");

    // Folders count their own playlists and subfolders.
    const QUuid folder = f.store->createFolder(QStringLiteral("Gigs"));
    const QUuid empty = f.store->createFolder(QStringLiteral("Empty"));
    f.store->createFolder(QStringLiteral("A"), folder);
    f.store->createFolder(QStringLiteral("B"), folder);
    f.store->createPlaylist(QStringLiteral("In Gigs"), {}, folder);
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::ofFolder(folder), *f.store, {}, {}), u"1 Playlist · 2 Unterordner");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::ofFolder(empty), *f.store, {}, {}), u"0 Playlists");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::playlists, *f.store, {}, {}), u"1 Playlist");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::ofCrate(SmartCrate::lastPlayed), *f.store, {}, {}),
              u"Deine zuletzt mindestens 30 Sekunden gehörten Titel.");
    EXPECT_EQ(LibraryTitles::subtitle(LibraryFilter::dashboard, *f.store, {}, LibraryTitles::Level{3, QStringLiteral("Selector")}),
              u"Level 3 · Selector");
}
