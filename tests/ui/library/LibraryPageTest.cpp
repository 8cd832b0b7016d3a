// The library page's model over a real store, and the page as a person sees it.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "GeneratedTracks.h"
#include "KitFixture.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "support/TestSupport.h"
#include "ui/library/LibraryBenchmark.h"
#include "ui/library/LibraryModule.h"
#include "ui/library/LibraryPageModel.h"

using namespace marovelle;

namespace {

struct PageFixture {
    QTemporaryDir dir;
    AppSettings settings;
    test::KitFixture kit;
    std::unique_ptr<LibraryManager> store;
    std::vector<QString> calls;
    std::unique_ptr<LibraryPageModel> page;

    explicit PageFixture(bool countInBackground = false) {
        LibraryModule::prepare(kit.engine);
        LibraryManager::Options options;
        options.libraryPath = dir.filePath(QStringLiteral("library.json"));
        options.automaticallyStart = false;
        store = std::make_unique<LibraryManager>(settings, kit.work, options);
        LibraryPageModel::Actions actions;
        actions.addMusic = [this] { calls.push_back(QStringLiteral("addMusic")); };
        actions.openPlaylists = [this] { calls.push_back(QStringLiteral("playlists")); };
        actions.play = [this](const Job& track) { calls.push_back(QStringLiteral("play ") + track.title); };
        actions.toolbar = [this](const QString& id) { calls.push_back(QStringLiteral("toolbar ") + id); };
        actions.search = [this](const QString& text) {
            calls.push_back(QStringLiteral("search ") + text);
            auto state = page->state();
            state.search = text;
            page->setState(state);
        };
        actions.sort = [this](TrackSort::Value key, bool ascending) {
            calls.push_back(QStringLiteral("sort ") + TrackSort::rawValue(key) + (ascending ? QStringLiteral(" up") : QStringLiteral(" down")));
        };
        page = std::make_unique<LibraryPageModel>(LibraryPageModel::Services{*store, kit.clock, nullptr, nullptr, countInBackground ? &kit.work : nullptr, {}}, std::move(actions));
    }
    ~PageFixture() { page.reset(); store.reset(); }

    void fill(int count) {
        store->setJobs(JobList(test::generatedTracks(count, 5)));
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(LibraryPageModel, ImportLineIsTheQueuesProgressWithASliverWhileImporting) {
    const struct {
        bool importing;
        double progress;
        double share;
    } cases[] = {{false, 0.5, 0}, {true, 0, 0.02}, {true, 0.01, 0.02}, {true, 0.5, 0.5}, {true, 1.4, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LibraryPageModel::importLineShare(c.importing, c.progress), c.share)
            << c.importing << " " << c.progress;
}

TEST(LibraryPageModel, FollowsTheStoresTracksOncePerTurn) {
    PageFixture f;
    EXPECT_TRUE(f.page->empty());
    EXPECT_EQ(f.page->list()->rowCount(), 0);
    QSignalSpy content(f.page.get(), &LibraryPageModel::contentChanged);
    QSignalSpy reset(f.page->list(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(f.page->list(), &QAbstractItemModel::rowsInserted);
    f.fill(12);
    EXPECT_FALSE(f.page->empty());
    EXPECT_EQ(f.page->trackCount(), 12);
    EXPECT_EQ(f.page->list()->rowCount(), 12);
    EXPECT_EQ(content.count(), 1);
    EXPECT_LE(reset.count() + inserted.count(), 1);

    // Emptied again, the page offers the empty library.
    f.store->setJobs(JobList());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.page->empty());
    EXPECT_EQ(f.page->list()->rowCount(), 0);
}

TEST(LibraryPageModel, ActionsReachWhatTheApplicationHandedIn) {
    PageFixture f;
    f.fill(3);
    f.page->addMusic();
    f.page->openPlaylists();
    f.page->trigger(QStringLiteral("dj"));
    f.page->list()->doubleClicked(1);
    const std::vector<QString> expected{QStringLiteral("addMusic"), QStringLiteral("playlists"),
                                        QStringLiteral("toolbar dj"),
                                        QStringLiteral("play ") + f.page->visible()[1].title};
    EXPECT_EQ(f.calls, expected);

    // The toolbar's ids are the ones the application routes, in the page's order.
    QStringList ids;
    for (const QVariant& entry : LibraryPageModel::toolbar())
        ids << entry.toMap().value(QStringLiteral("id")).toString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("party"), QStringLiteral("dj"), QStringLiteral("folder"),
                                QStringLiteral("settings")}));
}

namespace {

std::unique_ptr<QQuickWindow> showPage(PageFixture& f, QSize size) {
    return f.kit.show(R"(
        import Marovelle.Library
        import QtQuick
        LibraryPage {}
    )", size, {{QStringLiteral("model"), QVariant::fromValue(f.page.get())}});
}

}  // namespace

TEST(Screenshots, LibraryPageEmpty) {
    PageFixture f;
    auto window = showPage(f, {1120, 720});
    // The tiles enter last.
    auto* empty = window->findChild<QQuickItem*>(QStringLiteral("libraryEmptyState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    std::vector<const QQuickItem*> tiles;
    const std::function<void(const QQuickItem*)> collect = [&](const QQuickItem* item) {
        if (item->objectName().startsWith(u"tile-"))
            tiles.push_back(item);
        for (const QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(empty);
    ASSERT_EQ(tiles.size(), 4u);
    for (const QQuickItem* tile : tiles)
        test::waitUntilShown(tile);
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, QRect(0, shot.height() / 2, shot.width(), shot.height() / 2)), 20);
    test::keepScreenshot(shot, QStringLiteral("library-page-empty"));
}

TEST(Screenshots, LibraryPageWith300Tracks) {
    PageFixture f;
    f.fill(300);
    auto window = showPage(f, {1120, 720});
    test::settle(*window);
    auto* empty = window->findChild<QQuickItem*>(QStringLiteral("libraryEmptyState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, QRect(0, 60, shot.width(), 200)), 20);
    test::keepScreenshot(shot, QStringLiteral("library-page-300"));
}

TEST(LibraryPageModel, SearchWaitsForAPauseInTypingAndClearsAtOnce) {
    PageFixture f;
    f.fill(20);
    f.page->typeSearch(QStringLiteral("a"));
    f.kit.clock.advance(LibraryPageModel::searchPauseMs - 1);
    f.page->typeSearch(QStringLiteral("ab"));
    f.kit.clock.advance(LibraryPageModel::searchPauseMs - 1);
    EXPECT_TRUE(f.calls.empty());
    f.kit.clock.advance(1);
    EXPECT_EQ(f.calls, std::vector<QString>{QStringLiteral("search ab")});
    EXPECT_EQ(f.page->searchText(), u"ab");
    // A pending text is dropped when the field is emptied, which is kept at once.
    f.page->typeSearch(QStringLiteral("abc"));
    f.page->typeSearch(QString());
    f.kit.clock.advance(1000);
    EXPECT_EQ(f.calls.back(), u"search ");
    EXPECT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.page->visibleCount(), 20);
}

TEST(LibraryPageModel, HeaderClicksTurnTheDirectionOrStartANewKeyInItsOwn) {
    const struct {
        TrackSort::Value current;
        bool ascending;
        TrackSort::Value clicked;
        TrackSort::Value key;
        bool nowAscending;
    } cases[] = {
        {TrackSort::title, true, TrackSort::title, TrackSort::title, false},
        {TrackSort::title, false, TrackSort::title, TrackSort::title, true},
        {TrackSort::title, true, TrackSort::added, TrackSort::added, false},
        {TrackSort::added, false, TrackSort::bpm, TrackSort::bpm, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryPageModel::sortAfterClick(c.current, c.ascending, c.clicked), std::make_pair(c.key, c.nowAscending));

    // The table's header reaches the application with the new order; the list follows the state.
    PageFixture f;
    f.fill(5);
    f.page->list()->sortRequested(TrackSort::title);
    EXPECT_EQ(f.calls.back(), u"sort title up");
    f.page->setState({LibraryFilter::all, {}, TrackSort::title, true});
    const JobList& shown = f.page->visible();
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i - 1].title.localeAwareCompare(shown[i].title), 0);
    EXPECT_EQ(f.page->list()->sort(), TrackSort::title);
}

TEST(Screenshots, LibraryPageWithASearch) {
    PageFixture f;
    f.fill(300);
    auto window = showPage(f, {1120, 720});
    f.page->setState({LibraryFilter::all, QStringLiteral("groove"), TrackSort::bpm, true});
    ASSERT_GT(f.page->visibleCount(), 0);
    ASSERT_LT(f.page->visibleCount(), 300);
    test::settle(*window);
    const QImage shot = window->grabWindow();
    test::keepScreenshot(shot, QStringLiteral("library-page-search"));
}

TEST(LibraryBenchmark, WalksThePageThroughItsScriptOneStepPerTick) {
    PageFixture f;
    f.fill(40);
    QStringList lines;
    LibraryBenchmark benchmark(f.kit.clock, *f.page, [&](const LibraryPageModel::State& state) { f.page->setState(state); },
                               [&](const QString& line) { lines << line; });
    benchmark.start();
    const auto script = LibraryBenchmark::script();
    f.kit.clock.advance(LibraryBenchmark::stepIntervalMs * 3);
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(f.page->state(), script[2].state);
    f.kit.clock.advance(LibraryBenchmark::stepIntervalMs * qint64(script.size()));
    EXPECT_FALSE(benchmark.running());
    ASSERT_EQ(lines.size(), qsizetype(script.size()) + 2);
    EXPECT_EQ(lines.first(), u"library benchmark: 40 tracks, 11 steps");
    EXPECT_TRUE(lines[1].startsWith(u"  all by date: 40 tracks in ")) << lines[1].toStdString();
    EXPECT_TRUE(lines.last().startsWith(u"library benchmark: done, ")) << lines.last().toStdString();
    EXPECT_EQ(f.page->state(), script.back().state);
}

TEST(LibraryPageModel, CountsUntaggedTitlesOffTheMainThreadAndKeepsOnlyTheLatestCount) {
    PageFixture f(true);
    const auto untagged = [](int n) {
        std::vector<Job> jobs(static_cast<size_t>(n));
        for (Job& job : jobs)
            job.outputPath = QStringLiteral("/music/track_%1.mp3").arg(QUuid::createUuid().toString());
        return JobList(jobs);
    };
    QSignalSpy changed(f.page.get(), &LibraryPageModel::untaggedChanged);
    f.store->setJobs(untagged(3));
    f.page->refresh();
    f.store->setJobs(untagged(5));
    f.page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.page->untagged() == 5; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.page->untagged(), 5);
    EXPECT_EQ(changed.count(), 1);
}
