#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "library/store/LibraryManager.h"

using namespace marovelle;

TEST(MainWindow, OpensWithTitleAndDefaultSizeAndClosingItQuits) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Marovelle");
    // The default size, kept within the screen (the test platform's is 800 × 800).
    const QRect visible = window->screen()->availableGeometry();
    EXPECT_EQ(window->width(), std::min(1120, visible.width()));
    EXPECT_EQ(window->height(), std::min(760, visible.height()));
    EXPECT_TRUE(window->isVisible());
    // The menu bar follows the application's one command model.
    EXPECT_EQ(window->property("menuModel").value<QObject*>(), static_cast<QObject*>(&app.menu()));

    // Closing the last window ends the event loop with a clean exit code.
    QSignalSpy lastClosed(qGuiApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(0, window, &QQuickWindow::close);
    QTimer::singleShot(10000, qGuiApp, [] { QGuiApplication::exit(7); });
    EXPECT_EQ(QGuiApplication::exec(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
}

// Ctrl+Q ends the application through its quit sequence: the library's pending change is
// written before the event loop ends.
TEST(MainWindow, ControlQQuitsThroughTheQuitSequence) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    app.manager().createPlaylist(QStringLiteral("Vor Strg+Q"), {});
    QTimer::singleShot(0, window, [window] {
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    });
    QTimer::singleShot(10000, qGuiApp, [] { QGuiApplication::exit(7); });
    EXPECT_EQ(QGuiApplication::exec(), 0);
    QFile library(app.manager().libraryPath());
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    EXPECT_TRUE(library.readAll().contains("Vor Strg+Q"));
}

// At launch the window shows the library page; its mode buttons lay the live stage over it
// and the stage's way back returns to the same page.
TEST(MainWindow, ShowsTheLibraryPageAndSwitchesToTheLiveStageAndBack) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    auto* page = window->findChild<QQuickItem*>(QStringLiteral("libraryPage"));
    auto* empty = window->findChild<QQuickItem*>(QStringLiteral("libraryEmptyState"));
    auto* stage = window->findChild<QQuickItem*>(QStringLiteral("liveStage"));
    ASSERT_TRUE(page && empty && stage);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(stage->isVisible());

    test::click(window, test::findItem(window->contentItem(), [](QQuickItem* item) {
                    return item->objectName() == u"toolbar-party";
                }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isVisible(); }));
    EXPECT_TRUE(app.ui().partyMode());
    test::click(window, window->findChild<QQuickItem*>(QStringLiteral("backToLibrary")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage->isVisible(); }));
    EXPECT_FALSE(app.ui().partyMode());
    EXPECT_TRUE(page->isVisible());

    // A sheet whose view is not built yet shows its frame, and its button closes it.
    app.ui().setShowWhatsNew(true);
    QObject* frame = window->findChild<QObject*>(QStringLiteral("sheetFrame"));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->property("opened").toBool(); }));
    test::click(window, test::findItem(window->contentItem(), [](QQuickItem* item) {
                    return item->objectName() == u"closeSheet" && item->isVisible();
                }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->property("visible").toBool(); }));
    EXPECT_FALSE(app.ui().showWhatsNew());
}
