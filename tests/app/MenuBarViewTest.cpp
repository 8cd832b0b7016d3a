#include <QDir>
#include <QImage>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/InterfaceEvents.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "support/TestSupport.h"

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

    UIState& ui = app.ui();

    QObject* bar = window->findChild<QObject*>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menuTitles(bar),
              (QStringList{"Marovelle", "Datei", "B2B", "Musikbibliothek", "Gehe zu", "Wiedergabe", "Hilfe"}));

    // A change of state rebuilds the bar with the new titles and states; while a menu is
    // open it waits until the menu closes.
    const auto shows = [&](int menu, const QString& title) {
        QQmlListReference menus(bar, "menus");
        QQmlListReference items(menus.at(menu), "contentData");
        for (qsizetype i = 0; i < items.count(); ++i) {
            if (items.at(i)->property("text").toString() == title)
                return true;
        }
        return false;
    };
    QQmlListReference menus(bar, "menus");
    ASSERT_EQ(menus.count(), 7);
    QObject* playback = menus.at(5);
    ASSERT_TRUE(QMetaObject::invokeMethod(playback, "open"));
    QSignalSpy changed(&app.menu(), &MenuModel::changed);
    ui.setPartyMode(true);
    ASSERT_TRUE(changed.wait(1000));
    EXPECT_TRUE(shows(5, QStringLiteral("Party-Modus")));
    ASSERT_TRUE(QMetaObject::invokeMethod(playback, "close"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(5, QStringLiteral("Party-Modus beenden")); }));

    // The key equivalents act through the window; disabled ones do nothing.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const bool pro = ui.proMode();
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(ui.proMode(), pro);
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);  // nothing presents the prompt yet
    EXPECT_FALSE(ui.playlistPrompt());
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);  // go-to is off in party mode
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::all));
    ui.setPartyMode(false);
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(ui.library(), LibraryFilter(LibraryFilter::dashboard));

    // A picture for a person: the window with its bar, which must not be blank.
    const QImage shot = window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatio());
    auto* barItem = qobject_cast<QQuickItem*>(bar);
    ASSERT_NE(barItem, nullptr);
    const QRect barArea = barItem->mapRectToScene(QRectF(0, 0, barItem->width(), barItem->height())).toAlignedRect();
    ASSERT_GT(barArea.height(), 0);
    EXPECT_GT(test::colours(shot, shot.rect()), 1) << "the window is blank";
    // The titles are drawn: the bar holds more than its background colour.
    EXPECT_GT(test::colours(shot, barArea), 2) << "the menu bar is empty";
    const QString file = QDir(test::tempRoot()).filePath(QStringLiteral("main-window-menu-bar.png"));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

TEST(MenuBarView, OpeningAMenuIsAnnouncedSoTooltipsGo) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QObject* bar = app.mainWindow()->findChild<QObject*>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    QQmlListReference menus(bar, "menus");
    ASSERT_GT(menus.count(), 0);
    QSignalSpy opening(&app.interfaceEvents(), &InterfaceEvents::menuOpening);
    ASSERT_TRUE(QMetaObject::invokeMethod(menus.at(0), "open"));
    EXPECT_EQ(opening.count(), 1);
}
