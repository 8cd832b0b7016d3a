// A person's first minutes with the library page, end to end on the real application:
// music files dropped on the empty window are imported, a search is typed, a column header
// is clicked, a row's menu is opened and a track is played. A screenshot after each step
// lands in the build folder ("library-flow").
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <string_view>

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "app/MarovelleApp.h"
#include "app/UIState.h"
#include "audio/player/Player.h"
#include "library/store/LibraryManager.h"
#include "platform/audio/GeneratedAudio.h"
#include "support/TestSupport.h"
#include "ui/kit/tracktable/TrackListHeaderView.h"
#include "ui/library/LibraryPageModel.h"

using namespace marovelle;

namespace {

void shoot(QQuickWindow* window, const char* name) {
    test::settle(window);
    QString folder = qEnvironmentVariable("MAROVELLE_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("library-flow"));
    QDir().mkpath(folder);
    const QImage shot = window->grabWindow();
    EXPECT_GT(test::colours(shot, shot.rect()), 10) << name;
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
}

QQuickItem* named(QQuickWindow* window, const QString& name) {
    return test::findItem(window->contentItem(), [&](QQuickItem* item) { return item->objectName() == name; });
}

void drop(QQuickWindow* window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
}

}  // namespace

TEST(LibraryPageFlow, DropImportSearchSortMenuAndPlay) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    QQuickWindow* window = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    test::pastIntro(window);
    LibraryPageModel& page = app.libraryPage();
    ASSERT_TRUE(page.empty());
    shoot(window, "1-empty-library");

    // Three generated tracks dropped on the window come into the library and finish.
    QList<QUrl> files;
    const char* names[] = {"Opener.wav", "Night Drive.wav", "Closer.wav"};
    for (int i = 0; i < 3; ++i)
        files << QUrl::fromLocalFile(test::generateAudio(QString::fromLatin1(names[i]),
                                                         QStringLiteral("0.3*sin(2*PI*%1*t)").arg(220 * (i + 1)), 22050, 2.0));
    drop(window, files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.trackCount() == 3; }, 30000)) << page.trackCount();
    const auto allDone = [&] {
        for (const Job& job : app.manager().jobs())
            if (job.state.kind != Job::State::done)
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(allDone, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.subtitle() == u"3 Titel · 3 fertig"; })) << page.subtitle().toStdString();
    shoot(window, "2-imported");

    // A search typed into the field narrows the list after the pause.
    test::click(window, named(window, QStringLiteral("librarySearch")));
    for (const char key : std::string_view("night"))
        QTest::keyClick(window, key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.visibleCount() == 1; }));
    EXPECT_EQ(app.ui().searchText(), u"night");
    EXPECT_EQ(page.visible()[0].title, u"Night Drive");
    shoot(window, "3-search");
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.visibleCount() == 3; }));

    // The title column's header sorts by title, then turns the direction round.
    auto* header = qobject_cast<TrackListHeaderView*>(named(window, QStringLiteral("trackListHeader")));
    ASSERT_NE(header, nullptr);
    const QRectF title = header->fields()[0].hit;
    ASSERT_FALSE(title.isEmpty());
    const QPoint at = header->mapToScene(title.center()).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.ui().sort() == TrackSort::title; }));
    EXPECT_TRUE(app.ui().sortAscending());
    EXPECT_EQ(page.visible()[0].title, u"Closer");
    shoot(window, "4-sorted-by-title");

    // A right click opens the row's menu.
    auto* table = named(window, QStringLiteral("trackTable"));
    ASSERT_NE(table, nullptr);
    const QPoint firstRow = table->mapToScene(QPointF(table->width() / 3, 20)).toPoint();
    QTest::mouseClick(window, Qt::RightButton, {}, firstRow);
    QObject* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QObject* object : window->findChildren<QObject*>()) {
            if (object->inherits("QQuickMenu") && object->property("opened").toBool())
                menu = object;
        }
        return menu != nullptr;
    }));
    EXPECT_GT(menu->property("count").toInt(), 0);
    shoot(window, "5-context-menu");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));

    // A double click plays the track.
    QTest::mouseDClick(window, Qt::LeftButton, {}, firstRow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.player().current().has_value(); }, 30000));
    EXPECT_EQ(app.player().current()->title, u"Closer");
    shoot(window, "6-playing");
}
