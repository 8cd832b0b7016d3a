#pragma once

#include "audio/engine/DJPowerStatus.h"

#include <QObject>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace marovelle {

class Clock;
class PowerSources;

// Keeps the internal battery's status for the DJ top bar, refreshed when the system reports a
// power change and, without such reports, once a minute. Main thread.
class DJPowerMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 60000;

    DJPowerMonitor(PowerSources& sources, Clock& clock, QObject* parent = nullptr);
    ~DJPowerMonitor() override;

    const std::optional<DJPowerStatus>& status() const { return status_; }
    void refresh();

    // The status the descriptions give: the first present internal battery with usable capacities.
    static std::optional<DJPowerStatus> readStatus(const std::vector<QVariantMap>& descriptions);

signals:
    void statusChanged();

private:
    PowerSources& sources_;
    Clock& clock_;
    quint64 poll_ = 0;
    std::optional<DJPowerStatus> status_;
};

} // namespace marovelle
