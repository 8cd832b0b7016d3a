#include <QSignalSpy>

#include <gtest/gtest.h>

#include "library/maintenance/LibrarySelection.h"

namespace marovelle {
namespace {

class LibrarySelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i)
            rows.push_back(QUuid::createUuid());
        selection.visibleIDs = rows;
    }
    QSet<QUuid> ids(std::initializer_list<int> indexes) const {
        QSet<QUuid> out;
        for (int i : indexes)
            out.insert(rows[size_t(i)]);
        return out;
    }
    std::vector<QUuid> rows;
    LibrarySelection selection;
};

TEST_F(LibrarySelectionTest, ShiftRangesStartAtTheAnchorWhichStays) {
    selection.click(rows[3], Qt::NoModifier);
    selection.click(rows[1], Qt::ShiftModifier);
    EXPECT_EQ(selection.ids(), ids({1, 2, 3}));
    EXPECT_EQ(selection.anchor, rows[3]);
    selection.click(rows[5], Qt::ShiftModifier);
    EXPECT_EQ(selection.ids(), ids({3, 4, 5}));
    selection.click(rows[0], Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection.ids(), ids({0, 1, 2, 3, 4, 5}));
}

TEST_F(LibrarySelectionTest, ShiftWithoutAStartActsAsAPlainOrCommandClick) {
    selection.click(rows[2], Qt::ShiftModifier);
    EXPECT_EQ(selection.ids(), ids({2}));
    EXPECT_EQ(selection.anchor, rows[2]);

    selection.clear();
    selection.replace(ids({4}));
    EXPECT_EQ(selection.anchor, rows[4]);
    selection.visibleIDs = {rows[0], rows[1], rows[2]};  // the anchor is filtered out
    selection.click(rows[1], Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selection.ids(), ids({4, 1}));

    selection.click(rows[1], Qt::ControlModifier);
    selection.click(rows[4], Qt::ControlModifier);
    EXPECT_TRUE(selection.ids().isEmpty());
    EXPECT_EQ(selection.anchor, rows[4]);
}

TEST_F(LibrarySelectionTest, PublishesOnlyRealChangesAndTrims) {
    QSignalSpy changed(&selection, &LibrarySelection::idsChanged);
    selection.clear();
    selection.select(rows[1]);
    selection.select(rows[1]);
    selection.replace(ids({1}));
    EXPECT_EQ(changed.count(), 1);

    selection.replace(ids({1, 2}));
    selection.keepOnly({rows[2], rows[3]});
    EXPECT_EQ(selection.ids(), ids({2}));
    EXPECT_EQ(selection.anchor, std::nullopt);  // row 1 was the anchor
    selection.keepOnly({rows[5]});
    EXPECT_TRUE(selection.ids().isEmpty());
}

TEST_F(LibrarySelectionTest, SuccessorIsBelowTheLastRemovedElseAbove) {
    EXPECT_EQ(LibrarySelection::successor(ids({1, 3}), rows), rows[4]);
    EXPECT_EQ(LibrarySelection::successor(ids({4, 5}), rows), rows[3]);
    EXPECT_EQ(LibrarySelection::successor(ids({0, 1, 2, 3, 4, 5}), rows), std::nullopt);
    EXPECT_EQ(LibrarySelection::successor({QUuid::createUuid()}, rows), std::nullopt);
    EXPECT_EQ(LibrarySelection::dragIDs(rows[0], ids({3, 1}), rows), (std::vector<QUuid>{rows[0]}));
    EXPECT_EQ(LibrarySelection::dragIDs(rows[3], ids({3, 1}), rows), (std::vector<QUuid>{rows[1], rows[3]}));
}

TEST_F(LibrarySelectionTest, FocusNeedsALiveTableThatAccepts) {
    EXPECT_FALSE(selection.focusTable(rows[0]));
    bool accepts = false;
    auto table = std::make_unique<QObject>();
    selection.setTable(table.get(), [&] { return accepts; });
    EXPECT_FALSE(selection.focusTable(rows[0]));
    accepts = true;
    EXPECT_TRUE(selection.focusTable(rows[0]));
    EXPECT_EQ(selection.ids(), ids({0}));
    EXPECT_FALSE(selection.anchor);
    EXPECT_TRUE(selection.focusTable(rows[2]));  // a selection is left alone
    EXPECT_EQ(selection.ids(), ids({0}));
    table.reset();
    EXPECT_FALSE(selection.focusTable(std::nullopt));
}

}  // namespace
}  // namespace marovelle
