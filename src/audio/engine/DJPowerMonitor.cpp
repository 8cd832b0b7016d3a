#include "audio/engine/DJPowerMonitor.h"

#include "platform/power/PowerSources.h"
#include "platform/work/Clock.h"
#include "text/TextLookup.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

QString DJPowerStatus::symbolName() const {
    if (charging)
        return QStringLiteral("battery.100percent.bolt");
    if (percent < 11)
        return QStringLiteral("battery.0percent");
    if (percent <= 35)
        return QStringLiteral("battery.25percent");
    if (percent <= 60)
        return QStringLiteral("battery.50percent");
    if (percent <= 85)
        return QStringLiteral("battery.75percent");
    return QStringLiteral("battery.100percent");
}

QString DJPowerStatus::text() const {
    if (charging)
        return localizedText(QStringLiteral("Akku lädt"));
    if (pluggedIn)
        return localizedText(QStringLiteral("Am Netzteil · Akku lädt gerade nicht"));
    if (percent < 11)
        return localizedText(QStringLiteral("Akku fast leer · schließ das Netzteil an"));
    if (percent < 21)
        return localizedText(QStringLiteral("Akku niedrig · Netzteil bereithalten"));
    return localizedText(QStringLiteral("Akkubetrieb"));
}

DJPowerMonitor::DJPowerMonitor(PowerSources& sources, Clock& clock, QObject* parent)
    : QObject(parent), sources_(sources), clock_(clock) {
    refresh();
    if (sources_.watch())
        connect(&sources_, &PowerSources::changed, this, &DJPowerMonitor::refresh);
    else
        poll_ = clock_.every(kPollMs, [this] { refresh(); });
}

DJPowerMonitor::~DJPowerMonitor() { clock_.cancel(poll_); }

std::optional<DJPowerStatus> DJPowerMonitor::readStatus(const std::vector<QVariantMap>& descriptions) {
    const auto battery = std::ranges::find_if(descriptions, [](const QVariantMap& d) {
        if (d.isEmpty() || d.value(QStringLiteral("Type")) != QStringLiteral("InternalBattery"))
            return false;
        const QVariant present = d.value(QStringLiteral("Is Present"));
        return !(present.typeId() == QMetaType::Bool && !present.toBool());
    });
    if (battery == descriptions.end())
        return std::nullopt;
    const auto integer = [&](const QString& key) -> std::optional<qlonglong> {
        const QVariant v = battery->value(key);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return v.toLongLong();
        default: return std::nullopt;
        }
    };
    const auto current = integer(QStringLiteral("Current Capacity"));
    const auto maximum = integer(QStringLiteral("Max Capacity"));
    if (!current || !maximum || *maximum < 1 || *current < 0)
        return std::nullopt;
    DJPowerStatus status;
    status.percent = int(std::round(std::min(double(*current) / double(*maximum), 1.0) * 100));
    status.pluggedIn = battery->value(QStringLiteral("Power Source State")) == QStringLiteral("AC Power");
    const QVariant charging = battery->value(QStringLiteral("Is Charging"));
    status.charging = charging.typeId() == QMetaType::Bool && charging.toBool();
    return status;
}

void DJPowerMonitor::refresh() {
    const auto next = readStatus(sources_.descriptions());
    if (next == status_)
        return;
    status_ = next;
    emit statusChanged();
}

} // namespace marovelle
