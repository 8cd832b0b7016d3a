// The track table as a person works it: keys and a header click sent through the window, and
// screenshots of a generated library in every density.
#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "GeneratedTracks.h"
#include "KitFixture.h"
#include "support/TestSupport.h"
#include "ui/kit/Palette.h"
#include "ui/kit/tracktable/TrackCellView.h"
#include "ui/kit/tracktable/TrackListController.h"
#include "ui/kit/tracktable/TrackListHeaderView.h"
#include "ui/kit/tracktable/TrackListView.h"
#include "ui/kit/tracktable/TrackPreviewWaveform.h"

using namespace marovelle;

namespace {

const QByteArray tableQml = R"(
    import Marovelle.Kit
    import QtQuick
    Rectangle {
        id: root
        property alias list: table.list
        color: Palette.windowBackground
        TrackTable { id: table; anchors.fill: parent; anchors.margins: 8 }
    }
)";

// A screen that shows a track list: it keeps the sort and hands the list its tracks.
struct Browser {
    std::vector<Job> library;
    TrackListView list;
    TrackListController controller;
    TrackSort::Value sort = TrackSort::title;
    bool ascending = true;
    TrackDensity::Value density = TrackDensity::comfortable;
    bool compact = false;
    QStringList activated;

    void pass() {
        TrackListView::Inputs in;
        in.jobs = TrackSort::sort(library, ascending, std::nullopt, std::nullopt, sort);
        in.match = [](const Job& job) {
            const double bpm = job.analysis && job.analysis->bpm ? *job.analysis->bpm : 0;
            return bpm > 124 && bpm < 126 ? TrackBrowserMatch::perfect
                   : bpm > 120 && bpm < 130 ? TrackBrowserMatch::tempo
                                            : TrackBrowserMatch::none;
        };
        in.actions = {TrackRowAction{QStringLiteral("a"), QStringLiteral("A"), std::nullopt,
                                     QColor::fromRgbF(0.32f, 0.66f, 0.96f), QStringLiteral("Auf Deck A laden"), {}},
                      TrackRowAction{QStringLiteral("b"), QStringLiteral("B"), std::nullopt,
                                     QColor::fromRgbF(1.0f, 0.56f, 0.14f), QStringLiteral("Auf Deck B laden"), {}}};
        in.controller = &controller;
        in.activate = [this](const Job& job) { activated << job.title; };
        in.rate = [](const Job&, std::optional<int>) {};
        in.density = density;
        in.compact = compact;
        in.sort = sort;
        in.ascending = ascending;
        in.detailColumns = {TrackDetailColumn::album, TrackDetailColumn::plays};
        in.draggable = true;
        // A click on another key takes its default direction, on the current key reverses it.
        in.onSort = [this](TrackSort::Value key) {
            ascending = key == sort ? !ascending : TrackSort::ascendingByDefault(key);
            sort = key;
            pass();
        };
        list.apply(std::move(in));
    }
};

// The cells on screen (delegates belong to the item tree, not to the window's objects).
std::vector<TrackCellView*> cells(QQuickItem* item) {
    std::vector<TrackCellView*> found;
    if (auto* cell = qobject_cast<TrackCellView*>(item))
        found.push_back(cell);
    for (QQuickItem* child : item->childItems())
        for (TrackCellView* c : cells(child))
            found.push_back(c);
    return found;
}

TrackCellView* cellOfRow(QQuickWindow& window, int row) {
    for (TrackCellView* cell : cells(window.contentItem()))
        if (cell->row() == row && cell->isVisible())
            return cell;
    return nullptr;
}

QPoint centre(const QQuickItem* item, const QRectF& rect) {
    return item->mapToScene(rect.center()).toPoint();
}

}  // namespace

TEST(TrackTable, KeyboardSelectionAndAHeaderClickThroughTheWindow) {
    test::KitFixture kit;
    Browser browser;
    browser.library = test::generatedTracks(1000);
    browser.pass();
    auto window = kit.show(tableQml, QSize(1100, 600), {{QStringLiteral("list"), QVariant::fromValue(&browser.list)}});
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* table = window->findChild<QQuickItem*>(QStringLiteral("trackTable"));
    auto* header = window->findChild<TrackListHeaderView*>(QStringLiteral("trackListHeader"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 20);

    // The table takes focus when the screen asks for it.
    browser.controller.requestFocus();
    EXPECT_TRUE(table->hasActiveFocus());
    EXPECT_FALSE(browser.controller.wantsKeyboardFocus);

    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(browser.list.selectedRow(), 0);
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(browser.list.selectedRow(), 2);
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(browser.list.selectedRow(), 1);
    const QString chosen = browser.list.selectedJob()->title;
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(browser.activated, QStringList{chosen});

    // Walking down past the visible rows scrolls the table along.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(browser.list.selectedRow(), 31);
    EXPECT_TRUE(QTest::qWaitFor([table] { return table->property("contentY").toDouble() > 0; }));

    // A click on the BPM label sorts by tempo, ascending; the selected track stays selected.
    const QUuid selected = browser.list.selectedJob()->id;
    const TrackListHeaderView::Field& bpm = header->fields()[3];
    ASSERT_EQ(bpm.sort, TrackSort::bpm);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(header, bpm.hit));
    EXPECT_EQ(browser.list.sort(), TrackSort::bpm);
    EXPECT_TRUE(browser.list.ascending());
    double previous = 0;
    for (int i = 0; i < browser.list.rowCount(); ++i) {
        const TrackListRow& row = *browser.list.rowAt(i);
        const double value = row.bpm ? row.bpm->toDouble() : 0;
        ASSERT_GE(value, previous);
        previous = value;
    }
    EXPECT_EQ(browser.list.selectedJob()->id, selected);
    // A second click reverses the direction; the label shows it.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(header, bpm.hit));
    EXPECT_FALSE(browser.list.ascending());
    EXPECT_EQ(header->labelText(header->fields()[3]), QStringLiteral("BPM ↓"));

    // A click on a row selects it.
    const double pitch = browser.list.rowHeight() + browser.list.rowSpacing();
    const int row = int(table->property("contentY").toDouble() / pitch) + 2;
    TrackCellView* cell = cellOfRow(*window, row);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, cell->mapToScene(QPointF(300, cell->height() / 2)).toPoint());
    EXPECT_EQ(browser.list.selectedRow(), row);
}

TEST(TrackTable, RowButtonsActOnTheirTrack) {
    test::KitFixture kit;
    Browser browser;
    browser.library = test::generatedTracks(20);
    QStringList loaded;
    browser.pass();
    TrackListView::Inputs in;
    in.jobs = browser.library;
    in.actions = {TrackRowAction{QStringLiteral("a"), QStringLiteral("A"), std::nullopt, Qt::blue, QStringLiteral("A"),
                                 [&](const Job& job) { loaded << job.title; }}};
    in.sort = TrackSort::manual;
    browser.list.apply(std::move(in));
    auto window = kit.show(tableQml, QSize(900, 400), {{QStringLiteral("list"), QVariant::fromValue(&browser.list)}});
    TrackCellView* cell = cellOfRow(*window, 3);
    ASSERT_NE(cell, nullptr);
    const TrackColumns& columns = cell->columns();
    const double midY = cell->height() / 2;
    // 3 points below the plate still presses it; 5 points below goes to the table.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      cell->mapToScene(QPointF(columns.buttonsX + 10, midY + 12 + 3)).toPoint());
    EXPECT_EQ(loaded, QStringList{browser.library[3].title});
    EXPECT_EQ(browser.list.selectedRow(), 3);
    EXPECT_EQ(cell->buttonAt(QPointF(columns.buttonsX + 10, midY + 12 + 5)), std::nullopt);
}
