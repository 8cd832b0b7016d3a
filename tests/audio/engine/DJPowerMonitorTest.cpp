#include "audio/engine/DJPowerMonitor.h"

#include "platform/power/PowerSources.h"
#include "platform/work/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace marovelle {
namespace {

QVariantMap battery(QVariant current, QVariant maximum, bool ac = false, QVariant charging = false) {
    return {{QStringLiteral("Type"), QStringLiteral("InternalBattery")},
            {QStringLiteral("Current Capacity"), current},
            {QStringLiteral("Max Capacity"), maximum},
            {QStringLiteral("Power Source State"), ac ? QStringLiteral("AC Power") : QStringLiteral("Battery Power")},
            {QStringLiteral("Is Charging"), charging}};
}

TEST(DJPowerMonitorTest, TheFirstPresentBatteryGivesPercentAdapterAndCharging) {
    QVariantMap absent = battery(10, 100);
    absent.insert(QStringLiteral("Is Present"), false);
    QVariantMap ups = battery(90, 100);
    ups.insert(QStringLiteral("Type"), QStringLiteral("UPS"));
    const struct {
        std::vector<QVariantMap> descriptions;
        std::optional<DJPowerStatus> expected;
    } cases[] = {
        {{battery(500, 1000)}, DJPowerStatus{50, false, false}},
        {{battery(5, 1000)}, DJPowerStatus{1, false, false}},  // 0.5 % rounds up
        {{battery(4, 1000)}, DJPowerStatus{0, false, false}},
        {{battery(1200, 1000, true, true)}, DJPowerStatus{100, true, true}},
        {{battery(50, 100, false, QStringLiteral("yes"))}, DJPowerStatus{50, false, false}},  // not a Boolean
        {{absent, ups, battery(70, 100)}, DJPowerStatus{70, false, false}},
        {{battery(QStringLiteral("50"), 100), battery(70, 100)}, std::nullopt},  // only the first is tried
        {{battery(50, 0)}, std::nullopt},
        {{battery(-1, 100)}, std::nullopt},
        {{QVariantMap{}, ups}, std::nullopt},
        {{}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(DJPowerMonitor::readStatus(cases[i].descriptions), cases[i].expected) << i;
}

TEST(DJPowerMonitorTest, SymbolAndLineFollowTheThresholds) {
    const struct {
        DJPowerStatus status;
        const char* symbol;
        const char* text;
    } cases[] = {
        {{50, false, false}, "battery.50percent", "Akkubetrieb"},
        {{10, false, false}, "battery.0percent", "Akku fast leer · schließ das Netzteil an"},
        {{20, false, false}, "battery.25percent", "Akku niedrig · Netzteil bereithalten"},
        {{21, false, false}, "battery.25percent", "Akkubetrieb"},
        {{35, false, false}, "battery.25percent", "Akkubetrieb"},
        {{36, false, false}, "battery.50percent", "Akkubetrieb"},
        {{85, false, false}, "battery.75percent", "Akkubetrieb"},
        {{86, false, false}, "battery.100percent", "Akkubetrieb"},
        {{5, false, true}, "battery.100percent.bolt", "Akku lädt"},
        {{100, true, false}, "battery.100percent", "Am Netzteil · Akku lädt gerade nicht"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.symbolName(), QString::fromUtf8(c.symbol)) << c.status.percent;
        EXPECT_EQ(c.status.text(), QString::fromUtf8(c.text)) << c.status.percent;
    }
}

void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text + '\n');
}

TEST(DJPowerMonitorTest, TheKernelsSuppliesAreReadAndAChangeIsPublishedOnce) {
    QTemporaryDir root;
    QDir dir(root.path());
    dir.mkpath(QStringLiteral("AC"));
    dir.mkpath(QStringLiteral("BAT0"));
    dir.mkpath(QStringLiteral("hidpp_battery_0"));
    write(dir.filePath(QStringLiteral("AC/type")), "Mains");
    write(dir.filePath(QStringLiteral("AC/online")), "0");
    write(dir.filePath(QStringLiteral("hidpp_battery_0/type")), "Battery");  // a mouse
    write(dir.filePath(QStringLiteral("hidpp_battery_0/scope")), "Device");
    write(dir.filePath(QStringLiteral("hidpp_battery_0/capacity")), "5");
    write(dir.filePath(QStringLiteral("BAT0/type")), "Battery");
    write(dir.filePath(QStringLiteral("BAT0/present")), "1");
    write(dir.filePath(QStringLiteral("BAT0/energy_now")), "30000000");
    write(dir.filePath(QStringLiteral("BAT0/energy_full")), "40000000");
    write(dir.filePath(QStringLiteral("BAT0/status")), "Discharging");

    PowerSources sources(root.path());
    ManualClock clock;
    DJPowerMonitor monitor(sources, clock);
    EXPECT_EQ(monitor.status(), (DJPowerStatus{75, false, false}));

    QSignalSpy published(&monitor, &DJPowerMonitor::statusChanged);
    write(dir.filePath(QStringLiteral("AC/online")), "1");
    write(dir.filePath(QStringLiteral("BAT0/status")), "Charging");
    monitor.refresh();
    monitor.refresh();
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(monitor.status(), (DJPowerStatus{75, true, true}));

    dir.remove(QStringLiteral("BAT0/energy_full"));
    dir.remove(QStringLiteral("BAT0/energy_now"));
    monitor.refresh();
    EXPECT_EQ(monitor.status(), std::nullopt) << "a battery without capacities";
}

} // namespace
} // namespace marovelle
