#include "audio/midi/DeckLayerNotice.h"

#include "platform/work/Clock.h"

#include <cmath>

namespace marovelle {

DeckLayerNotice::DeckLayerNotice(Clock& clock, double seconds, QObject* parent)
    : QObject(parent), m_clock(clock), m_seconds(seconds) {}

DeckLayerNotice::~DeckLayerNotice() {
    if (m_expiry)
        m_clock.cancel(m_expiry);
}

void DeckLayerNotice::show(Side side, int layer) {
    if (layer < 3) {
        if (m_hint && m_hint->side == side)
            clear();
        return;
    }
    m_hint = Hint{side, layer, QUuid::createUuid()};
    emit hintChanged();
    // Only the newest showing has a pending expiry; an older one could not match any more.
    if (m_expiry)
        m_clock.cancel(m_expiry);
    const QUuid id = m_hint->id;
    m_expiry = m_clock.after(int(std::lround(m_seconds * 1000)), [this, id] {
        m_expiry = 0;
        if (m_hint && m_hint->id == id) {
            m_hint.reset();
            emit hintChanged();
        }
    });
}

void DeckLayerNotice::clear() {
    if (!m_hint)
        return;
    m_hint.reset();
    emit hintChanged();
}

}  // namespace marovelle
