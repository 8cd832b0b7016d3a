#include <QDir>
#include <QImage>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/UIState.h"

using namespace marovelle;

namespace {

QStringList menuTitles(QObject* bar) {
    QStringList out;
    QQmlListReference menus(bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i)
        out << menus.at(i)->property("title").toString();
    return out;
}

}  // namespace

TEST(MenuBarView, MainWindowShowsTheMenuBarAndFollowsTheModel) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);

    UIState ui(UIState::Scope::remote);
    Player player;
    MenuModel model(&ui, &player, {});
    window->setProperty("menuModel", QVariant::fromValue<QObject*>(&model));

    QObject* bar = window->findChild<QObject*>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menuTitles(bar),
              (QStringList{"Marovelle", "Datei", "B2B", "Musikbibliothek", "Gehe zu", "Wiedergabe"}));

    // A change of state rebuilds the bar with the new titles and states.
    ui.setPartyMode(true);
    QQmlListReference menus(bar, "menus");
    ASSERT_EQ(menus.count(), 6);
    QObject* playback = menus.at(5);
    QQmlListReference items(playback, "contentData");
    bool found = false;
    for (qsizetype i = 0; i < items.count(); ++i)
        found = found || items.at(i)->property("text").toString().startsWith(QStringLiteral("Party-Modus beenden"));
    EXPECT_TRUE(found);

    // The key equivalents act through the window; disabled ones do nothing.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ui.playlistPrompt(), PlaylistPrompt::creating({}));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);  // go-to is off in party mode
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::all));
    ui.setPartyMode(false);
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::dashboard));

    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("marovelle-main-window-menu-bar.png"));
    EXPECT_TRUE(shot.save(file));
}
