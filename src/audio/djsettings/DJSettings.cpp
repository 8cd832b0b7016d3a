#include "audio/djsettings/DJSettings.h"

#include "library/settings/StoredValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The settings' own boolean conversion: numbers and "true"/"yes" texts count; absent is false.
bool converted(const QVariant& v) {
    if (const auto b = stored::boolean(v))
        return *b;
    if (const auto n = stored::number(v))
        return *n != 0;
    const QString t = v.toString().toLower();
    return t == QLatin1StringView("yes") || t == QLatin1StringView("y");
}

template <class T>
T choice(const QVariant& v, T fallback) {
    if (const auto raw = stored::text(v))
        return djsettings::fromRawValue<T>(*raw).value_or(fallback);
    return fallback;
}

bool isAllowedResolution(double beats) { return beats == 0.125 || beats == 0.25 || beats == 0.5 || beats == 1.0; }

int nonNegative(std::optional<qint64> v, int fallback) {
    if (!v)
        return fallback;
    return int(std::clamp<qint64>(*v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

DJSettings::DJSettings(QObject* parent) : QObject(parent) {
    auto d = stored::userDefaults();
    // "rgb" was the default once; those who never chose keep the new default.
    if (stored::integer(d.value(QStringLiteral("djWaveformStyleVersion"))).value_or(0) < 2) {
        const auto style = stored::text(d.value(QStringLiteral("djWaveformStyle")));
        if (!style || *style == QLatin1StringView("rgb"))
            d.setValue(QStringLiteral("djWaveformStyle"), QStringLiteral("pioneer"));
        d.setValue(QStringLiteral("djWaveformStyleVersion"), 2);
    }
#define MAROVELLE_DJ_READ_FLAG(name, Name, key, fallback) \
    m_##name = stored::boolean(d.value(QStringLiteral(key))).value_or(fallback);
    MAROVELLE_DJ_PLAIN_FLAGS(MAROVELLE_DJ_READ_FLAG)
#undef MAROVELLE_DJ_READ_FLAG
#define MAROVELLE_DJ_READ_CONVERTED(name, Name, key) m_##name = converted(d.value(QStringLiteral(key)));
    MAROVELLE_DJ_CONVERTED_FLAGS(MAROVELLE_DJ_READ_CONVERTED)
#undef MAROVELLE_DJ_READ_CONVERTED
#define MAROVELLE_DJ_READ_NUMBER(name, Name, key, fallback) \
    m_##name = stored::number(d.value(QStringLiteral(key))).value_or(fallback);
    MAROVELLE_DJ_PLAIN_NUMBERS(MAROVELLE_DJ_READ_NUMBER)
#undef MAROVELLE_DJ_READ_NUMBER
    m_syncMode = choice(d.value(QStringLiteral("djSyncMode")), SyncMode::lock);
    m_cueMode = choice(d.value(QStringLiteral("djCueMode")), CueMode::cdj);
    m_waveformStyle = choice(d.value(QStringLiteral("djWaveformStyle")), WaveformStyle::pioneer);
    m_waveformPlacement = stored::text(d.value(QStringLiteral("djWavePlacement"))) == QStringLiteral("center")
                              ? WaveformPlacement::center
                              : WaveformPlacement::full;
    if (const auto fill = stored::number(d.value(QStringLiteral("djDeckFill"))))
        m_deckFill = std::isfinite(*fill) ? std::clamp(*fill, 0.0, 1.0) : 1.0;
    if (const auto kbps = stored::integer(d.value(QStringLiteral("djRecordingBitrate"))))
        m_recordingBitrate = int(std::clamp<qint64>(*kbps, 0, std::numeric_limits<int>::max()));
    m_waveformWindow = stored::number(d.value(QStringLiteral("djWaveformWindow"))).value_or(5.0);
    if (const auto q = stored::number(d.value(QStringLiteral("djQuantizeResolution"))))
        m_quantizeResolution = isAllowedResolution(*q) ? *q : 1.0;
    m_midiEnabled = stored::boolean(d.value(QStringLiteral("djMIDI"))).value_or(true);
    m_masterLimiter = stored::boolean(d.value(QStringLiteral("djMasterLimiter"))).value_or(true);
    m_monoMaster = converted(d.value(QStringLiteral("djMonoMaster")));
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
    refreshDeckSettings();
    // Connected first, so whoever else follows `changed` reads the decks' new values.
    connect(this, &DJSettings::changed, this, &DJSettings::refreshDeckSettings);
}

void DJSettings::refreshDeckSettings() {
    m_deck.keyLockDefault = m_keyLockDefault;
    m_deck.cueMode = m_cueMode;
    m_deck.quantize = m_quantize;
    m_deck.quantizeResolution = m_quantizeResolution;
    m_deck.audibleScrub = m_audibleScrub;
    m_deck.jogSensitivity = m_jogSensitivity;
    m_deck.rememberCues = m_rememberCues;
    m_deck.autoGainMatch = m_autoGainMatch;
    m_deck.lockPlayingDeck = m_lockPlayingDeck;
    m_deck.autoCueOnLoad = m_autoCueOnLoad;
    m_deck.autoHotCues = m_autoHotCues;
    m_deck.pitchRange = m_pitchRange;
    m_deck.syncMode = m_syncMode;
}

void DJSettings::setDeckSettings(const DeckSettings& settings) {
    setKeyLockDefault(settings.keyLockDefault);
    setCueMode(settings.cueMode);
    setQuantize(settings.quantize);
    setQuantizeResolution(settings.quantizeResolution);
    setAudibleScrub(settings.audibleScrub);
    setJogSensitivity(settings.jogSensitivity);
    setRememberCues(settings.rememberCues);
    setAutoGainMatch(settings.autoGainMatch);
    setLockPlayingDeck(settings.lockPlayingDeck);
    setAutoCueOnLoad(settings.autoCueOnLoad);
    setAutoHotCues(settings.autoHotCues);
    setPitchRange(settings.pitchRange);
    setSyncMode(settings.syncMode);
}

#define MAROVELLE_DJ_SET_FLAG(name, Name, key, ...) \
    void DJSettings::set##Name(bool value) {           \
        m_##name = value;                              \
        store(QStringLiteral(key), value);             \
        emit changed();                                \
    }
MAROVELLE_DJ_PLAIN_FLAGS(MAROVELLE_DJ_SET_FLAG)
MAROVELLE_DJ_CONVERTED_FLAGS(MAROVELLE_DJ_SET_FLAG)
#undef MAROVELLE_DJ_SET_FLAG
#define MAROVELLE_DJ_SET_NUMBER(name, Name, key, fallback) \
    void DJSettings::set##Name(double value) {             \
        m_##name = value;                                  \
        store(QStringLiteral(key), value);                 \
        emit changed();                                    \
    }
MAROVELLE_DJ_PLAIN_NUMBERS(MAROVELLE_DJ_SET_NUMBER)
#undef MAROVELLE_DJ_SET_NUMBER

void DJSettings::cycleTempoRange() {
    double next = 50;
    if (m_pitchRange == 6)
        next = 10;
    else if (m_pitchRange == 10)
        next = 16;
    else if (m_pitchRange == 50)
        next = 6;
    setPitchRange(next);
}

template <class T>
void DJSettings::setChoice(T& field, T value, const QString& key) {
    field = value;
    store(key, djsettings::rawValue(value));
    emit changed();
}

void DJSettings::setSyncMode(SyncMode mode) { setChoice(m_syncMode, mode, QStringLiteral("djSyncMode")); }

void DJSettings::setCueMode(CueMode mode) { setChoice(m_cueMode, mode, QStringLiteral("djCueMode")); }

void DJSettings::setWaveformStyle(WaveformStyle style) { setChoice(m_waveformStyle, style, QStringLiteral("djWaveformStyle")); }

void DJSettings::setWaveformPlacement(WaveformPlacement placement) { setChoice(m_waveformPlacement, placement, QStringLiteral("djWavePlacement")); }

void DJSettings::setDeckFill(double value) {
    m_deckFill = value;
    store(QStringLiteral("djDeckFill"), std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0);
    emit changed();
}

djsettings::CrossfaderCurve DJSettings::crossfaderCurve() const {
    return {std::isfinite(m_crossfaderSharpness) ? std::clamp(m_crossfaderSharpness, 0.0, 1.0) : 0.0};
}

void DJSettings::setRecordingBitrate(int kbps) {
    m_recordingBitrate = kbps;
    store(QStringLiteral("djRecordingBitrate"), kbps);
    emit changed();
}

void DJSettings::setWaveformWindow(double seconds) {
    m_waveformWindow = seconds;
    store(QStringLiteral("djWaveformWindow"), seconds);
    emit changed();
}

bool DJSettings::zoom(double delta) {
    if (delta == 0 || !std::isfinite(delta))
        return false;
    zoomPending += delta;
    const double steps = std::trunc(zoomPending * 6);
    if (steps == 0)
        return true;
    zoomPending -= steps / 6;
    const double window = std::clamp(std::round(m_waveformWindow - steps), 2.0, 12.0);
    if (window != m_waveformWindow) {
        setWaveformWindow(window);
        if (detentPulse)
            detentPulse();
    }
    return true;
}

void DJSettings::setQuantizeResolution(double beats) {
    m_quantizeResolution = isAllowedResolution(beats) ? beats : 1.0;
    store(QStringLiteral("djQuantizeResolution"), m_quantizeResolution);
    emit changed();
}

void DJSettings::setMidiEnabled(bool on) {
    m_midiEnabled = on;
    store(QStringLiteral("djMIDI"), on);
    emit changed();
    emit midiEnabledChanged(on);
}

void DJSettings::setMasterLimiter(bool on) {
    const bool differs = on != m_masterLimiter;
    m_masterLimiter = on;
    store(QStringLiteral("djMasterLimiter"), on);
    outputChanged(differs);
}

void DJSettings::setMonoMaster(bool on) {
    const bool differs = on != m_monoMaster;
    m_monoMaster = on;
    store(QStringLiteral("djMonoMaster"), on);
    outputChanged(differs);
}

QString DJSettings::outputDeviceName() {
    return stored::text(stored::userDefaults().value(QStringLiteral("djOutputDeviceName"))).value_or(QString());
}

void DJSettings::setOutputDeviceName(const QString& name) {
    if (name != outputDeviceName())
        store(QStringLiteral("djOutputDeviceName"), name);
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
