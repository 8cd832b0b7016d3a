// The library page's model over a real store, and the page as a person sees it.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "GeneratedTracks.h"
#include "KitFixture.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "support/TestSupport.h"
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

    PageFixture() {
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
        page = std::make_unique<LibraryPageModel>(*store, std::move(actions));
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
    f.kit.clock.advance(2000);
    QTest::qWait(1200);
    auto* empty = window->findChild<QQuickItem*>(QStringLiteral("libraryEmptyState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, QRect(0, shot.height() / 2, shot.width(), shot.height() / 2)), 20);
    test::keepScreenshot(shot, QStringLiteral("library-page-empty"));
}

TEST(Screenshots, LibraryPageWith300Tracks) {
    PageFixture f;
    f.fill(300);
    auto window = showPage(f, {1120, 720});
    QTest::qWait(300);
    auto* empty = window->findChild<QQuickItem*>(QStringLiteral("libraryEmptyState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, QRect(0, 60, shot.width(), 200)), 20);
    test::keepScreenshot(shot, QStringLiteral("library-page-300"));
}
