#include "library/model/CommunityTrack.h"
#include "library/store/StoreFixture.h"

namespace marovelle::test {
namespace {

class LibraryPlaylistsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        LibraryManager::Hooks hooks;
        hooks.recordPlaylistCreated = [this](int points) { this->points += points; };
        hooks.recordTracksSorted = [this](int points, int tracks) {
            this->points += points;
            sorted += tracks;
        };
        open(hooks);
        for (const char* t : {"a", "b", "c", "d"})
            lib.push_back(track(QString::fromLatin1(t)));
        store->setJobs(lib);
    }
    QUuid id(size_t i) const { return lib[i].id; }
    std::vector<QUuid> ids(std::initializer_list<size_t> indexes) const {
        std::vector<QUuid> out;
        for (size_t i : indexes)
            out.push_back(id(i));
        return out;
    }
    std::vector<QUuid> tracksOf(const QUuid& playlist) const { return store->playlist(playlist)->trackIDs; }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (const UserPlaylist& p : store->playlists())
            out.push_back(p.name);
        return out;
    }

    std::vector<Job> lib;
    int points = 0;
    int sorted = 0;
};

TEST_F(LibraryPlaylistsTest, CreateNamesTracksAndProgress) {
    store->createPlaylist(QStringLiteral("  "), {});
    store->createPlaylist(QStringLiteral("\n"), {});
    store->createPlaylist(QStringLiteral("Rock"), {});
    store->createPlaylist(QStringLiteral(" Rock "), {}, QUuid::createUuid());
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Neue Playlist"), QStringLiteral("Neue Playlist 2"),
                                             QStringLiteral("Rock"), QStringLiteral("Rock")}));
    EXPECT_FALSE(store->playlists().back().folderID);
    EXPECT_EQ(points, 4 * 25);

    points = 0;
    const QUuid p = store->createPlaylist(QStringLiteral("Set"), ids({0, 1, 0}));
    EXPECT_EQ(tracksOf(p), ids({0, 1}));
    EXPECT_EQ(points, 25 + 6);
    EXPECT_EQ(sorted, 2);
    EXPECT_FALSE(store->playlist(p)->modified);
}

TEST_F(LibraryPlaylistsTest, DuplicateUpdateAndStamp) {
    const QUuid folder = store->createFolder(QStringLiteral("F"));
    const QUuid set = store->createPlaylist(QStringLiteral("Set"), ids({0}), folder);
    store->createPlaylist(QStringLiteral("Other"), {});
    const QUuid copy = *store->duplicatePlaylist(set);
    store->duplicatePlaylist(set);
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Set"), QStringLiteral("Set Kopie 2"),
                                             QStringLiteral("Set Kopie"), QStringLiteral("Other")}));
    EXPECT_EQ(store->playlist(copy)->folderID, folder);
    EXPECT_EQ(tracksOf(copy), ids({0}));
    EXPECT_FALSE(store->duplicatePlaylist(QUuid::createUuid()));

    const qint64 revision = store->playlistsRevision();
    store->updatePlaylist(set, QStringLiteral("  "), PlaylistDesign{QStringLiteral("symbol"), {}, {}, {}});
    EXPECT_EQ(store->playlistsRevision(), revision);
    store->updatePlaylist(set, QString(130, u'x'), PlaylistDesign{QStringLiteral("symbol"), {}, {}, {}});
    EXPECT_EQ(store->playlist(set)->name, QString(120, u'x'));
    EXPECT_TRUE(store->playlist(set)->modified) << "a renamed playlist is stamped";

    EXPECT_TRUE(store->movePlaylist(copy, std::nullopt));
    EXPECT_FALSE(store->playlist(copy)->modified) << "moving between folders stamps nothing";
}

TEST_F(LibraryPlaylistsTest, RemoveAndRestoreAtTheirIndexes) {
    std::vector<QUuid> p;
    for (int i = 0; i < 5; ++i)
        p.push_back(store->createPlaylist(QStringLiteral("P%1").arg(i), ids({0, 1})));
    const qint64 revision = store->playlistsRevision();
    EXPECT_TRUE(store->removePlaylists({QUuid::createUuid()}).empty());
    EXPECT_EQ(store->playlistsRevision(), revision);

    auto entries = store->removePlaylists({p[3], p[1]});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].index, 1);
    EXPECT_EQ(entries[1].index, 3);
    store->restorePlaylists(entries);
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"),
                                             QStringLiteral("P3"), QStringLiteral("P4")}));

    // Meanwhile a later playlist went and a track left the library.
    entries = store->removePlaylists({p[3]});
    store->removePlaylists({p[4], p[2]});
    std::vector<Job> jobs = store->jobs().toVector();
    jobs.erase(jobs.begin() + 1);
    store->setJobs(jobs);
    store->restorePlaylists(entries);
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P3")}));
    EXPECT_EQ(tracksOf(p[3]), ids({0}));
}

TEST_F(LibraryPlaylistsTest, PlaylistFromImportGroup) {
    std::vector<Job> jobs = store->jobs().toVector();
    for (size_t i : {0u, 2u}) {
        jobs[i].playlistID = QStringLiteral("src");
        jobs[i].playlistTitle = QStringLiteral("Mix");
    }
    Job importing = Job::make(QStringLiteral("/y"), QStringLiteral("Y"));
    importing.playlistID = QStringLiteral("busy");
    jobs.push_back(importing);
    store->setJobs(jobs);
    store->createPlaylist(QStringLiteral("Mix"), {});
    const auto p = store->playlistFromImportGroup(QStringLiteral("src"));
    ASSERT_TRUE(p);
    EXPECT_EQ(store->playlist(*p)->name, QStringLiteral("Mix 2"));
    EXPECT_EQ(tracksOf(*p), ids({0, 2}));
    EXPECT_FALSE(store->playlistFromImportGroup(QStringLiteral("busy")));
}

TEST_F(LibraryPlaylistsTest, TracksLookupSkipsUnknownAndKeepsRepeats) {
    UserPlaylist p = UserPlaylist::make(QStringLiteral("P"), {id(0), QUuid::createUuid(), id(0)});
    const std::vector<Job> tracks = store->tracks(p);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[1].id, id(0));
}

// --- track lists: [a, b, c] unless a case says otherwise

enum class Op { add, move, applyOrder, restoreOrder, remove };
struct ListCase {
    const char* name;
    Op op;
    std::vector<int> start;   // indexes of library tracks; -1 is an id not in the library
    std::vector<int> given;
    std::optional<int> before;
    std::vector<int> expected;
    bool written;
};

class TrackListTest : public LibraryPlaylistsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(TrackListTest, ChangesTheOrder) {
    const ListCase& c = GetParam();
    const QUuid stranger = QUuid::createUuid();
    const auto map = [&](const std::vector<int>& indexes) {
        std::vector<QUuid> out;
        for (int i : indexes)
            out.push_back(i < 0 ? stranger : id(size_t(i)));
        return out;
    };
    const QUuid p = store->createPlaylist(QStringLiteral("P"), map(c.start));
    const qint64 revision = store->playlistsRevision();
    const std::optional<QUuid> before = c.before ? std::optional<QUuid>(map({*c.before}).front()) : std::nullopt;
    switch (c.op) {
    case Op::add:
        store->addTracks(map(c.given), p, before);
        break;
    case Op::move:
        store->moveTracks(map(c.given), p, before);
        break;
    case Op::applyOrder:
        store->applyTrackOrder(map(c.given), p);
        break;
    case Op::restoreOrder:
        store->restoreTrackOrder(map(c.given), p);
        break;
    case Op::remove:
        store->removeTracks(map(c.given), p);
        break;
    }
    EXPECT_EQ(tracksOf(p), map(c.expected));
    EXPECT_EQ(store->playlistsRevision() != revision, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackListTest,
    ::testing::Values(ListCase{"addSkipsMembersAndStrangers", Op::add, {0, 1}, {1, -1, 2}, {}, {0, 1, 2}, true},
                      ListCase{"addBefore", Op::add, {0, 1}, {2, 3}, 1, {0, 2, 3, 1}, true},
                      ListCase{"addBeforeNonMemberAppends", Op::add, {0, 1}, {2}, 3, {0, 1, 2}, true},
                      ListCase{"addNothing", Op::add, {0}, {0}, {}, {0}, false},
                      ListCase{"moveInFront", Op::move, {0, 1, 2}, {2}, 0, {2, 0, 1}, true},
                      ListCase{"moveOntoItself", Op::move, {0, 1, 2}, {0}, 0, {0, 1, 2}, false},
                      ListCase{"moveToEnd", Op::move, {0, 1, 2}, {0}, {}, {1, 2, 0}, true},
                      ListCase{"applyOrder", Op::applyOrder, {0, 1, 2}, {2, 3, 0}, {}, {2, 0, 1}, true},
                      ListCase{"restoreOrder", Op::restoreOrder, {0, 2, 3}, {0, 1, 2}, {}, {0, 1, 2, 3}, true},
                      ListCase{"restoreOrderSame", Op::restoreOrder, {0, 2, 3}, {0, -1, 2}, {}, {0, 2, 3}, false},
                      ListCase{"removeEveryOccurrence", Op::remove, {0, 1, 0}, {0}, {}, {1}, true},
                      ListCase{"removeNonMembers", Op::remove, {0, 1}, {2}, {}, {0, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryPlaylistsTest, AddingToAMissingPlaylistRecordsNothing) {
    points = 0;
    EXPECT_EQ(store->addTracks(ids({0}), QUuid::createUuid()), 0);
    EXPECT_EQ(points, 0);
    const QUuid p = store->createPlaylist(QStringLiteral("P"), {});
    points = 0;
    EXPECT_EQ(store->addTracks(ids({0, 1}), p), 2);
    EXPECT_EQ(points, 6);
}

// --- folders

TEST_F(LibraryPlaylistsTest, FolderNamesAreUniqueAmongSiblingsOnly) {
    const QUuid a = store->createFolder(QStringLiteral(""));
    const QUuid b = store->createFolder(QStringLiteral(" "));
    const QUuid inner = store->createFolder(QString(), a);
    const QUuid orphan = store->createFolder(QStringLiteral("X"), QUuid::createUuid());
    EXPECT_EQ(store->folder(a)->name, QStringLiteral("Neuer Ordner"));
    EXPECT_EQ(store->folder(b)->name, QStringLiteral("Neuer Ordner 2"));
    EXPECT_EQ(store->folder(inner)->name, QStringLiteral("Neuer Ordner"));
    EXPECT_FALSE(store->folder(orphan)->parentID);

    const qint64 revision = store->playlistsRevision();
    store->renameFolder(a, QStringLiteral("Neuer Ordner"));
    store->renameFolder(a, QStringLiteral("  "));
    EXPECT_EQ(store->playlistsRevision(), revision);
    store->renameFolder(a, QStringLiteral(" Neuer Ordner 2 "));
    EXPECT_EQ(store->folder(a)->name, QStringLiteral("Neuer Ordner 2")) << "a typed name is not made unique";
}

TEST_F(LibraryPlaylistsTest, MovesRefuseCyclesAndMissingTargets) {
    const QUuid a = store->createFolder(QStringLiteral("A"));
    const QUuid b = store->createFolder(QStringLiteral("B"), a);
    const QUuid c = store->createFolder(QStringLiteral("C"), b);
    const QUuid p = store->createPlaylist(QStringLiteral("P"), {});
    const QUuid q = store->createPlaylist(QStringLiteral("Q"), {}, a);
    EXPECT_FALSE(store->moveFolder(a, a));
    EXPECT_FALSE(store->moveFolder(a, c));
    EXPECT_FALSE(store->moveFolder(a, std::nullopt)) << "already at the top level";
    EXPECT_FALSE(store->moveFolder(a, QUuid::createUuid()));
    EXPECT_FALSE(store->movePlaylist(p, QUuid::createUuid()));
    EXPECT_TRUE(store->moveFolder(c, a));

    const int moved = store->moveItems({{p, false}, {q, false}, {b, true}}, c);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(store->moveItems({{p, false}, {q, true}}, c), 0);
}

TEST_F(LibraryPlaylistsTest, DeleteAndRestoreAFolder) {
    const QUuid a = store->createFolder(QStringLiteral("A"));
    const QUuid b = store->createFolder(QStringLiteral("B"), a);
    const QUuid c = store->createFolder(QStringLiteral("C"), b);
    const QUuid p = store->createPlaylist(QStringLiteral("P"), {}, b);
    const QUuid q = store->createPlaylist(QStringLiteral("Q"), {}, b);

    const auto removal = store->deleteFolder(b);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->index, 1);
    EXPECT_EQ(store->folder(c)->parentID, a);
    EXPECT_EQ(store->playlist(p)->folderID, a);
    EXPECT_FALSE(store->deleteFolder(b));

    store->movePlaylist(q, std::nullopt);  // the user moved Q away meanwhile
    store->restoreFolder(*removal);
    EXPECT_EQ(store->folders()[1].id, b);
    EXPECT_EQ(store->folder(b)->parentID, a);
    EXPECT_EQ(store->folder(c)->parentID, b);
    EXPECT_EQ(store->playlist(p)->folderID, b);
    EXPECT_FALSE(store->playlist(q)->folderID);

    const qint64 revision = store->playlistsRevision();
    store->restoreFolder(*removal);
    EXPECT_EQ(store->playlistsRevision(), revision);
}

TEST_F(LibraryPlaylistsTest, RestoringAFolderWhoseParentWentComesBackAtTheTop) {
    const QUuid a = store->createFolder(QStringLiteral("A"));
    const QUuid b = store->createFolder(QStringLiteral("B"), a);
    const QUuid c = store->createFolder(QStringLiteral("C"), b);
    const auto removedB = store->deleteFolder(b);
    store->deleteFolder(a);
    EXPECT_FALSE(store->folder(c)->parentID);
    store->restoreFolder(*removedB);
    EXPECT_FALSE(store->folder(b)->parentID);
    EXPECT_EQ(store->folder(c)->parentID, b);
}

// --- smart playlists

TEST_F(LibraryPlaylistsTest, SmartPlaylistEditing) {
    SmartPlaylist s{QUuid::createUuid(), QStringLiteral("Warm-up"), QStringLiteral("bpm<120"), {}, {}, Date(5)};
    store->setSmartPlaylists({s});
    const qint64 revision = store->smartRevision();
    store->updateSmartPlaylist(s.id, QStringLiteral("Warm-up"), QStringLiteral("bpm<120"), TrackSort::manual, true);
    EXPECT_EQ(store->smartRevision(), revision) << "unchanged values are not written";

    store->updateSmartPlaylist(s.id, QStringLiteral(" "), QStringLiteral(" bpm<110 "), TrackSort::bpm, false);
    SmartPlaylist updated = *store->smartPlaylist(s.id);
    EXPECT_EQ(updated.name, QStringLiteral("Warm-up"));
    EXPECT_EQ(updated.query, QStringLiteral("bpm<110"));
    EXPECT_EQ(updated.sort, QStringLiteral("bpm"));
    EXPECT_EQ(updated.ascending, false);
    EXPECT_EQ(updated.created, s.created);
    store->updateSmartPlaylist(s.id, QString(), QString(), TrackSort::match, true);
    EXPECT_FALSE(store->smartPlaylist(s.id)->sort);
    EXPECT_FALSE(store->smartPlaylist(s.id)->ascending);

    const QUuid copy = *store->duplicateSmartPlaylist(s.id);
    store->duplicateSmartPlaylist(s.id);
    ASSERT_EQ(store->smartPlaylists().size(), 3u);
    EXPECT_EQ(store->smartPlaylists()[1].name, QStringLiteral("Warm-up Kopie 2"));
    EXPECT_EQ(store->smartPlaylist(copy)->name, QStringLiteral("Warm-up Kopie"));

    const auto removed = store->removeSmartPlaylist(store->smartPlaylists()[2].id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->second, 2);
    store->restoreSmartPlaylist(removed->first, 9);
    EXPECT_EQ(store->smartPlaylists()[2].id, removed->first.id);
    EXPECT_EQ(store->smartPlaylistCount(QUuid::createUuid()), 0);
}

// --- shared playlists

class SharedPlaylistTest : public LibraryPlaylistsTest {
protected:
    // A reference matched by audio identity.
    SocialTrack reference(size_t libraryIndex, char digit) {
        std::vector<Job> jobs = store->jobs().toVector();
        jobs[libraryIndex].audioIdentity = identity(digit);
        store->setJobs(jobs);
        return SocialTrack{QStringLiteral("ref-%1").arg(digit), QStringLiteral("T"), QStringLiteral("A"),
                           {}, {}, identity(digit), {}};
    }
    SocialTrack unmatched(char digit) {
        return SocialTrack{QStringLiteral("ref-%1").arg(digit), QStringLiteral("T"), QStringLiteral("A"),
                           {}, {}, identity(digit), {}};
    }
};

TEST_F(SharedPlaylistTest, TracksFollowTheSharedOrderAsTheyArrive) {
    const SocialTrack r1 = unmatched('1'), r2 = reference(1, '2'), r3 = unmatched('3');
    PlaylistOrigin origin{QUuid::createUuid(), QStringLiteral("dj"), QStringLiteral("gestern"), QStringLiteral("acc")};
    const QUuid p = store->adoptSharedPlaylist(QStringLiteral("Geteilt"), {r1, r2, r3}, origin);
    EXPECT_EQ(tracksOf(p), ids({1}));
    EXPECT_TRUE(store->playlist(p)->modified);
    EXPECT_EQ(store->adoptSharedPlaylist(QStringLiteral("Geteilt"), {r1}, origin), p);
    origin.account = QStringLiteral("other");
    EXPECT_NE(store->adoptSharedPlaylist(QStringLiteral("Geteilt"), {r1}, origin), p);
    EXPECT_EQ(store->resolveReferenceTracks(*store->playlist(p)), (std::vector<SocialTrack>{r1, r3}));

    reference(2, '3');
    store->syncReferencePlaylists();
    EXPECT_EQ(tracksOf(p), ids({1, 2}));
    reference(0, '1');
    store->syncReferencePlaylists();
    EXPECT_EQ(tracksOf(p), ids({0, 1, 2}));
}

TEST_F(SharedPlaylistTest, ANewTrackGoesInFrontOfTheNextListedReference) {
    const SocialTrack r1 = unmatched('1'), r2 = reference(1, '2');
    const QUuid p = store->adoptSharedPlaylist(QStringLiteral("G"), {r1, r2}, std::nullopt);
    store->addTracks(ids({3}), p);
    store->moveTracks(ids({1}), p);  // [x, t2]
    reference(0, '1');
    store->syncReferencePlaylists();
    EXPECT_EQ(tracksOf(p), ids({3, 0, 1}));
}

TEST_F(SharedPlaylistTest, RemovingATrackDropsItsReference) {
    Job named = lib[0];
    named.artist = QStringLiteral("Artist");
    named.title = QStringLiteral("Song");
    named.duration = 200;
    std::vector<Job> jobs = store->jobs().toVector();
    jobs[0] = named;
    store->setJobs(jobs);
    const auto community = CommunityTrack::fromJob(named);
    ASSERT_TRUE(community);
    const SocialTrack r{community->id, QStringLiteral("Song"), QStringLiteral("Artist"), {}, {}, {}, {}};
    const QUuid p = store->adoptSharedPlaylist(QStringLiteral("G"), {r}, std::nullopt);
    EXPECT_EQ(tracksOf(p), ids({0}));
    store->removeTracks(ids({0}), p);
    EXPECT_TRUE(store->playlist(p)->referenceTracks->empty());
    store->syncReferencePlaylists();
    EXPECT_TRUE(tracksOf(p).empty());
}

TEST_F(SharedPlaylistTest, AdoptingAFoundFile) {
    const SocialTrack r = unmatched('7');
    const QUuid p = store->adoptSharedPlaylist(QStringLiteral("G"), {r}, std::nullopt);
    const QString found = audioFile(QStringLiteral("found.mp3"));
    const QString ogg = audioFile(QStringLiteral("found.ogg"));

    store->setLiveMode(true);
    EXPECT_FALSE(store->adoptReferenceFile(found, identity('7'), r, p));
    store->setLiveMode(false);
    EXPECT_FALSE(store->adoptReferenceFile(found, identity('8'), r, p)) << "another identity";
    EXPECT_FALSE(store->adoptReferenceFile(ogg, identity('7'), r, p));
    EXPECT_FALSE(store->adoptReferenceFile(QDir(folder).filePath(QStringLiteral("gone.mp3")), identity('7'), r, p));
    EXPECT_EQ(store->jobs().size(), lib.size());

    EXPECT_TRUE(store->adoptReferenceFile(found, identity('7'), r, p));
    ASSERT_EQ(store->jobs().size(), lib.size() + 1);
    const Job added = store->jobs().back();
    EXPECT_EQ(added.outputPath, found);
    EXPECT_EQ(added.state, Job::State::done);
    EXPECT_EQ(tracksOf(p), std::vector<QUuid>{added.id});

    EXPECT_TRUE(store->adoptReferenceFile(found, identity('7'), r, p));
    EXPECT_EQ(store->jobs().size(), lib.size() + 1) << "audio already in the library";
}

}  // namespace
}  // namespace marovelle::test
