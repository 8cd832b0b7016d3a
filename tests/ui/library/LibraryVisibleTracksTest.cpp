#include <gtest/gtest.h>

#include "LibraryStoreFixture.h"
#include "ui/library/LibraryVisibleTracks.h"

using namespace marovelle;

namespace {

QStringList titles(const JobList& jobs) {
    QStringList out;
    for (const Job& job : jobs)
        out << job.title;
    return out;
}

}  // namespace

TEST(LibraryVisibleTracks, BaseListsByFilter) {
    test::LibraryStoreFixture f;
    Job imported = f.track(QStringLiteral("From Crate"));
    imported.playlistID = QStringLiteral("src-1");
    f.store->setJobs(JobList({f.track(QStringLiteral("Done")), f.track(QStringLiteral("Queued"), Job::State::queued),
                              f.track(QStringLiteral("Converting"), Job::State::converting),
                              f.track(QStringLiteral("Broken"), Job::State::failed), imported}));
    const QUuid listed = f.store->createPlaylist(QStringLiteral("Mine"), {f.store->jobs()[4].id, f.store->jobs()[0].id});
    const QUuid folder = f.store->createFolder(QStringLiteral("Folder"));
    const LibraryVisibleTracks::Sources sources{*f.store};

    const struct {
        LibraryFilter filter;
        QStringList titles;
    } cases[] = {
        {LibraryFilter::all, {"Done", "Queued", "Converting", "Broken", "From Crate"}},
        {LibraryFilter::active, {"Queued", "Converting"}},
        {LibraryFilter::done, {"Done", "From Crate"}},
        {LibraryFilter::failed, {"Broken"}},
        {LibraryFilter::ofPlaylist(QStringLiteral("src-1")), {"From Crate"}},
        {LibraryFilter::ofUserPlaylist(listed), {"From Crate", "Done"}},
        // Gone or pages of their own: nothing.
        {LibraryFilter::ofUserPlaylist(QUuid::createUuid()), {}},
        {LibraryFilter::ofSmartPlaylist(QUuid::createUuid()), {}},
        {LibraryFilter::ofArtist(QStringLiteral("name:nobody")), {}},
        {LibraryFilter::ofFolder(folder), {}},
        {LibraryFilter::sets, {}},
        {LibraryFilter::artists, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(LibraryVisibleTracks::filterTracks(c.filter, sources)), c.titles) << int(c.filter.kind);
}

TEST(LibraryVisibleTracks, SearchNarrowsAndTheSortOrdersWithoutCopyingTracks) {
    test::LibraryStoreFixture f;
    f.store->setJobs(JobList({f.track(QStringLiteral("Night Drive")), f.track(QStringLiteral("Morning")),
                              f.track(QStringLiteral("night shift")), f.track(QString())}));
    const JobList& all = f.store->jobs();
    const JobList found = LibraryVisibleTracks::narrowAndSort(all, QStringLiteral("night"), TrackSort::title, true);
    EXPECT_EQ(titles(found), (QStringList{"Night Drive", "night shift"}));
    EXPECT_EQ(found.element(0), all.element(0));
    // Descending, a track without a title still comes last.
    EXPECT_EQ(titles(LibraryVisibleTracks::narrowAndSort(all, {}, TrackSort::title, false)).last(), QString());
    // Blanks are a query without alternatives: every track stays.
    EXPECT_EQ(LibraryVisibleTracks::narrowAndSort(all, QStringLiteral("  "), TrackSort::manual, true).size(), 4u);
}

TEST(LibraryVisibleTracks, TheMemoHoldsOneKeyAndArtistPagesBypassIt) {
    test::LibraryStoreFixture f;
    f.store->setJobs(JobList({f.track(QStringLiteral("A")), f.track(QStringLiteral("B"))}));
    LibraryVisibleTracks memo;
    const LibraryVisibleTracks::Sources sources{*f.store};
    LibraryVisibleTracks::Key key{LibraryFilter::all, {}, TrackSort::title, true, f.store->jobsRevision(), 0, {}};
    const auto ask = [&](const LibraryVisibleTracks::Key& k) { return memo.visible(k, sources).size(); };

    ask(key);
    ask(key);
    EXPECT_EQ(memo.computations(), 1);
    auto changed = key;
    const struct {
        const char* what;
        std::function<void(LibraryVisibleTracks::Key&)> change;
    } steps[] = {
        {"direction", [](auto& k) { k.ascending = false; }},
        {"blank search", [](auto& k) { k.search = QStringLiteral(" "); }},
        {"tracks", [](auto& k) { ++k.jobs; }},
        {"playlists", [](auto& k) { ++k.playlists; }},
        {"current track", [](auto& k) { k.current = QUuid::createUuid(); }},
    };
    int expected = 1;
    for (const auto& step : steps) {
        step.change(changed);
        ask(changed);
        EXPECT_EQ(memo.computations(), ++expected) << step.what;
    }
    // One key only: back to the first one computes again.
    ask(key);
    EXPECT_EQ(memo.computations(), ++expected);
    auto artist = key;
    artist.library = LibraryFilter::ofArtist(QStringLiteral("name:a"));
    ask(artist);
    ask(artist);
    EXPECT_EQ(memo.computations(), expected);
}
