#include "audio/midi/MIDIEventDelivery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marovelle {

void MIDIEventDelivery::process(std::vector<ControlEvent>& events) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ControlEvent e = events[i];
        if (djcontrol::isMomentary(e.control))
            m_held.set(std::size_t(e.control), e.value > 0);
        if (out > 0) {
            ControlEvent& last = events[out - 1];
            const bool mergeable = last.control == e.control && last.kind == e.kind && e.kind != ControlEvent::Kind::button &&
                                   last.parameter == e.parameter &&
                                   (e.kind != ControlEvent::Kind::relative || std::signbit(last.value) == std::signbit(e.value));
            if (mergeable) {
                last.value = e.kind == ControlEvent::Kind::absolute ? e.value : last.value + e.value;
                continue;
            }
        }
        events[out++] = e;
    }
    events.resize(out);
}

std::vector<ControlEvent> MIDIEventDelivery::releaseAll() {
    std::vector<DJControl> held;
    for (DJControl c : djcontrol::allCases)
        if (m_held.test(std::size_t(c)))
            held.push_back(c);
    std::ranges::sort(held, [](DJControl a, DJControl b) { return std::strcmp(djcontrol::rawName(a), djcontrol::rawName(b)) < 0; });
    m_held.reset();
    std::vector<ControlEvent> releases;
    for (DJControl c : held)
        releases.push_back(ControlEvent{c, 0.0, ControlEvent::Kind::button, std::nullopt, true});
    return releases;
}

}  // namespace marovelle
