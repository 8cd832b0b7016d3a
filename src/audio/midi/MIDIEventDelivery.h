#pragma once

#include <bitset>
#include <vector>

#include "audio/midi/ControlEvent.h"

namespace marovelle {

// Between the router and the handler: thins a batch (adjacent fader values of one control
// become the newest, adjacent jog steps of one direction add up) and remembers which
// momentary controls are held, so a cut connection can release them.
class MIDIEventDelivery {
public:
    // Thins `events` in place.
    void process(std::vector<ControlEvent>& events);
    // One cancelled release per held control, by raw value; empties the held set.
    std::vector<ControlEvent> releaseAll();
    bool isHeld(DJControl c) const { return m_held.test(std::size_t(c)); }

private:
    std::bitset<djcontrol::count> m_held;
};

}  // namespace marovelle
