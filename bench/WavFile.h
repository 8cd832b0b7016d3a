#pragma once

// WAV files for the benchmarks that hand audio to command-line tools: PCM 16-bit or float
// 32-bit written, both read back (with the extensible header other tools write).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace marovelle::bench {

struct WavAudio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    float at(std::size_t frame, int channel) const { return samples[frame * std::size_t(channels) + std::size_t(channel)]; }
};

enum class WavSample { int16, float32 };

inline bool writeWav(const QString& path, const WavAudio& audio, WavSample kind = WavSample::int16) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto u32 = [&file](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&file](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const quint16 width = kind == WavSample::int16 ? 2 : 4;
    const auto bytes = quint32(audio.samples.size() * width);
    file.write("RIFF");
    u32(36 + bytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(kind == WavSample::int16 ? 1 : 3);
    u16(quint16(audio.channels));
    u32(quint32(audio.rate));
    u32(quint32(audio.rate * audio.channels * width));
    u16(quint16(audio.channels * width));
    u16(quint16(8 * width));
    file.write("data");
    u32(bytes);
    if (kind == WavSample::float32)
        return file.write(reinterpret_cast<const char*>(audio.samples.data()), qint64(bytes)) == qint64(bytes);
    std::vector<qint16> pcm(audio.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = qint16(std::lround(std::clamp(audio.samples[i], -1.0f, 1.0f) * 32767.0f));
    return file.write(reinterpret_cast<const char*>(pcm.data()), qint64(bytes)) == qint64(bytes);
}

inline std::optional<WavAudio> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = file.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u16 = [&b](qsizetype at) { quint16 v; std::memcpy(&v, b.constData() + at, 2); return v; };
    const auto u32 = [&b](qsizetype at) { quint32 v; std::memcpy(&v, b.constData() + at, 4); return v; };
    WavAudio audio;
    int format = 0, bits = 0;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            format = u16(body);
            audio.channels = u16(body + 2);
            audio.rate = int(u32(body + 4));
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 26 && body + 26 <= b.size())
                format = u16(body + 24);  // the sub-format's first two bytes
        } else if (id == "data") {
            const qsizetype end = std::min(b.size(), body + size);
            if (format == 1 && bits == 16) {
                for (qsizetype i = body; i + 2 <= end; i += 2)
                    audio.samples.push_back(float(qint16(u16(i))) / 32768.0f);
            } else if (format == 3 && bits == 32) {
                audio.samples.resize(std::size_t(end - body) / 4);
                std::memcpy(audio.samples.data(), b.constData() + body, audio.samples.size() * 4);
            } else {
                return std::nullopt;
            }
            return audio.channels > 0 ? std::optional(std::move(audio)) : std::nullopt;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace marovelle::bench
