// The views as a person sees them, rendered offscreen. scripts/screenshots keeps the pictures
// in build/screenshots (MAROVELLE_SCREENSHOTS names the folder); here they must show
// something.
#include <QDir>
#include <QImage>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/WindowOpener.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

void keep(const QImage& shot, const QString& name) {
    QString folder = qEnvironmentVariable("MAROVELLE_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(test::tempRoot()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

}  // namespace

TEST(Screenshots, MainWindowIntro) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The intro covers the window, menu bar and all, until it has left.
    auto* intro = window->findChild<QQuickItem*>(QStringLiteral("introOverlay"));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isVisible());
    QTest::qWait(1500);  // the wordmark's fade-in
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, shot.rect()), 50);
    keep(shot, QStringLiteral("main-window-intro"));

    // Escape skips it; once gone, the window's content shows.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->property("launchPhase").toInt() == 2; }));
    EXPECT_FALSE(intro->isVisible());
}

TEST(Screenshots, MainWindowWithTheFileMenuOpen) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Past the launch intro.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->property("launchPhase").toInt() == 2; }));
    QQmlListReference menus(window->findChild<QObject*>(QStringLiteral("menuBar")), "menus");
    ASSERT_GT(menus.count(), 1);
    QObject* file = menus.at(1);
    ASSERT_EQ(file->property("title").toString(), u"Datei");
    ASSERT_TRUE(QMetaObject::invokeMethod(file, "open"));
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->property("opened").toBool(); }));

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    auto* items = file->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(items, nullptr);
    const QRect area = items->mapRectToScene(QRectF(0, 0, items->width(), items->height())).toAlignedRect();
    ASSERT_GT(area.height(), 0);
    EXPECT_GT(test::colours(shot, area), 2) << "the open menu shows no items";
    keep(shot, QStringLiteral("main-window-file-menu"));
}

TEST(Screenshots, BackToBackWindow) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    ASSERT_TRUE(app.windows().open(QStringLiteral("b2b")));
    QQuickWindow* window = app.windows().window(QStringLiteral("b2b"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatio());
    // Its views come with the back-to-back screens; until then the frame in its scheme.
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), window->color());
    keep(shot, QStringLiteral("b2b-window"));
}
