#include "app/IntroSound.h"

#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/output/AudioOutputDevice.h"
#include "platform/audio/AudioHardware.h"

namespace marovelle {

namespace {

// One soft, bell-like note: a few harmonics with a quick attack and a long decay. The
// oscillator and the envelopes advance by one multiplication per frame.
void addNote(std::vector<float>& out, double rate, double onset, double frequency, double amplitude, double pan,
             double decay) {
    constexpr double attack = 0.012;
    const auto first = std::size_t(onset * rate);
    const std::size_t frames = out.size() / 2;
    const double left = std::cos(pan * std::numbers::pi / 2) * amplitude;
    const double right = std::sin(pan * std::numbers::pi / 2) * amplitude;
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double stepCos = std::cos(w), stepSin = std::sin(w);
    // The upper partials die away faster, so each note mellows as it rings.
    const double fall = std::exp(-1.0 / (decay * rate));
    const double fall2 = std::exp(-3.0 / rate), fall3 = std::exp(-6.0 / rate), fall4 = std::exp(-9.0 / rate);
    double c = 1, sn = 0;  // cos and sin of the phase
    double env = 1, env2 = 0.32, env3 = 0.11, env4 = 0.05;
    const auto attackFrames = std::max<std::size_t>(1, std::size_t(attack * rate));
    for (std::size_t i = first, n = 0; i < frames; ++i, ++n) {
        const double sin2 = 2 * sn * c;
        const double cos2 = c * c - sn * sn;
        const double sin3 = sn * (3 - 4 * sn * sn);
        const double sin4 = 2 * sin2 * cos2;
        const double tone = sn + env2 * sin2 + env3 * sin3 + env4 * sin4;
        const double rise = n < attackFrames ? double(n) / double(attackFrames) : 1.0;
        const double v = rise * env * tone;
        out[2 * i] += float(left * v);
        out[2 * i + 1] += float(right * v);
        const double nc = c * stepCos - sn * stepSin;
        sn = sn * stepCos + c * stepSin;
        c = nc;
        env *= fall;
        env2 *= fall2;
        env3 *= fall3;
        env4 *= fall4;
    }
}

double noteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}  // namespace

std::vector<float> IntroSound::render(double sampleRate) {
    const double rate = sampleRate >= 8000 ? sampleRate : 48000;
    std::vector<float> out(std::size_t(length * rate) * 2, 0.0f);
    // A rising D major ninth, then the octave above the root to settle on.
    struct Note {
        double onset;
        int midi;
        double amplitude;
        double pan;
        double decay;
    };
    const Note notes[] = {
        {0.00, 62, 0.55, 0.42, 0.70},  // D4
        {0.11, 66, 0.45, 0.52, 0.60},  // F#4
        {0.22, 69, 0.42, 0.60, 0.55},  // A4
        {0.33, 76, 0.34, 0.66, 0.50},  // E5
        {0.52, 74, 0.40, 0.50, 0.65},  // D5
        {0.52, 50, 0.30, 0.45, 0.80},  // D3 beneath it
    };
    for (const Note& n : notes)
        addNote(out, rate, n.onset, noteFrequency(n.midi), n.amplitude, n.pan, n.decay);

    // A short tail so that nothing ends on a click, then the peak at 0.9.
    const std::size_t frames = out.size() / 2;
    const auto tail = std::size_t(0.25 * rate);
    for (std::size_t i = frames - tail; i < frames; ++i) {
        const float g = float(frames - i) / float(tail);
        out[2 * i] *= g;
        out[2 * i + 1] *= g;
    }
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::abs(s));
    if (peak > 0)
        for (float& s : out)
            s *= 0.9f / peak;
    return out;
}

bool IntroSound::isAutomatedRun() {
    return qEnvironmentVariableIsSet("MAROVELLE_TEST_ROOT") || qEnvironmentVariableIsSet("MAROVELLE_SIMULATION");
}

bool IntroSound::isEnabled(QSettings& defaults, bool automatedRun) {
    const QVariant stored = defaults.value(QStringLiteral("introSound"));
    // QSettings gives back what it wrote: a Boolean false reads as the text "false".
    const bool off = (stored.typeId() == QMetaType::Bool && !stored.toBool())
                     || (stored.typeId() == QMetaType::QString && stored.toString() == u"false");
    return !off && !automatedRun;
}

bool IntroSound::isEnabled() {
    QSettings defaults(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
    return isEnabled(defaults, isAutomatedRun());
}

bool IntroSound::playsOn(AudioTransport transport) {
    switch (transport.value()) {
    case AudioTransport::builtIn:
    case AudioTransport::bluetooth:
    case AudioTransport::display:
    case AudioTransport::airPlay:
        return true;
    default:
        return false;
    }
}

AudioTransport IntroSound::systemOutputTransport(const QString& uid, AudioTransport transport) {
    // The desktop's sound server is where alerts and sound effects play; the device layer
    // sees it as a virtual device, but it stands for the speakers the user hears the desktop on.
    static const QStringList soundServers{QStringLiteral("alsa:default"), QStringLiteral("alsa:pulse"),
                                          QStringLiteral("alsa:pipewire")};
    if (transport == AudioTransport::virtual_ && soundServers.contains(uid))
        return AudioTransport::builtIn;
    return transport;
}

double IntroSound::delayFor(std::optional<double> latency) {
    if (!latency || !std::isfinite(*latency))
        return 0;
    return std::clamp(*latency - 0.03, 0.0, maxDelay);
}

std::unique_ptr<IntroSound> IntroSound::init(AudioHardware& hardware) {
    // The desktop has no separate output for alerts: the default output plays them.
    const auto device = hardware.defaultOutputDevice();
    if (!device || *device == 0)
        return nullptr;
    const auto uid = hardware.stringProperty(*device, AudioHardware::StringProperty::uid);
    const auto transport = hardware.transportType(*device);
    if (!playsOn(systemOutputTransport(uid.value_or(QString()), AudioTransport::fromCoreAudio(transport.value_or(0)))))
        return nullptr;
    if (!uid || uid->isEmpty())
        return nullptr;

    auto state = std::make_shared<State>();
    // Rendered before the device is opened, so the render thread only ever reads it.
    const double rate = std::max(8000.0, hardware.nominalSampleRate(*device).value_or(48000));
    state->samples = IntroSound::render(rate);
    AudioOutputStream::RenderCallback pull = [state](float* out, int channels, std::uint32_t frames) {
        State& s = *state;
        const std::int64_t total = std::int64_t(s.samples.size() / 2);
        const float step = s.fadeStep.load(std::memory_order_relaxed);
        std::int64_t lead = s.leadFrames.load(std::memory_order_relaxed);
        for (std::uint32_t f = 0; f < frames; ++f) {
            float* frame = out + std::size_t(f) * std::size_t(channels);
            std::fill(frame, frame + channels, 0.0f);
            if (!s.started.load(std::memory_order_relaxed) || s.position >= total)
                continue;
            if (lead > 0) {
                --lead;
                continue;
            }
            if (step > 0)
                s.gain = std::max(0.0f, s.gain - step);
            const float l = s.samples[std::size_t(2 * s.position)] * s.gain;
            const float r = s.samples[std::size_t(2 * s.position + 1)] * s.gain;
            if (channels == 1) {
                frame[0] = 0.5f * (l + r);
            } else {
                frame[0] = l;
                frame[1] = r;
            }
            ++s.position;
        }
        s.leadFrames.store(lead, std::memory_order_relaxed);
        if (s.position >= total || s.gain <= 0.0f)
            s.finished.store(true, std::memory_order_release);
    };

    AudioStreamFormat format;
    format.channels = 2;
    format.sampleRate = rate;
    auto stream = hardware.openOutputStream(*device, format, std::move(pull));
    if (!stream || !*stream)
        return nullptr;
    const double delay = delayFor(AudioOutputDevice::outputLatency(*device, hardware));
    return std::unique_ptr<IntroSound>(new IntroSound(std::move(*stream), std::move(state), delay));
}

IntroSound::IntroSound(std::unique_ptr<AudioOutputStream> stream, std::shared_ptr<State> state, double delay)
    : m_stream(std::move(stream)), m_state(std::move(state)), m_delay(delay) {
    if (m_stream && m_stream->sampleRate() >= 8000)
        m_rate = m_stream->sampleRate();
}

IntroSound::~IntroSound() {
    stop();
}

bool IntroSound::start(double lead) {
    if (!m_stream || m_state->started.load())
        return false;
    m_state->leadFrames.store(std::int64_t(std::max(0.0, lead) * m_rate));
    m_state->started.store(true);
    if (!m_stream->start()) {
        // A player error is dropped: the intro goes on without sound.
        m_state->finished.store(true);
        return false;
    }
    return true;
}

bool IntroSound::isPlaying() const {
    return m_stream && m_state->started.load() && !m_state->finished.load(std::memory_order_acquire);
}

void IntroSound::fadeOut(double seconds) {
    if (!isPlaying())
        return;
    const double frames = std::max(1.0, seconds * m_rate);
    m_state->fadeStep.store(float(double(volume) / frames));
    QTimer::singleShot(int(std::lround((std::max(0.0, seconds) + 0.05) * 1000)), this, [this] { stop(); });
}

void IntroSound::stop() {
    if (!m_stream)
        return;
    m_stream->stop();
    m_state->finished.store(true);
}

}  // namespace marovelle
