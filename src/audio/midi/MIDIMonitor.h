#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "audio/midi/DJControl.h"
#include "audio/midi/MIDIMessage.h"

namespace marovelle {

class Clock;

// What the connected device sends, for the controller settings: the newest message as text,
// whether the profile knew it, the control it reached and a running count. Recording is cheap;
// the published values change at most once per 1/12 s however fast messages come. Main thread.
class MIDIMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastMessage READ lastMessageText NOTIFY changed)
    Q_PROPERTY(int activity READ activity NOTIFY changed)
    Q_PROPERTY(bool lastWasKnown READ lastWasKnown NOTIFY changed)

public:
    static constexpr int flushMs = 83;

    explicit MIDIMonitor(Clock& clock, QObject* parent = nullptr);
    ~MIDIMonitor() override;

    const std::optional<QString>& lastMessage() const { return m_lastMessage; }
    QString lastMessageText() const { return m_lastMessage.value_or(QString()); }
    int activity() const { return m_activity; }
    bool lastWasKnown() const { return m_lastWasKnown; }
    std::optional<DJControl> lastControl() const { return m_lastControl; }

    void record(const MIDIMessage& message, std::optional<DJControl> control, bool known);
    // An injected value: shown at once; the next flush only counts it.
    void showInjected(const QString& text);
    void flush();

    static QString describe(const MIDIMessage& message, std::optional<DJControl> control);

signals:
    void changed();

private:
    struct Pending {
        MIDIMessage message;
        std::optional<DJControl> control;
        bool known;
    };
    void schedule();

    Clock& m_clock;
    std::optional<QString> m_lastMessage;
    int m_activity = 0;
    bool m_lastWasKnown = true;
    std::optional<DJControl> m_lastControl;
    std::optional<Pending> m_pending;
    int m_pendingCount = 0;
    quint64 m_scheduled = 0;
};

}  // namespace marovelle
