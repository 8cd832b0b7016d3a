#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/DJEngine.h"
#include "library/playlists/TrackDrag.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "ui/kit/tracktable/TrackListController.h"
#include "ui/kit/tracktable/TrackListView.h"

using namespace marovelle;
using namespace Qt::StringLiterals;

namespace {

Job track(const QString& title, std::optional<int> rating = std::nullopt) {
    Job job;
    job.title = title;
    job.rating = rating;
    job.duration = 200;
    job.outputPath = QStringLiteral("/music/%1.mp3").arg(title);
    return job;
}

std::vector<Job> tracks(int count) {
    std::vector<Job> jobs;
    for (int i = 0; i < count; ++i)
        jobs.push_back(track(QStringLiteral("Track %1").arg(i)));
    return jobs;
}

TrackListView::Inputs inputs(std::vector<Job> jobs) {
    TrackListView::Inputs in;
    in.jobs = std::move(jobs);
    in.sort = TrackSort::title;
    return in;
}

// Every change announcement a model can make, counted.
struct Announcements {
    explicit Announcements(TrackListView& list)
        : changed(&list, &QAbstractItemModel::dataChanged),
          inserted(&list, &QAbstractItemModel::rowsInserted),
          removed(&list, &QAbstractItemModel::rowsRemoved),
          moved(&list, &QAbstractItemModel::rowsMoved),
          reset(&list, &QAbstractItemModel::modelReset),
          layout(&list, &QAbstractItemModel::layoutChanged) {}
    int total() const {
        return int(changed.count() + inserted.count() + removed.count() + moved.count() + reset.count() + layout.count());
    }
    QSignalSpy changed, inserted, removed, moved, reset, layout;
};

std::vector<QString> titles(const TrackListView& list) {
    std::vector<QString> out;
    for (int i = 0; i < list.rowCount(); ++i)
        out.push_back(list.rowAt(i)->title);
    return out;
}

}  // namespace

TEST(TrackListView, AnUnchangedUpdateAnnouncesNothing) {
    TrackListView list;
    list.setWidth(900);
    const std::vector<Job> jobs = tracks(50);
    list.apply(inputs(jobs));
    Announcements spy(list);
    QSignalSpy columns(&list, &TrackListView::columnsChanged);
    list.apply(inputs(jobs));
    EXPECT_EQ(spy.total(), 0);
    EXPECT_EQ(columns.count(), 0);
}

TEST(TrackListView, AChangedRatingAnnouncesOnlyItsRowAndKeepsTheSelection) {
    TrackListView list;
    std::vector<Job> jobs = tracks(50);
    list.apply(inputs(jobs));
    list.selectRow(7);
    Announcements spy(list);
    jobs[20].rating = 4;
    list.apply(inputs(jobs));
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 20);
    EXPECT_EQ(spy.changed[0][1].toModelIndex().row(), 20);
    EXPECT_EQ(spy.total(), 1);
    EXPECT_EQ(list.selectedRow(), 7);
    EXPECT_EQ(list.rowAt(20)->rating, 4);
}

// The library hands out one shared list: a job it did not change is the same element, and
// its row is not announced, while match and note, which depend on more than the job, are
// asked anew on every pass.
TEST(TrackListView, ASharedListKeepsTheRowsOfUnchangedJobsAndAsksForTheirMatchAgain) {
    TrackListView list;
    const JobList library(tracks(6));
    double tempo = 0;
    const auto withMatch = [&](JobList jobs) {
        TrackListView::Inputs in = inputs({});
        in.jobs = std::move(jobs);
        in.match = [&](const Job& job) {
            return job.title == u"Track 2" && tempo > 0 ? TrackBrowserMatch::tempo : TrackBrowserMatch::none;
        };
        return in;
    };
    list.apply(withMatch(library));

    {  // The deck's tempo changes: only the row whose match changed is announced.
        tempo = 124;
        Announcements spy(list);
        list.apply(withMatch(library));
        ASSERT_EQ(spy.total(), 1);
        EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 2);
        EXPECT_EQ(list.rowAt(2)->match, TrackBrowserMatch::tempo);
    }
    {  // One job rated in the library, and the list reversed: every row shows its own job.
        JobList::Draft draft(library);
        draft.edit(4).rating = 5;
        const JobList rated = std::move(draft).finish();
        std::vector<JobList::Element> reversed;
        for (size_t i = rated.size(); i-- > 0;)
            reversed.push_back(rated.element(i));
        list.apply(withMatch(JobList::fromElements(reversed)));
        std::vector<QString> shown;
        for (int i = 0; i < list.rowCount(); ++i) {
            const TrackListRow& row = *list.rowAt(i);
            shown.push_back(row.title + (row.rating ? QStringLiteral(" *%1").arg(*row.rating) : QString()));
        }
        EXPECT_EQ(shown, (std::vector<QString>{u"Track 5"_s, u"Track 4 *5"_s, u"Track 3"_s, u"Track 2"_s, u"Track 1"_s,
                                               u"Track 0"_s}));
        EXPECT_EQ(list.rowAt(3)->match, TrackBrowserMatch::tempo);
    }
}

TEST(TrackListView, StructuralUpdatesAreRangesAndTheSelectedTrackStaysSelected) {
    TrackListView list;
    const std::vector<Job> jobs = tracks(10);
    list.apply(inputs(jobs));
    list.selectRow(4);

    {  // Two tracks appended: one insertion at the end.
        Announcements spy(list);
        std::vector<Job> more = jobs;
        more.push_back(track(QStringLiteral("New A")));
        more.push_back(track(QStringLiteral("New B")));
        list.apply(inputs(more));
        ASSERT_EQ(spy.inserted.count(), 1);
        EXPECT_EQ(spy.inserted[0][1].toInt(), 10);
        EXPECT_EQ(spy.inserted[0][2].toInt(), 11);
        EXPECT_EQ(spy.total(), 1);
    }
    {  // Back to the ten, with tracks 1 and 2 gone: two removals, the selection moves up.
        Announcements spy(list);
        std::vector<Job> fewer = jobs;
        fewer.erase(fewer.begin() + 1, fewer.begin() + 3);
        list.apply(inputs(fewer));
        EXPECT_EQ(spy.removed.count(), 2);
        EXPECT_EQ(spy.inserted.count() + spy.reset.count(), 0);
        EXPECT_EQ(list.selectedRow(), 2);
        EXPECT_EQ(list.selectedJob()->title, u"Track 4");
    }
    {  // The last track moved to the front: one move, no reset.
        std::vector<Job> order = jobs;
        std::rotate(order.begin(), order.end() - 1, order.end());
        list.apply(inputs(jobs));
        Announcements spy(list);
        list.apply(inputs(order));
        EXPECT_EQ(spy.moved.count(), 1);
        EXPECT_EQ(spy.reset.count(), 0);
        EXPECT_EQ(titles(list).front(), u"Track 9");
        EXPECT_EQ(list.selectedJob()->title, u"Track 4");
        EXPECT_EQ(list.selectedRow(), 5);
    }
    {  // Twenty reversed: too many moves, one reset; the track stays selected at its new index.
        const std::vector<Job> twenty = tracks(20);
        list.apply(inputs(twenty));
        list.selectRow(4);
        Announcements spy(list);
        list.apply(inputs(std::vector<Job>(twenty.rbegin(), twenty.rend())));
        EXPECT_EQ(spy.reset.count(), 1);
        EXPECT_EQ(spy.total(), 1);
        EXPECT_EQ(list.selectedRow(), 15);
        EXPECT_EQ(list.selectedJob()->title, u"Track 4");
    }
}

// Views read rows while the model announces a change: they must see the rows as they now are.
TEST(TrackListView, RowsReadDuringAnAnnouncementAreTheNewOnes) {
    TrackListView list;
    const std::vector<Job> jobs = tracks(4);
    list.apply(inputs(jobs));
    for (int i = 0; i < list.rowCount(); ++i)
        list.rowAt(i);  // shown once
    std::vector<std::vector<QString>> seen;
    const auto read = [&] { seen.push_back(titles(list)); };
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, read);
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, read);
    QObject::connect(&list, &QAbstractItemModel::rowsMoved, read);

    // One update that removes, moves and inserts: each announcement sees its own step done.
    std::vector<Job> changed = {jobs[3], jobs[0], jobs[2]};
    changed.insert(changed.begin() + 1, track(QStringLiteral("New")));
    list.apply(inputs(changed));
    EXPECT_EQ(seen, (std::vector<std::vector<QString>>{
                        {u"Track 0"_s, u"Track 2"_s, u"Track 3"_s},
                        {u"Track 3"_s, u"Track 0"_s, u"Track 2"_s},
                        {u"Track 3"_s, u"New"_s, u"Track 0"_s, u"Track 2"_s},
                    }));
}

TEST(TrackListView, RowMetricsFollowDensityAndCompact) {
    struct Case {
        TrackDensity::Value density;
        bool compact;
        double height;
        double spacing;
    };
    const Case cases[] = {{TrackDensity::comfortable, false, 38, 3}, {TrackDensity::comfortable, true, 46, 3},
                          {TrackDensity::tight, false, 30, 2},       {TrackDensity::tight, true, 30, 2},
                          {TrackDensity::list, false, 24, 1},        {TrackDensity::list, true, 24, 1}};
    for (const Case& c : cases) {
        TrackListView list;
        TrackListView::Inputs in = inputs(tracks(3));
        in.density = c.density;
        in.compact = c.compact;
        list.apply(std::move(in));
        EXPECT_EQ(list.rowHeight(), c.height) << int(c.density) << c.compact;
        EXPECT_EQ(list.rowSpacing(), c.spacing) << int(c.density) << c.compact;
    }
    // No sort key: no header.
    TrackListView list;
    TrackListView::Inputs in = inputs(tracks(3));
    in.sort.reset();
    list.apply(std::move(in));
    EXPECT_FALSE(list.headerVisible());
}

TEST(TrackListView, MovingTheSelectionSelectsScrollsAndBouncesAtTheEnds) {
    TrackListView list;
    list.apply(inputs(tracks(5)));
    QSignalSpy scrolls(&list, &TrackListView::scrollRequested);
    QSignalSpy bounces(&list, &TrackListView::bounceRequested);

    list.move(1);  // nothing selected: the first row
    EXPECT_EQ(list.selectedRow(), 0);
    list.setHoveredRow(-1);
    list.move(-1);  // at the top: bounce upwards, selection kept
    EXPECT_EQ(list.selectedRow(), 0);
    ASSERT_EQ(bounces.count(), 1);
    EXPECT_FALSE(bounces[0][0].toBool());

    TrackListView other;
    other.apply(inputs(tracks(5)));
    other.move(-1);  // nothing selected: the last row
    EXPECT_EQ(other.selectedRow(), 4);
    QSignalSpy otherBounces(&other, &TrackListView::bounceRequested);
    other.move(1);
    ASSERT_EQ(otherBounces.count(), 1);
    EXPECT_TRUE(otherBounces[0][0].toBool());

    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls[0][0].toInt(), 0);

    TrackListView empty;
    empty.move(1);
    EXPECT_EQ(empty.selectedRow(), -1);
}

TEST(TrackListView, KeysAndActivation) {
    TrackListView list;
    TrackListView::Inputs in = inputs(tracks(3));
    QStringList activated;
    in.activate = [&](const Job& job) { activated << job.title; };
    list.apply(std::move(in));

    struct Case {
        int key;
        int modifiers;
        bool handled;
    };
    const Case cases[] = {{Qt::Key_Down, 0, true},
                          {Qt::Key_Up, 0, true},
                          {Qt::Key_Down, Qt::ShiftModifier, false},
                          {Qt::Key_Up, Qt::ControlModifier, false},
                          {Qt::Key_Return, 0, true},
                          {Qt::Key_Return, Qt::ControlModifier, true},
                          {Qt::Key_Enter, Qt::KeypadModifier, true},
                          {Qt::Key_Space, 0, false},
                          {Qt::Key_Escape, 0, false},
                          {Qt::Key_Delete, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(list.handleKey(c.key, c.modifiers), c.handled) << c.key << " " << c.modifiers;
    // Down then up left the first row selected; three activations of it.
    EXPECT_EQ(activated, QStringList(3, QStringLiteral("Track 0")));

    // Without an activation the first row button acts; a double click below the rows does nothing.
    TrackListView buttons;
    TrackListView::Inputs withActions = inputs(tracks(3));
    QStringList performed;
    withActions.actions = {TrackRowAction{QStringLiteral("a"), QStringLiteral("A"), std::nullopt, Qt::red,
                                          QStringLiteral("Auf Deck A"), [&](const Job& j) { performed << j.title; }}};
    buttons.apply(std::move(withActions));
    buttons.doubleClicked(2);
    buttons.doubleClicked(3);
    buttons.activateSelection();  // nothing selected
    EXPECT_EQ(performed, QStringList{QStringLiteral("Track 2")});
}

TEST(TrackListView, ScrollTargetKeepsOneRowOfMarginInView) {
    TrackListView list;
    list.apply(inputs(tracks(100)));  // rows of 38 with 3 between: a pitch of 41
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int row;
        double visibleY;
        double expected;
    };
    const Case cases[] = {
        {"neighbours visible", 5, 0, nan},
        {"at the bottom edge", 9, 0, 9 * 41 + 38 + 41 - 400},
        {"above the view", 10, 800, 9 * 41},
        {"first row", 0, 300, 0},
        {"last row clamps to the end", 99, 0, 100 * 41 - 400},
    };
    for (const Case& c : cases) {
        const double target = list.scrollTarget(c.row, c.visibleY, 400, 100 * 41);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(target)) << c.name;
        else
            EXPECT_DOUBLE_EQ(target, c.expected) << c.name;
    }
}

TEST(TrackListView, PlayedMarksFollowTheEnginesSession) {
    ManualClock clock;
    BackgroundWork work;
    DJEngine::Options offline;
    offline.offline = true;
    DJEngine first(work, clock, offline), second(work, clock, offline);
    std::vector<Job> jobs = tracks(4);
    first.session()->markPlayed(jobs[1].id);

    TrackListView list;
    list.setWidth(800);
    TrackListView::Inputs in = inputs(jobs);
    in.engine = &first;
    list.apply(std::move(in));
    EXPECT_TRUE(list.rowMarks(jobs[1].id).played);
    EXPECT_EQ(list.columns().playedSlot, 13);

    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    first.session()->markPlayed(jobs[3].id);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 3);

    // A new engine: the old one's session no longer counts, the new one's at once.
    second.session()->markPlayed(jobs[0].id);
    TrackListView::Inputs next = inputs(jobs);
    next.engine = &second;
    list.apply(std::move(next));
    EXPECT_TRUE(list.rowMarks(jobs[0].id).played);
    EXPECT_FALSE(list.rowMarks(jobs[1].id).played);
    changes.clear();
    first.session()->markPlayed(jobs[2].id);
    EXPECT_EQ(changes.count(), 0);
    work.shutdown();
}

TEST(TrackListView, RemotePrelistenSelectsTheRowAndProgressTouchesTwoRows) {
    TrackListView list;
    TrackListController controller;
    std::vector<Job> jobs = tracks(6);
    QStringList remote;
    controller.remotePreview = [&](const Job& job, std::optional<double> fraction) {
        remote << job.title + (fraction ? QStringLiteral("@%1").arg(*fraction) : QString());
    };
    TrackListView::Inputs in = inputs(jobs);
    in.controller = &controller;
    list.apply(std::move(in));
    EXPECT_EQ(controller.list(), &list);

    list.startPreview(jobs[3].id, 0.5);
    EXPECT_EQ(remote, QStringList{QStringLiteral("Track 3@0.5")});
    EXPECT_EQ(list.selectedRow(), 3);

    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    controller.setRemotePreviewProgress({jobs[1].id, 10, 200, true, false});
    controller.setRemotePreviewProgress({jobs[1].id, 11, 200, true, false});
    controller.setRemotePreviewProgress({jobs[4].id, 0, 200, false, true});
    QList<int> rows;
    for (const auto& c : changes)
        rows << c[0].toModelIndex().row();
    EXPECT_EQ(rows, (QList<int>{1, 1, 1, 4}));
    EXPECT_FALSE(list.data(list.index(1, 0), TrackListView::PreviewingRole).toBool());
    EXPECT_TRUE(list.data(list.index(4, 0), TrackListView::PreviewingRole).toBool());

    // A track that left the list is dropped without a word.
    list.startPreview(QUuid::createUuid(), std::nullopt);
    EXPECT_EQ(remote.size(), 1);
}

TEST(TrackListView, RowLookPrelistenWinsOverSelectionAndSelectionOverHover) {
    const auto plain = TrackListView::rowLook(false, false, false);
    const auto hovered = TrackListView::rowLook(true, false, false);
    const auto selected = TrackListView::rowLook(true, true, false);
    const auto both = TrackListView::rowLook(false, true, true);
    EXPECT_NEAR(plain.fill.alphaF(), 0.025, 1e-3);
    EXPECT_NEAR(plain.stroke.alphaF(), 0.0, 1e-3);
    EXPECT_NEAR(hovered.fill.alphaF(), 0.075, 1e-3);
    EXPECT_NEAR(hovered.stroke.alphaF(), 0.09, 1e-3);
    EXPECT_NEAR(selected.fill.alphaF(), 0.24, 1e-3);
    EXPECT_EQ(selected.radius, 10);
    EXPECT_NEAR(both.fill.alphaF(), 0.18, 1e-3);
    EXPECT_NEAR(both.stroke.alphaF(), 0.48, 1e-3);
    EXPECT_EQ(both.radius, 12);
    EXPECT_NE(both.fill.rgb(), selected.fill.rgb());  // teal, not indigo
}

TEST(TrackListView, HeaderGripsChangeTheSharesWithinTheirLimits) {
    TrackListView list;
    list.setWidth(1000);
    std::vector<std::pair<TrackListGrip, double>> reported;
    TrackListView::Inputs in = inputs(tracks(5));
    in.onShare = [&](TrackListGrip grip, double share) { reported.emplace_back(grip, share); };
    list.apply(std::move(in));
    const TrackColumns before = list.columns();

    list.resizeShare(TrackListGrip::text, -500);  // far left: held at 0.28
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(list.textShare(), 0.28);
    EXPECT_NE(list.columns(), before);
    const double at = list.columns().contentX + 0.28 * list.columns().contentWidth - 5;
    list.resizeShare(TrackListGrip::text, at + 0.0001);  // a change of 0.0005 or less
    EXPECT_EQ(reported.size(), 1u);

    list.resizeShare(TrackListGrip::artist, -1000);  // artist share held at 0.7
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1].first, TrackListGrip::artist);
    EXPECT_DOUBLE_EQ(reported[1].second, 0.7);
}

TEST(TrackListView, MenuChoicesActOnTheCurrentTrack) {
    TrackListView list;
    std::vector<Job> jobs = tracks(3);
    jobs[1].rating = 4;
    std::vector<std::pair<QString, std::optional<int>>> rated;
    TrackListView::Inputs in = inputs(jobs);
    in.rate = [&](const Job& job, std::optional<int> rating) { rated.emplace_back(job.title, rating); };
    list.apply(std::move(in));
    const QString id = jobs[1].id.toString(QUuid::WithoutBraces);

    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("5"), id});
    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("0"), id});    // withdrawal
    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("+6"), id});
    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("5x"), id});   // not a number
    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("5"), QStringLiteral("no-id")});
    list.menuChoose(QStringLiteral("rate"), {QStringLiteral("5")});        // malformed
    list.menuChoose(QStringLiteral("rate"),
                    {QStringLiteral("5"), QUuid::createUuid().toString(QUuid::WithoutBraces)});  // gone
    ASSERT_EQ(rated.size(), 3u);
    EXPECT_EQ(rated[0], std::make_pair(QStringLiteral("Track 1"), std::optional<int>(5)));
    EXPECT_EQ(rated[1].second, std::nullopt);
    EXPECT_EQ(rated[2].second, 6);
    // The menu of the row offers the rating, marked at 4.
    const QVariantList menu = list.menuItems(1);
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.back().toMap().value(QStringLiteral("kind")).toString(), u"submenu");
    EXPECT_TRUE(list.menuItems(3).isEmpty());  // below the last row
}

TEST(TrackListView, DraggingWritesOneTrackDragOfTheRow) {
    TrackListView list;
    std::vector<Job> jobs = tracks(2);
    TrackListView::Inputs in = inputs(jobs);
    list.apply(std::move(in));
    EXPECT_EQ(list.dragData(0), nullptr);  // not draggable

    TrackListView::Inputs draggable = inputs(jobs);
    draggable.draggable = true;
    list.apply(std::move(draggable));
    std::unique_ptr<QMimeData> data(list.dragData(1));
    ASSERT_NE(data, nullptr);
    const auto payload = TrackDrag::decoded(data->data(QStringLiteral("app.marovelle.track")));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->id, jobs[1].id);
    EXPECT_FALSE(payload->selection);
    EXPECT_EQ(list.dragData(2), nullptr);

    const QString sixty(60, u'x');
    EXPECT_EQ(TrackListView::dragLabel(sixty), QStringLiteral("♪  ") + QString(46, u'x') + QStringLiteral("…"));
    EXPECT_EQ(TrackListView::dragLabel(QString(48, u'y')), QStringLiteral("♪  ") + QString(48, u'y'));
    const QImage image = TrackListView::dragImage(QStringLiteral("Night Drive"), 2);
    EXPECT_EQ(image.height(), 56);
}
