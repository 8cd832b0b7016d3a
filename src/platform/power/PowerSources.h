#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace marovelle {

// The machine's power sources as description dictionaries with the keys "Type"
// ("InternalBattery" for a battery), "Is Present", "Current Capacity", "Max Capacity",
// "Power Source State" ("AC Power" or "Battery Power") and "Is Charging", read from the
// kernel's power-supply folder; and a signal when UPower reports a change on the system bus.
class PowerSources : public QObject {
    Q_OBJECT

public:
    // `root` is the power-supply folder ("/sys/class/power_supply" by default).
    explicit PowerSources(QString root = QString(), QObject* parent = nullptr);

    std::vector<QVariantMap> descriptions() const;

    // Listens to UPower; false when there is no system bus or no UPower.
    bool watch();

signals:
    void changed();

private slots:
    void propertiesChanged();

private:
    QString root_;
};

}  // namespace marovelle
