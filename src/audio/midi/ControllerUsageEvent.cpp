#include "audio/midi/ControllerUsageEvent.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

namespace marovelle {

namespace {

constexpr std::array<const char*, 8> kModels{"ddj-flx4", "ddj-400", "ddj-flx2", "inpulse-500",
                                             "ddj-grv6", "ddj-flx10", "ddj-rzx", "other"};
constexpr std::array<const char*, 14> kMetrics{"connections", "disconnects", "connected_seconds", "unknown_messages",
                                               "transport",   "jog",         "tempo",             "mixer",
                                               "cue",         "loops",       "pads",              "browser",
                                               "effects",     "mapping"};
constexpr std::array<const char*, 3> kPlatforms{"macos", "windows", "linux"};
constexpr std::array<const char*, 3> kMappings{"profile", "custom", "unmapped"};

template <std::size_t N>
std::optional<int> indexOf(const std::array<const char*, N>& names, const QString& raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1StringView(names[i]))
            return int(i);
    return std::nullopt;
}

bool startsWith(DJControl c, std::initializer_list<const char*> prefixes) {
    const char* name = djcontrol::rawName(c);
    return std::ranges::any_of(prefixes, [&](const char* p) { return std::strncmp(name, p, std::strlen(p)) == 0; });
}

}  // namespace

namespace controllerusage {

QString rawValue(ControllerUsageModel m) { return QString::fromLatin1(kModels[std::size_t(m)]); }
QString rawValue(ControllerUsageMetric m) { return QString::fromLatin1(kMetrics[std::size_t(m)]); }
std::optional<ControllerUsageModel> modelFromRawValue(const QString& raw) {
    const auto i = indexOf(kModels, raw);
    return i ? std::optional(ControllerUsageModel(*i)) : std::nullopt;
}
std::optional<ControllerUsageMetric> metricFromRawValue(const QString& raw) {
    const auto i = indexOf(kMetrics, raw);
    return i ? std::optional(ControllerUsageMetric(*i)) : std::nullopt;
}

ControllerUsageModel detect(const QString& deviceName) {
    QStringList pieces;
    QString piece;
    for (const QChar c : deviceName.toLower()) {
        if (c.isLetterOrNumber() || c.isMark()) {
            piece += c;
        } else if (!piece.isEmpty()) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.push_back(piece);
    const QString joined = u' ' + pieces.join(u' ') + u' ';
    for (std::size_t i = 0; i + 1 < kModels.size(); ++i) {
        const QString raw = QString::fromLatin1(kModels[i]);
        for (const QString& form : {QString(raw).replace(u'-', u' '), QString(raw).remove(u'-')})
            if (joined.contains(u' ' + form + u' '))
                return ControllerUsageModel(i);
    }
    return ControllerUsageModel::other;
}

std::optional<ControllerUsageMetric> forControl(DJControl c) {
    using M = ControllerUsageMetric;
    if (djcontrol::isLightOnly(c) || djcontrol::isDeckLayer(c))
        return std::nullopt;
    if (startsWith(c, {"hotCue", "stem", "keyShift"}) || djcontrol::samplerPad(c))
        return M::pads;
    if (startsWith(c, {"jog"}))
        return M::jog;
    if (startsWith(c, {"pitch"}) || c == DJControl::tempoRange)
        return M::tempo;
    if (startsWith(c, {"loop", "beatJump"}))
        return M::loops;
    if (startsWith(c, {"echo", "fx", "beatFX", "filter", "reverb"}))
        return M::effects;
    if (startsWith(c, {"browse", "load"}))
        return M::browser;
    if (startsWith(c, {"cue", "headphone"}) || c == DJControl::masterCue)
        return M::cue;
    if (djcontrol::defaultKind(c) == djcontrol::Kind::absolute)
        return M::mixer;
    return M::transport;
}

bool isVersion(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}$"));
    return pattern.match(text).hasMatch();
}

QString appVersion(const QString& shortVersion) {
    const QStringList pieces = shortVersion.split(u'.', Qt::SkipEmptyParts);
    const QString reduced = pieces.mid(0, 2).join(u'.');
    return isVersion(reduced) ? reduced : QStringLiteral("development");
}

}  // namespace controllerusage

QString ControllerUsageEvent::key() const {
    return QStringList{controllerusage::rawValue(model), QString::fromLatin1(kPlatforms[std::size_t(platform)]),
                       QString::number(osMajor), appVersion, QString::fromLatin1(kMappings[std::size_t(mapping)]),
                       feedback ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u':');
}

bool ControllerUsageEvent::isValid() const {
    if (osMajor < 0 || osMajor > 99)
        return false;
    if (appVersion != QLatin1StringView("development") && !controllerusage::isVersion(appVersion))
        return false;
    return std::ranges::all_of(metrics, [](const auto& m) {
        return controllerusage::metricFromRawValue(m.first) && m.second >= 0 && m.second <= 86400;
    });
}

void ControllerUsageEvent::add(ControllerUsageMetric metric, int amount) {
    int& count = metrics[controllerusage::rawValue(metric)];
    count = int(std::min<qint64>(qint64(count) + std::max(amount, 0), 86400));
}

QJsonValue ControllerUsageEvent::toJson() const {
    QJsonObject m;
    for (const auto& [k, v] : metrics)
        m.insert(k, v);
    return QJsonObject{{QStringLiteral("model"), controllerusage::rawValue(model)},
                       {QStringLiteral("platform"), QString::fromLatin1(kPlatforms[std::size_t(platform)])},
                       {QStringLiteral("os_major"), osMajor},
                       {QStringLiteral("app_version"), appVersion},
                       {QStringLiteral("mapping"), QString::fromLatin1(kMappings[std::size_t(mapping)])},
                       {QStringLiteral("feedback"), feedback},
                       {QStringLiteral("metrics"), m}};
}

std::optional<ControllerUsageEvent> ControllerUsageEvent::fromJson(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    const auto model = controllerusage::modelFromRawValue(o.value(QStringLiteral("model")).toString());
    const auto platform = indexOf(kPlatforms, o.value(QStringLiteral("platform")).toString());
    const auto mapping = indexOf(kMappings, o.value(QStringLiteral("mapping")).toString());
    const QJsonValue os = o.value(QStringLiteral("os_major"));
    const QJsonValue version = o.value(QStringLiteral("app_version"));
    const QJsonValue feedback = o.value(QStringLiteral("feedback"));
    const QJsonValue metrics = o.value(QStringLiteral("metrics"));
    if (!model || !platform || !mapping || !os.isDouble() || !version.isString() || !feedback.isBool() || !metrics.isObject())
        return std::nullopt;
    ControllerUsageEvent e;
    e.model = *model;
    e.platform = Platform(*platform);
    e.osMajor = os.toInt();
    e.appVersion = version.toString();
    e.mapping = Mapping(*mapping);
    e.feedback = feedback.toBool();
    const QJsonObject m = metrics.toObject();
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        e.metrics[it.key()] = it.value().toInt();
    }
    return e;
}

}  // namespace marovelle
