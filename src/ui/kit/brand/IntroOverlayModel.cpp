#include "ui/kit/brand/IntroOverlayModel.h"

#include "text/TextLookup.h"
#include "ui/kit/KitServices.h"

namespace marovelle {

IntroOverlayModel::IntroOverlayModel(QObject* parent) : QObject(parent) {}

IntroOverlayModel::~IntroOverlayModel() {
    // A cancelled wait calls nothing.
    if (m_clock && m_hold)
        m_clock->cancel(m_hold);
}

void IntroOverlayModel::setFull(bool full) {
    if (full == m_full)
        return;
    m_full = full;
    emit fullChanged();
}

void IntroOverlayModel::setReduceMotion(bool reduce) {
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

QString IntroOverlayModel::skipText() const { return localizedText(QStringLiteral("Klicken zum Überspringen")); }

int IntroOverlayModel::holdMs(bool full, bool reduceMotion) { return (full ? 4200 : 1800) + (reduceMotion ? 200 : 780); }

void IntroOverlayModel::start() {
    if (KitServices* services = KitServices::of(this))
        start(services->clock());
}

void IntroOverlayModel::start(Clock& clock) {
    if (m_clock && m_hold)
        m_clock->cancel(m_hold);
    m_clock = &clock;
    m_hold = clock.after(holdMs(m_full, m_reduceMotion), [this] {
        m_hold = 0;
        leave();
    });
}

void IntroOverlayModel::leave() {
    if (m_leaving)
        return;
    m_leaving = true;
    const bool advanced = m_phase == Splash;
    if (advanced)
        m_phase = Revealing;
    emit leavingChanged();
    if (advanced)
        emit phaseChanged();
}

void IntroOverlayModel::finish() {
    if (m_finished)
        return;
    m_finished = true;
    const bool advanced = m_phase == Revealing;
    if (advanced)
        m_phase = Ready;
    emit finishedChanged();
    if (advanced)
        emit phaseChanged();
}

}  // namespace marovelle
