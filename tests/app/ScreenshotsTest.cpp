// The views as a person sees them, rendered offscreen. scripts/screenshots keeps the pictures
// in build/screenshots (MAROVELLE_SCREENSHOTS names the folder); here they must show
// something.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "app/MarovelleApp.h"
#include "app/MusicImport.h"
#include "app/PlaylistExchangeModel.h"
#include "app/PlaylistSheetHost.h"
#include "app/WindowOpener.h"
#include "library/addins/PlaylistExchangeFile.h"
#include "platform/audio/GeneratedAudio.h"
#include "support/TestSupport.h"
#include "ui/kit/brand/WordmarkView.h"

using namespace marovelle;

TEST(Screenshots, MainWindowIntro) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The intro covers the window, menu bar and all, until it has left.
    auto* intro = window->findChild<QQuickItem*>(QStringLiteral("introOverlay"));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isVisible());
    // The wordmark has written itself in.
    auto* mark = intro->findChild<WordmarkView*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([mark] { return mark->progress() >= 1; }, 10000));
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, shot.rect()), 50);
    test::keepScreenshot(shot, QStringLiteral("main-window-intro"));

    // Escape skips it; once gone, the window's content shows.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([window] { return window->property("launchPhase").toInt() == 2; }));
    EXPECT_FALSE(intro->isVisible());
}

// The main window with one menu of its bar open; every item is drawn, none is cut.
TEST(Screenshots, MainWindowWithItsMenusOpen) {
    const struct {
        const char* menu;
        const char* file;
    } shots[] = {
        {"Marovelle", "main-window-app-menu"},
        {"Datei", "main-window-file-menu"},
        {"Musikbibliothek", "main-window-library-menu"},
        {"Wiedergabe", "main-window-playback-menu"},
    };
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    QQmlListReference menus(window->findChild<QObject*>(QStringLiteral("menuBar")), "menus");
    for (const auto& shot : shots) {
        QObject* menu = nullptr;
        for (qsizetype i = 0; i < menus.count(); ++i) {
            if (menus.at(i)->property("title").toString() == QString::fromUtf8(shot.menu))
                menu = menus.at(i);
        }
        ASSERT_NE(menu, nullptr) << shot.menu;
        ASSERT_TRUE(QMetaObject::invokeMethod(menu, "open"));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }));

        const QImage shot_ = window->grabWindow();
        ASSERT_FALSE(shot_.isNull());
        auto* items = menu->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(items, nullptr);
        const QRect area = items->mapRectToScene(QRectF(0, 0, items->width(), items->height())).toAlignedRect();
        ASSERT_GT(area.height(), 0);
        EXPECT_GT(test::colours(shot_, area), 2) << "the open menu shows no items: " << shot.menu;
        // No entry is wider than its menu: titles and keys are never cut.
        for (QQuickItem* entry : items->findChildren<QQuickItem*>()) {
            if (entry->inherits("QQuickMenuItem"))
                EXPECT_LE(entry->implicitWidth(), items->width() + 0.5)
                    << shot.menu << ": " << entry->property("text").toString().toStdString();
        }
        test::keepScreenshot(shot_, QString::fromUtf8(shot.file));
        QMetaObject::invokeMethod(menu, "close");
        QTest::qWaitFor([menu] { return !menu->property("visible").toBool(); });
    }
}

// The panel "Musik hinzufügen …" opens in the main window.
TEST(Screenshots, MusicImportPanel) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    QObject* files = window->findChild<QObject*>(QStringLiteral("musicFiles"));
    ASSERT_NE(files, nullptr);
    // A music folder as a DJ keeps one; the panel lists what its filter lets through.
    QTemporaryDir music;
    QDir(music.path()).mkdir(QStringLiteral("Kiste 2024"));
    for (const char* name : {"Opener.mp3", "Peak Time (Extended Mix).flac", "Closer.wav", "Cover.jpg"})
        QFile(music.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    files->setProperty("currentFolder", QUrl::fromLocalFile(music.path()));
    app.musicImport().chooseFiles();
    ASSERT_TRUE(QTest::qWaitFor([files] { return files->property("visible").toBool(); }));
    // The folder is read in the background.
    std::function<bool(QQuickItem*)> listed = [&](QQuickItem* item) {
        if (item->objectName() == u"fileDialogListView" && item->isVisible() && item->property("count").toInt() > 0)
            return true;
        const auto children = item->childItems();
        return std::ranges::any_of(children, listed);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(window->contentItem()); }));
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, shot.rect()), 8);
    test::keepScreenshot(shot, QStringLiteral("music-import-panel"));
}

// The toast at the bottom of the main window, as adding a track shows it.
TEST(Screenshots, MainWindowWithAToast) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    const QString track = test::generateAudio(QStringLiteral("Opener.wav"), QStringLiteral("0.3*sin(2*PI*440*t)"),
                                              22050, 1.0);
    ASSERT_EQ(app.musicImport().take({QUrl::fromLocalFile(track)}), 1);
    auto* bubble = window->findChild<QQuickItem*>(QStringLiteral("toast"));
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([bubble] { return bubble->opacity() == 1; }));
    const QImage shot = window->grabWindow();
    const QRect area = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height())).toAlignedRect();
    EXPECT_GT(test::colours(shot, area), 2) << "the toast shows no text";
    test::keepScreenshot(shot, QStringLiteral("main-window-toast"));
}

// The playlist-file import sheet with a file read.
TEST(Screenshots, PlaylistExchangeImport) {
    QTemporaryDir folder;
    PlaylistExchange exchange;
    exchange.name = QStringLiteral("Sonntag im Park");
    const char* titles[][2] = {{"Nina", "Morgenlicht"}, {"Kalle", "Wiese (Extended Mix)"}, {"Ada", "Heimweg"}};
    for (int i = 0; i < 3; ++i)
        exchange.tracks.push_back({QString(64, QLatin1Char(char('a' + i))), QString::fromUtf8(titles[i][1]),
                                   QString::fromUtf8(titles[i][0]),
                                   i == 1 ? std::optional<QString>(QStringLiteral("https://music.example.com/wiese"))
                                          : std::nullopt});
    const QString file = folder.filePath(QStringLiteral("Sonntag.marovelleplaylist"));
    ASSERT_TRUE(PlaylistExchangeFile::write(exchange, file));

    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    app.handleOpenURL(QUrl::fromLocalFile(file));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const PlaylistExchangeModel* sheet = app.playlistSheets().exchangeImport();
        return sheet && sheet->loaded();
    }));
    auto* view = window->findChild<QObject*>(QStringLiteral("playlistExchangeView"));
    ASSERT_NE(view, nullptr);
    auto* content = view->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("opened").toBool() && content->height() > 200; }));
    const QImage shot = window->grabWindow();
    const QRect area = content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).toAlignedRect();
    EXPECT_GT(test::colours(shot, area), 2) << "the sheet shows nothing";
    test::keepScreenshot(shot, QStringLiteral("playlist-exchange-import"));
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
    test::keepScreenshot(shot, QStringLiteral("b2b-window"));
}
