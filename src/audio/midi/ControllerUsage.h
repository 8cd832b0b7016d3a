#pragma once

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include "audio/midi/ControlEvent.h"
#include "audio/midi/ControllerUsageEvent.h"
#include "audio/midi/ControllerUsagePayload.h"

namespace marovelle {

class Clock;

// Opt-in, anonymous daily statistics of which controllers are used and how: connections,
// connected time, unknown messages and the seconds in which each family of controls was
// touched. A day's counts sit under a random bucket that changes every UTC day and on every
// consent change; a loop posts them while the day runs. Main thread.
class ControllerUsage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setConsent NOTIFY enabledChanged)

public:
    // Delivers a payload; `done` runs on the main thread with whether it arrived.
    using Sender = std::function<void(const ControllerUsagePayload&, std::function<void(bool)> done)>;
    // Sends a body to the backend path; `done` as above.
    using Transport = std::function<void(const QString& path, const QByteArray& body, std::function<void(bool)> done)>;

    struct Day {
        QString day;
        QUuid bucket;
        std::map<QString, ControllerUsageEvent> events;
        QByteArray toJson() const;
        static std::optional<Day> fromJson(const QByteArray& bytes);
    };

    static constexpr int loopMs = 30'000;
    static inline const QString path = QStringLiteral("rest/v1/rpc/controller_usage_record");

    // `date` gives the wall clock for the day number; `clock` the monotonic time of durations.
    ControllerUsage(std::function<QDateTime()> date, Clock& clock, Sender sender, bool schedules = true,
                    QObject* parent = nullptr);
    ~ControllerUsage() override;

    // The default sender over a transport: with "MAROVELLE_DATA_DIR" set it succeeds at once.
    static Sender post(Transport transport);

    bool enabled() const { return m_enabled; }
    void setConsent(bool on);
    void connected(const ControllerUsageEvent& event);
    void disconnected(bool lost);
    void configurationChanged(ControllerUsageEvent::Mapping mapping, bool feedback);
    void recordControls(const std::vector<ControlEvent>& events, int unknownMessages);
    void rollOver();
    void add(ControllerUsageMetric metric, int amount);
    void sendIfDue();
    void accrueConnectedTime();

    const Day& pending() const { return m_pending; }
    const std::optional<ControllerUsageEvent>& active() const { return m_active; }
    int failures() const { return m_failures; }
    double nextAttempt() const { return m_nextAttempt; }
    bool loopRunning() const { return m_loop != 0; }
    const std::optional<ControllerUsagePayload>& lastSent() const { return m_lastSent; }

signals:
    void enabledChanged();

private:
    double now() const;
    QString today() const;
    Day newDay() const;
    void save();
    void startLoop();
    void stopLoop();

    std::function<QDateTime()> m_date;
    Clock& m_clock;
    Sender m_sender;
    bool m_schedules;
    bool m_enabled = false;
    quint64 m_loop = 0;
    Day m_pending;
    std::optional<ControllerUsageEvent> m_active;
    double m_connectedAt = 0;
    std::map<ControllerUsageMetric, qint64> m_lastActivity;
    bool m_sending = false;
    QUuid m_revision;
    std::optional<ControllerUsagePayload> m_lastSent;
    int m_failures = 0;
    double m_nextAttempt = 0;
};

}  // namespace marovelle
