#include <gtest/gtest.h>

#include "ui/kit/tracktable/TrackListController.h"
#include "ui/kit/tracktable/TrackListMenu.h"
#include "ui/kit/tracktable/TrackListView.h"

using namespace marovelle;

namespace {

QStringList titles(const std::vector<TrackListMenu::Item>& items) {
    QStringList out;
    for (const auto& item : items)
        out << (item.kind == TrackListMenu::Item::Kind::separator ? QStringLiteral("—") : item.title);
    return out;
}

Job finishedMP3() {
    Job job;
    job.title = QStringLiteral("Nacht");
    job.state = Job::State::done;
    job.outputPath = QStringLiteral("/music/Nacht.MP3");
    return job;
}

}  // namespace

TEST(TrackListMenu, ItemsFollowWhatTheListOffers) {
    Job job = finishedMP3();
    const std::vector<TrackRowAction> actions{
        {QStringLiteral("a"), QStringLiteral("A"), std::nullopt, Qt::blue, QStringLiteral("Auf Deck A laden"), {}}};
    TrackListMenu::Inputs in;
    in.id = job.id;
    in.job = &job;
    EXPECT_TRUE(TrackListMenu::build(in).empty());  // nothing offered: an empty menu

    in.preview = true;
    in.activate = true;
    in.actions = &actions;
    in.rate = true;
    in.editTags = true;
    EXPECT_EQ(titles(TrackListMenu::build(in)),
              (QStringList{QStringLiteral("Im Kopfhörer vorhören / pausieren"), QStringLiteral("—"),
                           QStringLiteral("Abspielen"), QStringLiteral("—"), QStringLiteral("Auf Deck A laden"),
                           QStringLiteral("—"), QStringLiteral("Bewerten"), QStringLiteral("—"),
                           QStringLiteral("Tags & Cover bearbeiten …")}));

    // Back to back: private prelisten even without a local player; with an engine, load.
    in.preview = false;
    in.remotePreview = true;
    in.engine = true;
    auto items = TrackListMenu::build(in);
    EXPECT_EQ(items[0].title, u"Privat vorhören / stoppen");
    EXPECT_EQ(items[2].title, u"Aufs freie Deck laden");

    // Rated 4: its word in the title, the check at 4, and the withdrawal at the end.
    job.rating = 4;
    items = TrackListMenu::build(in);
    const auto& rating = items[6];
    EXPECT_EQ(rating.title, u"Bewertung: Stark");
    EXPECT_EQ(rating.icon, u"record.circle.fill");
    EXPECT_EQ(titles(rating.children).first(), u"6 · Waffe");
    EXPECT_TRUE(rating.children[2].checked);  // 4 · Stark
    EXPECT_EQ(rating.children.back().title, u"Bewertung zurücknehmen");
    EXPECT_EQ(rating.children.back().payload.first(), u"0");
    // A rating outside 1…6: the word for 6, nothing checked, the withdrawal present.
    job.rating = 9;
    items = TrackListMenu::build(in);
    EXPECT_EQ(items[6].title, u"Bewertung: Waffe");
    EXPECT_TRUE(std::ranges::none_of(items[6].children, &TrackListMenu::Item::checked));
    EXPECT_EQ(items[6].children.back().title, u"Bewertung zurücknehmen");

    // No tag editor for a track whose file is missing or not an MP3.
    job.fileMissing = true;
    EXPECT_NE(titles(TrackListMenu::build(in)).last(), u"Tags & Cover bearbeiten …");
    job.fileMissing = false;
    job.outputPath = QStringLiteral("/music/Nacht.flac");
    EXPECT_NE(titles(TrackListMenu::build(in)).last(), u"Tags & Cover bearbeiten …");

    EXPECT_EQ(TrackListMenu::parseRating(QStringLiteral("-3")), -3);
    EXPECT_EQ(TrackListMenu::parseRating(QStringLiteral(" 3")), std::nullopt);
}

TEST(TrackListController, RoutesToTheRemoteFirstThenTheList) {
    TrackListController controller;
    EXPECT_FALSE(controller.hasRows());
    controller.move(1);  // neither: nothing happens
    EXPECT_FALSE(controller.selectedJob());

    // A pending focus request goes to the remote focus as soon as there is one.
    controller.requestFocus();
    EXPECT_TRUE(controller.wantsKeyboardFocus);
    int focused = 0;
    controller.setRemoteFocus([&] { ++focused; });
    EXPECT_EQ(focused, 1);
    EXPECT_FALSE(controller.wantsKeyboardFocus);

    TrackListView list;
    TrackListView::Inputs in;
    Job a, b;
    a.title = QStringLiteral("A");
    b.title = QStringLiteral("B");
    in.jobs = {a, b};
    in.controller = &controller;
    list.apply(std::move(in));
    EXPECT_TRUE(controller.hasRows());
    controller.move(1);
    EXPECT_EQ(controller.selectedJob()->title, u"A");
    // A remote selection that has no track falls back to the list's.
    controller.remoteSelected = [] { return std::optional<Job>(); };
    EXPECT_EQ(controller.selectedJob()->title, u"A");
    int moved = 0;
    controller.remoteMove = [&](int delta) { moved += delta; };
    controller.move(1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(list.selectedRow(), 0);

    // Cancel handlers: false without any, true at the first that handles it.
    EXPECT_FALSE(controller.cancel());
    int asked = 0;
    controller.setCancelHandler(QStringLiteral("search"), [&] { ++asked; return false; });
    controller.setCancelHandler(QStringLiteral("link"), [&] { ++asked; return true; });
    EXPECT_TRUE(controller.cancel());
    controller.setCancelHandler(QStringLiteral("link"), [&] { ++asked; return false; });  // replaced
    EXPECT_FALSE(controller.cancel());
    controller.removeCancelHandler(QStringLiteral("search"));
    controller.removeCancelHandler(QStringLiteral("link"));
    EXPECT_FALSE(controller.cancel());
}
