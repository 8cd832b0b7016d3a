#include <gtest/gtest.h>

#include "ui/kit/Palette.h"
#include "ui/kit/tracktable/TrackListHeaderView.h"
#include "ui/kit/tracktable/TrackListView.h"

using namespace marovelle;

namespace {

const TrackListHeaderView::Field& field(const TrackListHeaderView& header, TrackSort::Value sort) {
    for (const auto& f : header.fields())
        if (f.sort == sort)
            return f;
    throw std::logic_error("no field");
}

}  // namespace

TEST(TrackListHeader, LabelsStandAboveTheirColumns) {
    // Empty columns: only the title (at 8, 46 wide) and the BPM label (ending at 42).
    const auto empty = TrackListHeaderView::layoutFields(TrackColumns::empty());
    EXPECT_EQ(empty[0].text, QRectF(8, 4, 46, 12));
    EXPECT_EQ(empty[3].text, QRectF(-4, 4, 46, 12));
    EXPECT_EQ(std::ranges::count_if(empty, [](const auto& f) { return f.text.has_value(); }), 2);

    TrackColumns c = TrackColumns::empty();
    c.keyX = 600;
    c.bpmX = 640;
    const auto fields = TrackListHeaderView::layoutFields(c);
    // A right-aligned label of a 30-point column is 46 wide and ends at the column's edge.
    EXPECT_EQ(fields[2].text, QRectF(584, 4, 46, 12));
    EXPECT_EQ(fields[2].hit, QRectF(580, 0, 54, 20));
    EXPECT_FALSE(fields[4].text);  // no ratings in the list: no rating label
    EXPECT_TRUE(fields[4].hit.isEmpty());
}

TEST(TrackListHeader, GripsExistWithTheirColumns) {
    TrackColumns c = TrackColumns::empty();
    c.titleX = 44;
    c.titleWidth = 150;
    c.artistX = 206;
    c.artistWidth = 0;
    c.waveWidth = 0;
    EXPECT_FALSE(TrackListHeaderView::gripPosition(TrackListGrip::text, c));
    EXPECT_FALSE(TrackListHeaderView::gripPosition(TrackListGrip::artist, c));
    c.waveWidth = 120;
    EXPECT_EQ(TrackListHeaderView::gripPosition(TrackListGrip::text, c), 44 + 150 + 5);
    c.artistWidth = 4;  // the text grip at 215, the artist grip at 200
    EXPECT_EQ(TrackListHeaderView::gripPosition(TrackListGrip::text, c), 206 + 4 + 5);
    EXPECT_EQ(TrackListHeaderView::gripAt(205, c), TrackListGrip::artist);
    EXPECT_EQ(TrackListHeaderView::gripAt(211, c), TrackListGrip::text);
    EXPECT_EQ(TrackListHeaderView::gripAt(230, c), std::nullopt);
}

TEST(TrackListHeader, ClicksAskTheListAndDragsReportTheEdge) {
    TrackListView list;
    list.setWidth(1000);
    std::vector<TrackSort::Value> sorted;
    std::vector<double> shares;
    TrackListView::Inputs in;
    Job job;
    job.title = QStringLiteral("Nacht");
    job.analysis = AudioAnalysis{};
    job.analysis->bpm = 124;
    in.jobs = {job};
    in.sort = TrackSort::bpm;
    in.ascending = false;
    in.onSort = [&](TrackSort::Value key) { sorted.push_back(key); };
    in.onShare = [&](TrackListGrip, double share) { shares.push_back(share); };
    list.apply(std::move(in));
    TrackListHeaderView header;
    header.setList(&list);

    // The sort column: "BPM ↓" in the accent colour; the others white at 0.62.
    EXPECT_EQ(header.labelText(field(header, TrackSort::bpm)), u"BPM ↓");
    EXPECT_EQ(header.labelColour(field(header, TrackSort::bpm)).rgb(), Palette::color(Palette::Role::accent, true).rgb());
    EXPECT_NEAR(header.labelColour(field(header, TrackSort::title)).alphaF(), 0.62, 0.002);
    EXPECT_EQ(header.labelText(field(header, TrackSort::title)), u"TITEL");

    header.pointerPressed(field(header, TrackSort::title).hit.center());
    EXPECT_EQ(sorted, std::vector<TrackSort::Value>{TrackSort::title});
    EXPECT_EQ(list.sort(), TrackSort::bpm);  // the header changes nothing itself

    // Hover: within one label no restyle, to the next label a restyle and its tooltip.
    const int before = header.restyles();
    header.pointerMoved(field(header, TrackSort::title).hit.center());
    header.pointerMoved(field(header, TrackSort::title).hit.center() + QPointF(2, 0));
    EXPECT_EQ(header.restyles(), before + 1);
    header.pointerMoved(field(header, TrackSort::bpm).hit.center());
    EXPECT_EQ(header.toolTip(), u"BPM");
    EXPECT_NEAR(header.labelColour(field(header, TrackSort::title)).alphaF(), 0.62, 0.002);
    header.pointerExited();
    EXPECT_EQ(header.hovered(), std::nullopt);
    EXPECT_EQ(header.toolTip(), QString());
    const int exited = header.restyles();
    header.pointerExited();  // nothing hovered: nothing changes
    EXPECT_EQ(header.restyles(), exited);

    // Dragging the text grip: positions travel with the pointer; the edge shows at full.
    const double edge = *TrackListHeaderView::gripPosition(TrackListGrip::text, list.columns());
    header.pointerPressed(QPointF(edge + 2, 10));
    EXPECT_EQ(header.dragging(), TrackListGrip::text);
    EXPECT_EQ(header.edgeOpacity(TrackListGrip::text), 1);
    header.pointerDragged(edge + 2 + 30);
    header.pointerReleased();
    EXPECT_EQ(header.dragging(), std::nullopt);
    ASSERT_EQ(shares.size(), 1u);
    const TrackColumns& c = list.columns();
    EXPECT_NEAR(list.textShare(), std::min(std::max((edge + 30 - c.contentX + 5) / c.contentWidth, 0.28), c.textShareLimit), 1e-9);
}
