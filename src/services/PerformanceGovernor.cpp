#include "services/PerformanceGovernor.h"

namespace marovelle {

void PerformanceGovernor::setStance(Stance stance) {
    if (m_stance == stance)
        return;
    m_stance = stance;
    emit stanceChanged();
}

void PerformanceGovernor::setLive(bool live) {
    if (m_live == live)
        return;
    m_live = live;
    emit liveChanged();
}

bool PerformanceGovernor::allowsPreparation() const {
    switch (m_stance) {
    case Stance::free:
    case Stance::guarded:
        return true;
    case Stance::protective:
        return !m_live;
    case Stance::critical:
        return false;
    }
    return false;
}

}  // namespace marovelle
