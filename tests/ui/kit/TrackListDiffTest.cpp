#include <gtest/gtest.h>

#include "ui/kit/tracktable/TrackListDiff.h"

using namespace marovelle;

namespace {

std::vector<QUuid> ids(int count) {
    std::vector<QUuid> list;
    for (int i = 0; i < count; ++i)
        list.push_back(QUuid::createUuid());
    return list;
}

std::vector<QUuid> pick(const std::vector<QUuid>& from, std::initializer_list<int> indices) {
    std::vector<QUuid> list;
    for (int i : indices)
        list.push_back(from[size_t(i)]);
    return list;
}

}  // namespace

TEST(TrackListDiff, StepsAreRangesThatLeadToTheNewList) {
    const auto a = ids(12);
    const auto fresh = ids(3);
    std::vector<QUuid> appended = a;
    appended.insert(appended.end(), fresh.begin(), fresh.end());
    std::vector<QUuid> inserted = a;
    inserted.insert(inserted.begin() + 4, fresh.begin(), fresh.end());
    struct Case {
        const char* name;
        std::vector<QUuid> after;
        int removes, moves, inserts;
        bool reset;
    };
    const Case cases[] = {
        {"same", a, 0, 0, 0, false},
        {"appended", appended, 0, 0, 1, false},
        {"inserted in the middle", inserted, 0, 0, 1, false},
        {"two ranges removed", pick(a, {0, 3, 4, 8, 9, 10, 11}), 2, 0, 0, false},
        {"last to the front", pick(a, {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0, 1, 0, false},
        {"a block moved", pick(a, {0, 5, 6, 7, 1, 2, 3, 4, 8, 9, 10, 11}), 0, 1, 0, false},
        {"removed, moved and added", [&] {
             auto l = pick(a, {2, 0, 1, 5, 6, 7, 8, 9, 10, 11});
             l.push_back(fresh[0]);
             return l;
         }(), 1, 1, 1, false},
        {"reversed", pick(a, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), 0, 0, 0, true},
        {"a repeated id", pick(a, {0, 1, 1, 2}), 0, 0, 0, true},
        {"emptied", {}, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        const TrackListDiff diff = TrackListDiff::between(a, c.after);
        EXPECT_EQ(diff.reset, c.reset) << c.name;
        int removes = 0, moves = 0, inserts = 0;
        for (const auto& step : diff.steps) {
            removes += step.kind == TrackListDiff::Kind::remove;
            moves += step.kind == TrackListDiff::Kind::move;
            inserts += step.kind == TrackListDiff::Kind::insert;
        }
        EXPECT_EQ(removes, c.removes) << c.name;
        EXPECT_EQ(moves, c.moves) << c.name;
        EXPECT_EQ(inserts, c.inserts) << c.name;
        EXPECT_EQ(TrackListDiff::applied(a, diff, c.after), c.after) << c.name;
    }
}
