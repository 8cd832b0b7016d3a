#pragma once

#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>

#include "audio/midi/DJControl.h"

namespace marovelle {

// The controller models told apart in the usage statistics; the raw value is the wire value.
enum class ControllerUsageModel { flx4, ddj400, flx2, inpulse500, grv6, flx10, rzx, other };
// What is counted; the raw value is the key inside `metrics`.
enum class ControllerUsageMetric {
    connections, disconnects, connectedSeconds, unknownMessages, transport, jog, tempo, mixer, cue, loops, pads,
    browser, effects, mapping
};

namespace controllerusage {
QString rawValue(ControllerUsageModel m);
QString rawValue(ControllerUsageMetric m);
std::optional<ControllerUsageModel> modelFromRawValue(const QString& raw);
std::optional<ControllerUsageMetric> metricFromRawValue(const QString& raw);
// By whole tokens of the lower-cased name: "DDJ-FLX10" is flx10, not flx4.
ControllerUsageModel detect(const QString& deviceName);
// The family a control counts for; nothing for lights and deck-layer reports.
std::optional<ControllerUsageMetric> forControl(DJControl c);
// The version reduced to major.minor, or "development".
QString appVersion(const QString& shortVersion);
bool isVersion(const QString& text);
}  // namespace controllerusage

// One controller configuration and its counts of the day.
struct ControllerUsageEvent {
    enum class Platform { macos, windows, linux };
    enum class Mapping { profile, custom, unmapped };

    ControllerUsageModel model = ControllerUsageModel::other;
    Platform platform = Platform::linux;
    int osMajor = 0;
    QString appVersion;
    Mapping mapping = Mapping::unmapped;
    bool feedback = false;
    std::map<QString, int> metrics;

    // The six descriptive fields joined with ":".
    QString key() const;
    bool isValid() const;
    // Adds to a metric, clamped to a day's seconds.
    void add(ControllerUsageMetric metric, int amount);

    QJsonValue toJson() const;
    static std::optional<ControllerUsageEvent> fromJson(const QJsonValue& v);
    bool operator==(const ControllerUsageEvent&) const = default;
};

}  // namespace marovelle
