#include "audio/midi/ControllerUsage.h"

#include "library/settings/StoredValue.h"
#include "platform/work/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

namespace marovelle {

namespace {

const QString kConsent = QStringLiteral("controllerUsageConsentV1");
const QString kDay = QStringLiteral("controllerUsageDayV1");

QString bucketText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

QByteArray ControllerUsagePayload::toJson() const {
    QJsonArray list;
    for (const ControllerUsageEvent& e : events)
        list.append(e.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("p_bucket"), bucketText(bucket)},
                                     {QStringLiteral("p_events"), list},
                                     {QStringLiteral("p_consent"), consent}})
        .toJson(QJsonDocument::Compact);
}

QByteArray ControllerUsage::Day::toJson() const {
    QJsonObject list;
    for (const auto& [key, e] : events)
        list.insert(key, e.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("day"), day}, {QStringLiteral("bucket"), bucketText(bucket)},
                                     {QStringLiteral("events"), list}})
        .toJson(QJsonDocument::Compact);
}

std::optional<ControllerUsage::Day> ControllerUsage::Day::fromJson(const QByteArray& bytes) {
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    const QJsonValue day = o.value(QStringLiteral("day"));
    const QUuid bucket = QUuid::fromString(o.value(QStringLiteral("bucket")).toString());
    const QJsonValue events = o.value(QStringLiteral("events"));
    if (!day.isString() || bucket.isNull() || !events.isObject())
        return std::nullopt;
    Day d{day.toString(), bucket, {}};
    const QJsonObject list = events.toObject();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const auto e = ControllerUsageEvent::fromJson(it.value());
        if (!e)
            return std::nullopt;
        d.events.emplace(it.key(), *e);
    }
    return d;
}

ControllerUsage::ControllerUsage(std::function<QDateTime()> date, Clock& clock, Sender sender, bool schedules, QObject* parent)
    : QObject(parent), m_date(std::move(date)), m_clock(clock), m_sender(std::move(sender)), m_schedules(schedules),
      m_revision(QUuid::createUuid()) {
    auto d = stored::userDefaults();
    m_enabled = stored::boolean(d.value(kConsent)).value_or(false);
    m_pending = newDay();
    if (m_enabled) {
        const QByteArray stored = d.value(kDay).toByteArray();
        if (stored.size() <= 32768)
            if (const auto day = Day::fromJson(stored);
                day && day->day == m_pending.day && day->events.size() <= 16 &&
                std::ranges::all_of(day->events, [](const auto& e) { return e.second.isValid(); })) {
                m_pending = *day;
                return;
            }
    }
    d.remove(kDay);
}

ControllerUsage::~ControllerUsage() { stopLoop(); }

ControllerUsage::Sender ControllerUsage::post(Transport transport) {
    return [transport = std::move(transport)](const ControllerUsagePayload& payload, std::function<void(bool)> done) {
        if (qEnvironmentVariableIsSet("MAROVELLE_DATA_DIR")) {
            done(true);
            return;
        }
        transport(path, payload.toJson(), std::move(done));
    };
}

double ControllerUsage::now() const { return double(m_clock.now()) / 1000.0; }

QString ControllerUsage::today() const {
    return QString::number(std::floor(double(m_date().toSecsSinceEpoch()) / 86400.0), 'f', 0);
}

ControllerUsage::Day ControllerUsage::newDay() const { return Day{today(), QUuid::createUuid(), {}}; }

void ControllerUsage::save() {
    if (!m_enabled)
        return;
    stored::userDefaults().setValue(kDay, m_pending.toJson());
}

void ControllerUsage::rollOver() {
    const QString day = today();
    if (day == m_pending.day)
        return;
    m_pending = Day{day, QUuid::createUuid(), {}};
    m_connectedAt = now();
    m_lastActivity.clear();
    m_lastSent.reset();
}

void ControllerUsage::add(ControllerUsageMetric metric, int amount) {
    if (!m_active)
        return;
    const QString key = m_active->key();
    auto it = m_pending.events.find(key);
    if (it == m_pending.events.end()) {
        if (m_pending.events.size() >= 16)
            return;
        it = m_pending.events.emplace(key, *m_active).first;
    }
    it->second.add(metric, amount);
}

void ControllerUsage::accrueConnectedTime() {
    if (!m_enabled)
        return;
    const double t = now();
    rollOver();
    if (m_active) {
        const double s = std::trunc(t - m_connectedAt);
        const int amount = s > 86399 ? 86400 : s > 0 ? int(s) : 0;
        if (amount > 0) {
            add(ControllerUsageMetric::connectedSeconds, amount);
            m_connectedAt += amount;
        }
    }
    save();
}

void ControllerUsage::connected(const ControllerUsageEvent& event) {
    if (!event.isValid())
        return;
    accrueConnectedTime();
    m_active = event;
    m_active->metrics.clear();
    m_connectedAt = now();
    m_lastActivity.clear();
    if (!m_enabled)
        return;
    rollOver();
    add(ControllerUsageMetric::connections, 1);
    save();
    startLoop();
}

void ControllerUsage::disconnected(bool lost) {
    accrueConnectedTime();
    if (m_enabled && lost)
        add(ControllerUsageMetric::disconnects, 1);
    m_active.reset();
    m_lastActivity.clear();
    save();
}

void ControllerUsage::configurationChanged(ControllerUsageEvent::Mapping mapping, bool feedback) {
    if (m_active && m_active->mapping == mapping && m_active->feedback == feedback)
        return;
    accrueConnectedTime();
    if (m_active) {
        m_active->mapping = mapping;
        m_active->feedback = feedback;
    }
}

void ControllerUsage::recordControls(const std::vector<ControlEvent>& events, int unknownMessages) {
    if (!m_enabled || !m_active)
        return;
    rollOver();
    if (unknownMessages > 0)
        add(ControllerUsageMetric::unknownMessages, unknownMessages);
    const auto second = qint64(std::trunc(now()));
    for (const ControlEvent& e : events) {
        if (e.cancelled || (e.kind == ControlEvent::Kind::button && !(e.value > 0)))
            continue;
        const auto metric = controllerusage::forControl(e.control);
        if (!metric)
            continue;
        const auto it = m_lastActivity.find(*metric);
        if (it != m_lastActivity.end() && it->second == second)
            continue;
        m_lastActivity[*metric] = second;
        add(*metric, 1);
    }
}

void ControllerUsage::setConsent(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    stored::userDefaults().setValue(kConsent, on);
    m_revision = QUuid::createUuid();
    stopLoop();
    m_pending = newDay();
    m_lastSent.reset();
    m_lastActivity.clear();
    m_failures = 0;
    m_nextAttempt = 0;
    stored::userDefaults().remove(kDay);
    m_connectedAt = now();
    emit enabledChanged();
    if (on && m_active)
        connected(*m_active);
}

void ControllerUsage::startLoop() {
    if (!m_schedules || m_loop)
        return;
    m_loop = m_clock.every(loopMs, [this] {
        accrueConnectedTime();
        sendIfDue();
    });
}

void ControllerUsage::stopLoop() {
    if (m_loop)
        m_clock.cancel(m_loop);
    m_loop = 0;
}

void ControllerUsage::sendIfDue() {
    if (!m_enabled || m_sending || now() < m_nextAttempt)
        return;
    accrueConnectedTime();
    ControllerUsagePayload payload{m_pending.bucket, {}, true};
    for (const auto& [key, e] : m_pending.events)
        payload.events.push_back(e);
    if (payload.events.empty() || payload == m_lastSent || !m_sender)
        return;
    m_sending = true;
    const QUuid revision = m_revision;
    m_sender(payload, [self = QPointer<ControllerUsage>(this), payload, revision](bool ok) {
        if (!self)
            return;
        self->m_sending = false;
        if (!self->m_enabled || revision != self->m_revision)
            return;
        if (ok) {
            self->m_lastSent = payload;
            self->m_failures = 0;
            self->m_nextAttempt = self->now() + 300;
        } else {
            self->m_failures = std::min(self->m_failures + 1, 6);
            self->m_nextAttempt = self->now() + std::min(30.0 * std::pow(2.0, self->m_failures), 3600.0);
        }
    });
}

}  // namespace marovelle
