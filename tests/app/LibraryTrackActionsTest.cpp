#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/LibraryTrackActions.h"
#include "ui/library/SmartCrate.h"
#include "app/UIState.h"
#include "audio/engine/Feedback.h"
#include "library/maintenance/LibraryArtist.h"
#include "library/store/StoreFixture.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle::test {
namespace {

using RowPlayback = LibraryTrackActions::RowPlayback;

struct Question {
    QString message, explanation, button;
};

class LibraryTrackActionsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        open();
        for (const char* t : {"Alpha", "Bravo", "Charlie", "Delta"})
            lib.push_back(track(QString::fromLatin1(t)));
        store->setJobs(lib);
        ui = std::make_unique<UIState>(toastClock);
        ui->setLibrary(LibraryFilter::all);
        ui->setSearchText({});
        ui->setSort(TrackSort::manual);
        actions.manager = store.get();
        actions.player = &player;
        actions.ui = ui.get();
        actions.workspace = {[this](const QUrl& url) { opened.push_back(url); },
                             [this](const std::vector<QUrl>& urls) { revealed.push_back(urls); }};
        actions.confirmer = [this](const QString& m, const QString& e, const QString& b) {
            asked.push_back({m, e, b});
            return answer;
        };
        // Each pulse a second after the last, so no rate limit hides one.
        Feedback::reset();
        Feedback::setClock([this] { return clock += 1; });
        Feedback::setPerformer([this](Feedback::Kind k) { pulses += k == Feedback::Kind::press; });
    }
    void TearDown() override {
        Feedback::setClock({});
        Feedback::setPerformer({});
        StoreFixture::TearDown();
    }

    const Job& at(size_t i) const { return lib[i]; }
    std::vector<QUuid> ids(std::initializer_list<size_t> indexes) const {
        std::vector<QUuid> out;
        for (size_t i : indexes)
            out.push_back(lib[i].id);
        return out;
    }
    std::vector<QUuid> queueIDs() const {
        std::vector<QUuid> out;
        for (const Player::Track& t : player.queue())
            out.push_back(t.id);
        return out;
    }
    QString toastText() const { return ui->toast() ? ui->toast()->text : QString(); }
    QString toastIcon() const { return ui->toast() ? ui->toast()->icon : QString(); }
    void undo() const {
        ASSERT_TRUE(ui->toast() && ui->toast()->undo);
        ui->toast()->undo();
    }
    Job inProgress(const char* title) {
        Job j = Job::make(QStringLiteral("/in/%1.mp3").arg(QLatin1String(title)), QString::fromLatin1(title));
        j.state = Job::State::queued;
        return j;
    }

    std::vector<Job> lib;
    ManualClock toastClock;
    std::unique_ptr<UIState> ui;
    BackgroundWork work;
    Player player{toastClock, work};
    LibraryTrackActions actions;
    std::vector<QUrl> opened;
    std::vector<std::vector<QUrl>> revealed;
    std::vector<Question> asked;
    bool answer = true;
    double clock = 0;
    int pulses = 0;
};

TEST_F(LibraryTrackActionsTest, PlayNextKeepsTheChosenOrderAndUndoesExactly) {
    actions.play(at(0));
    EXPECT_EQ(queueIDs(), ids({0, 1, 2, 3}));
    EXPECT_EQ(player.queueName(), QStringLiteral("Alle Titel"));
    const std::vector<QUuid> before = player.order();

    pulses = 0;
    actions.playNext({at(0), at(3), at(2)});
    EXPECT_EQ(player.order(), ids({0, 3, 2, 1})) << "the running track is left out, the others follow in order";
    EXPECT_EQ(toastText(), QStringLiteral("2 Titel als Nächstes"));
    EXPECT_EQ(toastIcon(), QStringLiteral("text.line.first.and.arrowtriangle.forward"));
    EXPECT_EQ(pulses, 1);
    undo();
    EXPECT_EQ(player.order(), before);
    EXPECT_TRUE(player.manualIDs().isEmpty());

    actions.addToQueue({at(0)});
    EXPECT_EQ(player.manualIDs(), QSet<QUuid>{at(0).id}) << "adding to the queue keeps the running track";
    EXPECT_EQ(toastText(), QStringLiteral("In der Warteschlange: „Alpha“"));
    actions.playNext({at(2)});
    EXPECT_EQ(toastText(), QStringLiteral("Als Nächstes: „Charlie“"));

    pulses = 0;
    actions.playNext({at(0), inProgress("Neu")});
    EXPECT_EQ(pulses, 0) << "nothing left to queue: no pulse, no toast";
    EXPECT_EQ(toastText(), QStringLiteral("Als Nächstes: „Charlie“"));
}

TEST_F(LibraryTrackActionsTest, WithNothingLoadedTheChosenTracksBecomeTheQueue) {
    actions.addToQueue({at(1), at(2)});
    EXPECT_EQ(player.current()->id, at(1).id);
    EXPECT_EQ(queueIDs(), ids({1, 2}));
    EXPECT_EQ(player.queueName(), QStringLiteral("Warteschlange"));
    EXPECT_EQ(toastText(), QStringLiteral("Läuft: „Bravo“"));
    EXPECT_EQ(toastIcon(), QStringLiteral("play.fill"));
    EXPECT_FALSE(ui->toast()->undo);
}

TEST_F(LibraryTrackActionsTest, AddToPlaylistTellsWhatWasAdded) {
    const QUuid id = store->createPlaylist(QStringLiteral("Set"), ids({0}));
    const UserPlaylist playlist = *store->playlist(id);
    struct Case {
        std::vector<size_t> tracks;
        const char* text;
        const char* icon;
    } cases[] = {
        {{0}, "Steht schon in „Set“", "checkmark"},
        {{0, 1}, "1 Titel zu „Set“", "text.badge.plus"},
        {{0, 1}, "Alle stehen schon in „Set“", "checkmark"},
        {{2, 3}, "2 Titel zu „Set“", "text.badge.plus"},
    };
    for (const Case& c : cases) {
        std::vector<Job> tracks;
        for (size_t i : c.tracks)
            tracks.push_back(at(i));
        actions.addToPlaylist(tracks, playlist);
        EXPECT_EQ(toastText(), QString::fromUtf8(c.text));
        EXPECT_EQ(toastIcon(), QString::fromUtf8(c.icon));
    }
    const QUuid other = store->createPlaylist(QStringLiteral("Leer"), {});
    actions.addToPlaylist({at(3)}, *store->playlist(other));
    EXPECT_EQ(toastText(), QStringLiteral("Zu „Leer“ hinzugefügt"));

    actions.newPlaylist({at(2), at(0)});
    ASSERT_TRUE(ui->playlistPrompt());
    EXPECT_EQ(ui->playlistPrompt()->trackIDs, ids({2, 0}));
}

TEST_F(LibraryTrackActionsTest, RemoveFromPlaylistAsksAndUndoesTheWholeList) {
    const QUuid id = store->createPlaylist(QStringLiteral("Set"), ids({0, 1, 2}));
    EXPECT_FALSE(actions.removeFromPlaylist({at(0)}, QUuid::createUuid(), true));
    EXPECT_FALSE(actions.removeFromPlaylist({}, id, true));
    EXPECT_TRUE(asked.empty());

    answer = false;
    EXPECT_FALSE(actions.removeFromPlaylist({at(0)}, id, true));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, QStringLiteral("„Alpha“ aus „Set“ entfernen?"));
    EXPECT_EQ(asked[0].explanation, QStringLiteral("In deiner Bibliothek bleibt alles, wie es ist."));
    EXPECT_EQ(asked[0].button, QStringLiteral("Aus Playlist entfernen"));
    EXPECT_EQ(store->playlist(id)->trackIDs, ids({0, 1, 2}));

    answer = true;
    EXPECT_TRUE(actions.removeFromPlaylist({at(0), at(2)}, id, true));
    EXPECT_EQ(asked.back().message, QStringLiteral("2 Titel aus „Set“ entfernen?"));
    EXPECT_EQ(store->playlist(id)->trackIDs, ids({1}));
    EXPECT_EQ(toastText(), QStringLiteral("2 Titel aus „Set“ genommen"));
    EXPECT_EQ(toastIcon(), QStringLiteral("minus.circle"));
    store->addTracks(ids({3}), id);
    undo();
    EXPECT_EQ(store->playlist(id)->trackIDs, ids({0, 1, 2})) << "the former list replaces later changes";
}

TEST_F(LibraryTrackActionsTest, RemoveFromListStopsThePlayerAndOffersUndoForFinishedTracks) {
    std::vector<Job> jobs = lib;
    const Job running = inProgress("Läuft"), other = inProgress("Auch");
    jobs.push_back(running);
    jobs.push_back(other);
    store->setJobs(jobs);

    EXPECT_TRUE(actions.removeFromList({running}, false));
    EXPECT_FALSE(ui->toast()) << "only running imports: no toast";
    EXPECT_TRUE(asked.empty());

    answer = false;
    EXPECT_FALSE(actions.removeFromList({at(1)}, true));
    EXPECT_EQ(asked.back().message, QStringLiteral("„Bravo“ aus der Liste entfernen?"));
    EXPECT_EQ(asked.back().button, QStringLiteral("Aus Liste entfernen"));

    answer = true;
    actions.play(at(1));
    EXPECT_TRUE(actions.removeFromList({at(1), other}, true));
    EXPECT_EQ(asked.back().message, QStringLiteral("2 Titel aus der Liste entfernen?"));
    EXPECT_FALSE(player.current());
    EXPECT_FALSE(store->job(at(1).id));
    EXPECT_EQ(toastText(), QStringLiteral("2 Titel aus der Liste genommen"));
    EXPECT_EQ(toastIcon(), QStringLiteral("xmark.circle"));
    undo();
    ASSERT_EQ(store->jobs().size(), 5u);
    EXPECT_EQ(store->jobs()[1].id, at(1).id);
    EXPECT_TRUE(QFile::exists(*at(1).outputPath));
}

TEST_F(LibraryTrackActionsTest, TrashNamesThePlaylistsAndMovesTheFile) {
    for (const char* name : {"Eins", "Zwei", "Drei"})
        store->createPlaylist(QString::fromLatin1(name), ids({0}));
    store->createPlaylist(QStringLiteral("Vier"), ids({1}));
    answer = false;
    const struct {
        std::vector<Job> tracks;
        const char* message;
        const char* explanation;
    } cases[] = {
        {{at(2)}, "„Charlie“ löschen?",
         "Die Datei kommt in den Papierkorb und der Titel verschwindet aus der Liste."},
        {{at(1), at(2)}, "2 Titel löschen?",
         "Die Dateien kommen in den Papierkorb und die Titel verschwinden aus der Liste und aus 1 Playlist."},
        {{at(0), at(1)}, "2 Titel löschen?",
         "Die Dateien kommen in den Papierkorb und die Titel verschwinden aus der Liste und aus 4 Playlists."},
    };
    for (const auto& c : cases) {
        actions.moveToTrash(c.tracks);
        EXPECT_EQ(asked.back().message, QString::fromUtf8(c.message));
        EXPECT_EQ(asked.back().explanation, QString::fromUtf8(c.explanation));
        EXPECT_EQ(asked.back().button, QStringLiteral("In den Papierkorb"));
    }
    EXPECT_EQ(store->jobs().size(), 4u);
    EXPECT_FALSE(ui->toast());

    Job gone = at(3);
    gone.fileMissing = true;
    asked.clear();
    actions.moveToTrash({gone, inProgress("Neu")});
    EXPECT_TRUE(asked.empty()) << "nothing finished with a file: no question";

    answer = true;
    actions.play(at(2));
    actions.moveToTrash({at(2)});
    EXPECT_FALSE(player.current());
    EXPECT_FALSE(QFile::exists(*at(2).outputPath));
    EXPECT_FALSE(store->job(at(2).id));
    EXPECT_EQ(toastText(), QStringLiteral("„Charlie“ im Papierkorb"));
    EXPECT_EQ(toastIcon(), QStringLiteral("trash"));
    EXPECT_FALSE(ui->toast()->undo);
}

TEST_F(LibraryTrackActionsTest, ClickingTheLoadedTrackPausesOrResumesOnly) {
    actions.play(at(2));
    const auto order = player.order();
    actions.play(at(2));
    EXPECT_FALSE(player.isPlaying());
    actions.play(at(2));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.order(), order);
    EXPECT_EQ(player.current()->id, at(2).id);

    Job missing = at(1);
    missing.fileMissing = true;
    Job unfinished = inProgress("Neu");
    actions.play(missing);
    actions.play(unfinished);
    EXPECT_EQ(player.current()->id, at(2).id);
}

// A finished file the player cannot play goes to its default application only when it is
// audio; anything else (a script, a program) is only shown in the file manager.
TEST_F(LibraryTrackActionsTest, UnplayableFilesOpenOnlyWhenTheyAreAudio) {
    const Job ogg = track(QStringLiteral("Ogg"), QStringLiteral("ogg"));
    const Job script = track(QStringLiteral("Skript"), QStringLiteral("sh"));
    actions.play(ogg);
    actions.play(script);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(*ogg.outputPath));
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], std::vector<QUrl>{QUrl::fromLocalFile(*script.outputPath)});
    EXPECT_FALSE(player.current());
    EXPECT_EQ(pulses, 0);
}

TEST_F(LibraryTrackActionsTest, TheQueueFollowsTheViewTheTrackWasClickedIn) {
    std::vector<Job> jobs = lib;
    jobs[0].artist = QStringLiteral("Zoe");
    jobs[3].artist = QStringLiteral("Zoe");
    store->setJobs(jobs);
    lib = jobs;

    // The library filter takes the whole playable library, whatever the search and sort.
    ui->setSearchText(QStringLiteral("l"));
    ui->setSort(TrackSort::title);
    ui->setSortAscending(false);
    actions.play(at(1));
    EXPECT_EQ(queueIDs(), ids({0, 1, 2, 3}));
    EXPECT_EQ(player.source(), (Player::QueueSource{Player::QueueSource::library, {}}));

    // A crate with a search: its tracks that match, in the list's sort order.
    ui->setLibrary(LibraryFilter::ofCrate(SmartCrate::recent));
    ui->setSort(TrackSort::title);  // the crate chose its own order
    ui->setSortAscending(false);
    actions.play(at(0));
    EXPECT_EQ(queueIDs(), ids({3, 2, 0}));
    EXPECT_EQ(player.queueName(), SmartCrate::title(SmartCrate::recent));
    EXPECT_EQ(player.source().kind, Player::QueueSource::selection);

    ui->setSearchText({});
    const auto artists = LibraryArtist::group(store->jobs(), true);
    ui->setLibrary(LibraryFilter::ofArtist(artists[0].id));
    actions.play(at(3));
    EXPECT_EQ(queueIDs(), ids({3, 0})) << "title order, descending";
    EXPECT_EQ(player.queueName(), QStringLiteral("Zoe"));
    ui->setLibrary(LibraryFilter::ofArtist(artists[1].id));
    actions.play(at(2));
    EXPECT_EQ(player.queueName(), QStringLiteral("Künstler:innen"));

    const QUuid id = store->createPlaylist(QStringLiteral("Set"), ids({2, 0}));
    actions.userPlaylistID = id;
    actions.play(at(0));
    EXPECT_EQ(queueIDs(), ids({2, 0}));
    EXPECT_EQ(player.queueName(), QStringLiteral("Set"));
    EXPECT_EQ(player.source(), (Player::QueueSource{Player::QueueSource::playlist, id}));

    actions.userPlaylistID.reset();
    ui->setLibrary(LibraryFilter::ofSmartPlaylist(QUuid::createUuid()));
    actions.play(at(1));
    EXPECT_EQ(queueIDs(), ids({1})) << "a smart playlist that is gone gives the track alone";
    EXPECT_EQ(player.queueName(), QStringLiteral("Alle Titel"));

    EXPECT_FALSE(actions.playFirst({inProgress("Neu")}));
    EXPECT_TRUE(actions.playFirst({inProgress("Neu"), at(3)}));
    EXPECT_EQ(player.current()->id, at(3).id);
}

TEST_F(LibraryTrackActionsTest, RatingSeveralStampsOnlyTheChangedOnes) {
    actions.setRating({at(0)}, 4);
    const auto stamp = store->job(at(0).id)->ratedAt;
    ASSERT_TRUE(stamp);
    QTest::qWait(5);
    actions.setRating({at(0), at(1)}, 4);
    EXPECT_EQ(store->job(at(0).id)->ratedAt, stamp);
    EXPECT_EQ(store->job(at(1).id)->rating, 4);
    actions.setRating({at(0), at(1)}, 7);
    EXPECT_FALSE(store->job(at(0).id)->rating);
    EXPECT_FALSE(store->job(at(1).id)->rating);
}

TEST_F(LibraryTrackActionsTest, ImportQueueActions) {
    std::vector<Job> jobs = lib;
    const Job a = inProgress("A"), b = inProgress("B"), c = inProgress("C"), d = inProgress("D");
    for (const Job& j : {a, b, c, d})
        jobs.push_back(j);
    store->setJobs(jobs);
    const auto tail = [&] {
        std::vector<QString> titles;
        for (size_t i = 4; i < store->jobs().size(); ++i)
            titles.push_back(store->jobs()[i].title);
        return titles;
    };
    actions.loadFirst({c, d});
    EXPECT_EQ(tail(), (std::vector<QString>{"C", "D", "A", "B"}));
    actions.loadLast({c});
    EXPECT_EQ(tail(), (std::vector<QString>{"D", "A", "B", "C"}));
    actions.cancel({a, at(0)});
    EXPECT_EQ(store->job(a.id)->state.kind, Job::State::cancelled);
    EXPECT_EQ(store->job(at(0).id)->state.kind, Job::State::done);
    actions.retry({a});
    EXPECT_EQ(store->job(a.id)->state.kind, Job::State::queued);
}

TEST_F(LibraryTrackActionsTest, FilesAreShownAndMissingOnesRechecked) {
    Job missing = at(1);
    missing.fileMissing = true;
    actions.revealInFinder({at(0), missing});
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], std::vector<QUrl>{QUrl::fromLocalFile(*at(0).outputPath)});

    store->updateJobs({at(0).id, at(1).id}, [](Job& j) { j.fileMissing = true; });
    QFile::remove(*at(1).outputPath);
    std::optional<int> found;
    actions.recheckMissingFiles([&](int n) { found = n; });
    QTRY_VERIFY(found.has_value());
    EXPECT_EQ(*found, 1);
    EXPECT_FALSE(store->job(at(0).id)->fileMissing);
    EXPECT_TRUE(store->job(at(1).id)->fileMissing);
    EXPECT_EQ(toastText(), QStringLiteral("1 Titel sind wieder da"));

    found.reset();
    actions.recheckMissingFiles([&](int n) { found = n; });
    QTRY_VERIFY(found.has_value());
    EXPECT_EQ(toastText(), QStringLiteral("Die Datei liegt weiterhin nicht da"));
    EXPECT_EQ(toastIcon(), QStringLiteral("doc.questionmark"));
}

TEST_F(LibraryTrackActionsTest, ScreenReaderTexts) {
    EXPECT_EQ(LibraryTrackActions::bpmText(AppLanguage::de, 127.96), QStringLiteral("128 BPM"));
    EXPECT_EQ(LibraryTrackActions::bpmText(AppLanguage::de, 127.46), QStringLiteral("127,5 BPM"));
    EXPECT_EQ(LibraryTrackActions::bpmText(AppLanguage::en, 127.46), QStringLiteral("127.5 BPM"));

    Job j = at(0);
    j.artist = QStringLiteral("Zoe");
    j.analysis = AudioAnalysis{};
    j.analysis->bpm = 124;
    j.analysis->key = 0;
    j.rating = 4;
    j.duration = 185;
    EXPECT_EQ(LibraryTrackActions::accessibilityLabel(j, RowPlayback::none, AppLanguage::de),
              QStringLiteral("Alpha, Zoe, 124 BPM, 8B, Bewertung 4 von 6, 3:05"));
    j.fileMissing = true;
    EXPECT_EQ(LibraryTrackActions::accessibilityLabel(j, RowPlayback::playing, AppLanguage::de),
              QStringLiteral("Alpha, Zoe, 124 BPM, 8B, Bewertung 4 von 6, 3:05, spielt gerade, Datei fehlt"));

    Job failed = inProgress("Kaputt");
    failed.state = Job::State::failedWith(QStringLiteral("Kein Ton."));
    EXPECT_EQ(LibraryTrackActions::statusWords(failed, RowPlayback::current, AppLanguage::de),
              (QStringList{"pausiert", "fehlgeschlagen", "Kein Ton."}));
    EXPECT_EQ(LibraryTrackActions::statusWords(inProgress("Neu"), RowPlayback::none, AppLanguage::de),
              QStringList{"in Arbeit"});
}

}  // namespace
}  // namespace marovelle::test
