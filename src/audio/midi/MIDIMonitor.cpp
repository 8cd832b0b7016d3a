#include "audio/midi/MIDIMonitor.h"

#include "platform/work/Clock.h"

namespace marovelle {

MIDIMonitor::MIDIMonitor(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

MIDIMonitor::~MIDIMonitor() {
    if (m_scheduled)
        m_clock.cancel(m_scheduled);
}

void MIDIMonitor::record(const MIDIMessage& message, std::optional<DJControl> control, bool known) {
    m_pending = Pending{message, control, known};
    ++m_pendingCount;
    schedule();
}

void MIDIMonitor::showInjected(const QString& text) {
    m_pending.reset();
    m_lastMessage = text;
    emit changed();
    ++m_pendingCount;
    schedule();
}

void MIDIMonitor::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = m_clock.after(flushMs, [this] { flush(); });
}

void MIDIMonitor::flush() {
    m_scheduled = 0;
    if (m_pending) {
        m_lastMessage = describe(m_pending->message, m_pending->control);
        m_lastWasKnown = m_pending->known;
        m_lastControl = m_pending->control;
    }
    m_activity += m_pendingCount;
    m_pendingCount = 0;
    emit changed();
}

QString MIDIMonitor::describe(const MIDIMessage& m, std::optional<DJControl> control) {
    QString kind;
    switch (m.status >> 4) {
    case 0x8: case 0x9: kind = QStringLiteral("Note"); break;
    case 0xB: kind = QStringLiteral("CC"); break;
    case 0xE: kind = QStringLiteral("Bend"); break;
    default: kind = QStringLiteral("%1").arg(m.type(), 2, 16, QLatin1Char('0')).toUpper(); break;
    }
    QString text = QStringLiteral("%1 %2 · Kan. %3 = %4").arg(kind).arg(m.data1).arg(m.channel() + 1).arg(m.data2);
    if (control)
        text += QStringLiteral(" → ") + djcontrol::label(*control);
    return text;
}

}  // namespace marovelle
