#include "platform/power/PowerSources.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

namespace marovelle {

namespace {

QString readLine(const QDir& folder, const QString& name) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace

PowerSources::PowerSources(QString root, QObject* parent)
    : QObject(parent), root_(root.isEmpty() ? QStringLiteral("/sys/class/power_supply") : std::move(root)) {}

std::vector<QVariantMap> PowerSources::descriptions() const {
    const QDir root(root_);
    bool mains = false;
    std::vector<QVariantMap> batteries;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir supply(root.filePath(name));
        const QString type = readLine(supply, QStringLiteral("type"));
        if (type == QLatin1String("Mains")) {
            mains = mains || readLine(supply, QStringLiteral("online")) == QLatin1String("1");
            continue;
        }
        // Peripherals (a mouse, headphones) report "Battery" too but are not the machine's.
        if (type != QLatin1String("Battery") || readLine(supply, QStringLiteral("scope")) == QLatin1String("Device"))
            continue;
        QVariantMap battery;
        battery.insert(QStringLiteral("Type"), QStringLiteral("InternalBattery"));
        if (const QString present = readLine(supply, QStringLiteral("present")); !present.isEmpty())
            battery.insert(QStringLiteral("Is Present"), present == QLatin1String("1"));
        for (const auto& [now, full] : {std::pair{QStringLiteral("energy_now"), QStringLiteral("energy_full")},
                                        std::pair{QStringLiteral("charge_now"), QStringLiteral("charge_full")}}) {
            bool okNow = false, okFull = false;
            const qlonglong current = readLine(supply, now).toLongLong(&okNow);
            const qlonglong maximum = readLine(supply, full).toLongLong(&okFull);
            if (okNow && okFull) {
                battery.insert(QStringLiteral("Current Capacity"), current);
                battery.insert(QStringLiteral("Max Capacity"), maximum);
                break;
            }
        }
        if (!battery.contains(QStringLiteral("Current Capacity"))) {
            bool ok = false;
            const qlonglong percent = readLine(supply, QStringLiteral("capacity")).toLongLong(&ok);
            if (ok) {
                battery.insert(QStringLiteral("Current Capacity"), percent);
                battery.insert(QStringLiteral("Max Capacity"), 100);
            }
        }
        battery.insert(QStringLiteral("Is Charging"), readLine(supply, QStringLiteral("status")) == QLatin1String("Charging"));
        batteries.push_back(battery);
    }
    for (QVariantMap& battery : batteries)
        battery.insert(QStringLiteral("Power Source State"), mains ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));
    return batteries;
}

bool PowerSources::watch() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.UPower")).value())
        return false;
    // Any UPower object's property change: a battery's level, the adapter, a device coming or going.
    return bus.connect(QStringLiteral("org.freedesktop.UPower"), QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged()));
}

void PowerSources::propertiesChanged() { emit changed(); }

}  // namespace marovelle
