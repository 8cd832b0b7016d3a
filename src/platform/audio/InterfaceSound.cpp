#include "platform/audio/InterfaceSound.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <memory>

#include "platform/audio/AudioHardware.h"

namespace marovelle {

namespace {

// What the render callback reads: the clip never changes once playing starts.
struct Voice {
    InterfaceSound::Clip clip;
    double step = 1;  // clip frames per output frame
    double position = 0;  // render thread only
};

}  // namespace

std::optional<InterfaceSound::Clip> InterfaceSound::decodeWav(const QByteArray& bytes) {
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Clip clip;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        if (size > bytes.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16 || u16(body) != 1 || u16(body + 14) != 16)
                return std::nullopt;  // PCM, 16 bits only
            clip.channels = u16(body + 2);
            clip.sampleRate = u32(body + 4);
            if (clip.channels < 1 || clip.channels > 8 || clip.sampleRate < 8000 || clip.sampleRate > 192000)
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            const qsizetype count = size / 2 / clip.channels * clip.channels;
            if (count == 0)
                return std::nullopt;
            clip.samples.resize(size_t(count));
            for (qsizetype i = 0; i < count; ++i)
                clip.samples[size_t(i)] = float(qFromLittleEndian<qint16>(bytes.constData() + body + 2 * i)) / 32768.0f;
            return clip;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool InterfaceSound::play(const QString& name, AudioHardware& hardware) {
    QFile file(QStringLiteral(":/sounds/") + name + QStringLiteral(".wav"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto clip = decodeWav(file.readAll());
    if (!clip)
        return false;
    const auto device = hardware.defaultOutputDevice();
    if (!device)
        return false;

    auto voice = std::make_shared<Voice>();
    voice->clip = std::move(*clip);
    const double rate = hardware.nominalSampleRate(*device).value_or(voice->clip.sampleRate);
    voice->step = voice->clip.sampleRate / (rate > 0 ? rate : voice->clip.sampleRate);
    AudioStreamFormat format;
    format.sampleRate = rate;
    format.channels = 2;
    // Linear interpolation to the device's rate; every output channel gets the clip's first
    // channel mixed with the others. No locks, no allocation.
    auto stream = hardware.openOutputStream(*device, format, [voice](float* out, int channels, std::uint32_t frames) {
        const Clip& c = voice->clip;
        const qsizetype length = qsizetype(c.samples.size()) / c.channels;
        for (std::uint32_t f = 0; f < frames; ++f) {
            float value = 0;
            const qsizetype i = qsizetype(voice->position);
            if (i + 1 < length) {
                const float t = float(voice->position - double(i));
                for (int ch = 0; ch < c.channels; ++ch) {
                    const float a = c.samples[size_t(i * c.channels + ch)];
                    const float b = c.samples[size_t((i + 1) * c.channels + ch)];
                    value += a + (b - a) * t;
                }
                value /= float(c.channels);
                voice->position += voice->step;
            }
            for (int ch = 0; ch < channels; ++ch)
                out[f * std::uint32_t(channels) + std::uint32_t(ch)] = value;
        }
    });
    if (!stream)
        return false;
    std::shared_ptr<AudioOutputStream> playing(std::move(*stream));
    if (!playing->start())
        return false;
    const double seconds = double(voice->clip.samples.size()) / voice->clip.channels / voice->clip.sampleRate;
    // The stream ends a little after the sound: its last buffers are silence.
    QTimer::singleShot(int(seconds * 1000) + 400, [playing] { playing->stop(); });
    return true;
}

}  // namespace marovelle
