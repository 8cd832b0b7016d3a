#include "audio/midi/MIDIEventDelivery.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

using enum DJControl;
using Kind = ControlEvent::Kind;

ControlEvent ev(DJControl c, double v, Kind k, std::optional<double> p = std::nullopt) { return {c, v, k, p, false}; }

TEST(MIDIEventDeliveryTest, AdjacentFaderValuesAndSameWayStepsMerge) {
    const struct {
        const char* what;
        std::vector<ControlEvent> in, out;
    } cases[] = {
        {"newest position wins",
         {ev(volumeA, 0.40, Kind::absolute), ev(volumeA, 0.45, Kind::absolute), ev(volumeA, 0.50, Kind::absolute)},
         {ev(volumeA, 0.50, Kind::absolute)}},
        {"steps add up by direction",
         {ev(jogA, 1, Kind::relative), ev(jogA, 2, Kind::relative), ev(jogA, -1, Kind::relative), ev(jogA, -1, Kind::relative)},
         {ev(jogA, 3, Kind::relative), ev(jogA, -2, Kind::relative)}},
        {"different parameters stay apart",
         {ev(jogA, 1, Kind::relative, 1), ev(jogA, 1, Kind::relative, 2)},
         {ev(jogA, 1, Kind::relative, 1), ev(jogA, 1, Kind::relative, 2)}},
        {"only adjacent events merge",
         {ev(volumeA, 0.1, Kind::absolute), ev(volumeB, 0.1, Kind::absolute), ev(volumeA, 0.2, Kind::absolute)},
         {ev(volumeA, 0.1, Kind::absolute), ev(volumeB, 0.1, Kind::absolute), ev(volumeA, 0.2, Kind::absolute)}},
        {"buttons never merge", {ev(cueA, 1, Kind::button), ev(cueA, 0, Kind::button)}, {ev(cueA, 1, Kind::button), ev(cueA, 0, Kind::button)}},
    };
    for (const auto& c : cases) {
        MIDIEventDelivery d;
        auto events = c.in;
        d.process(events);
        EXPECT_EQ(events, c.out) << c.what;
    }
}

TEST(MIDIEventDeliveryTest, HeldControlsAreReleasedOnceInNameOrder) {
    MIDIEventDelivery d;
    std::vector<ControlEvent> batch{ev(cueA, 1, Kind::button), ev(cueA, 0, Kind::button), ev(cueB, 1, Kind::button),
                                    ev(censorA, 1, Kind::button), ev(jogTouchA, 1, Kind::button), ev(playA, 1, Kind::button)};
    d.process(batch);
    EXPECT_FALSE(d.isHeld(cueA));
    EXPECT_FALSE(d.isHeld(playA));
    const auto released = d.releaseAll();
    ASSERT_EQ(released.size(), 3u);
    EXPECT_EQ(released[0], (ControlEvent{censorA, 0, Kind::button, std::nullopt, true}));
    EXPECT_EQ(released[1].control, cueB);
    EXPECT_EQ(released[2].control, jogTouchA);
    EXPECT_TRUE(d.releaseAll().empty());
}

}  // namespace
}  // namespace marovelle
