#include "audio/midi/DJSettings.h"

#include "library/settings/StoredValue.h"

#include <cmath>

namespace marovelle {

namespace {

void store(const QString& key, const QVariant& value) {
    auto defaults = stored::userDefaults();
    defaults.setValue(key, value);
}

// 8 was an offered range once and becomes 10; anything else snaps to the nearest offered
// range, a tie going to the smaller one.
double readPitchRange(const QVariant& v) {
    const auto r = stored::number(v);
    if (!r || !std::isfinite(*r))
        return 16;
    if (*r == 8)
        return 10;
    double best = std::abs(*r - 10) < std::abs(*r - 6) ? 10 : 6;
    for (const double candidate : {16.0, 50.0})
        if (std::abs(*r - candidate) < std::abs(*r - best))
            best = candidate;
    return best;
}

int nonNegative(std::optional<qint64> v, int fallback) {
    if (!v)
        return fallback;
    return int(std::clamp<qint64>(*v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

DJSettings::DJSettings(QObject* parent) : QObject(parent) {
    const auto d = stored::userDefaults();
    m_pitchRange = readPitchRange(d.value(QStringLiteral("djPitchRange")));
    if (const auto s = stored::number(d.value(QStringLiteral("djCurveSharpness"))))
        m_crossfaderSharpness = std::isfinite(*s) ? std::clamp(*s, 0.0, 1.0) : 0.0;
    else
        m_crossfaderSharpness = stored::text(d.value(QStringLiteral("djCurve"))) == QStringLiteral("sharp") ? 1.0 : 0.0;
    m_outputDeviceUID = stored::text(d.value(QStringLiteral("djOutputDevice"))).value_or(QString());
    m_masterChannel = nonNegative(stored::integer(d.value(QStringLiteral("djMasterChannel"))), 0);
    m_headphoneRouting = headphoneRoutingOrOff(stored::text(d.value(QStringLiteral("djHeadphones"))));
    if (const auto c = stored::integer(d.value(QStringLiteral("djHeadphoneChannel"))))
        m_headphoneChannel = int(std::clamp<qint64>(*c, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    m_headphoneDeviceUID = stored::text(d.value(QStringLiteral("djHeadphoneDevice"))).value_or(QString());
    m_headphoneDeviceChannel = nonNegative(stored::integer(d.value(QStringLiteral("djHeadphoneDeviceChannel"))), 0);
    m_dismissedAudioAdvice = stored::texts(d.value(QStringLiteral("djAudioAdviceDismissed"))).value_or(QStringList());
    if (const auto raw = stored::text(d.value(QStringLiteral("djAudioReserve"))))
        m_audioReserve = AudioReserve::Choice::fromRaw(*raw).value_or(AudioReserve::Choice::automatic);
}

void DJSettings::setPitchRange(double value) {
    m_pitchRange = value;
    store(QStringLiteral("djPitchRange"), value);
    emit changed();
}

void DJSettings::setCrossfaderSharpness(double value) {
    m_crossfaderSharpness = value;
    store(QStringLiteral("djCurveSharpness"), value);
    if (onMixerChange)
        onMixerChange();
    emit changed();
}

void DJSettings::outputChanged(bool differs) {
    emit changed();
    if (!differs)
        return;
    if (batchingOutput)
        outputChangePending = true;
    else
        emit outputRebuildRequested();
}

void DJSettings::setOutputDeviceUID(const QString& uid) {
    const bool differs = uid != m_outputDeviceUID;
    m_outputDeviceUID = uid;
    store(QStringLiteral("djOutputDevice"), uid);
    outputChanged(differs);
}

void DJSettings::setMasterChannel(int channel) {
    const bool differs = channel != m_masterChannel;
    m_masterChannel = channel;
    store(QStringLiteral("djMasterChannel"), channel);
    outputChanged(differs);
}

void DJSettings::setHeadphoneRouting(HeadphoneRouting routing) {
    const bool differs = routing != m_headphoneRouting;
    m_headphoneRouting = routing;
    store(QStringLiteral("djHeadphones"), rawValue(routing));
    outputChanged(differs);
}

void DJSettings::setHeadphoneChannel(int channel) {
    const bool differs = channel != m_headphoneChannel;
    m_headphoneChannel = channel;
    store(QStringLiteral("djHeadphoneChannel"), channel);
    outputChanged(differs);
}

// The headphone device only matters while the headphones have a device of their own.
void DJSettings::setHeadphoneDeviceUID(const QString& uid) {
    const bool differs = uid != m_headphoneDeviceUID;
    m_headphoneDeviceUID = uid;
    store(QStringLiteral("djHeadphoneDevice"), uid);
    outputChanged(differs && m_headphoneRouting == HeadphoneRouting::device);
}

void DJSettings::setHeadphoneDeviceChannel(int channel) {
    const bool differs = channel != m_headphoneDeviceChannel;
    m_headphoneDeviceChannel = channel;
    store(QStringLiteral("djHeadphoneDeviceChannel"), channel);
    outputChanged(differs && m_headphoneRouting == HeadphoneRouting::device);
}

void DJSettings::setAudioReserve(AudioReserve::Choice choice) {
    const bool differs = choice != m_audioReserve;
    m_audioReserve = choice;
    store(QStringLiteral("djAudioReserve"), choice.rawValue());
    emit changed();
    if (differs)
        emit audioReserveChangeRequested();
}

void DJSettings::dismissAudioAdvice(const QString& key) {
    if (m_dismissedAudioAdvice.contains(key))
        return;
    m_dismissedAudioAdvice.push_back(key);
    store(QStringLiteral("djAudioAdviceDismissed"), m_dismissedAudioAdvice);
    emit changed();
}

void DJSettings::endOutputBatch() {
    batchingOutput = false;
    if (!outputChangePending)
        return;
    outputChangePending = false;
    emit outputRebuildRequested();
}

}  // namespace marovelle
