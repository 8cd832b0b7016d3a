#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "audio/deck/PlayerTrack.h"

namespace marovelle::test {

// Writes a 16-bit stereo WAV file; `sample(frame, channel)` gives −1 … 1.
inline bool writeWave(const QString& path, int rate, std::int64_t frames,
                      const std::function<double(std::int64_t, int)>& sample) {
    QByteArray data;
    data.reserve(static_cast<qsizetype>(frames * 4 + 44));
    const auto u32 = [&data](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&data](std::uint16_t v) {
        data.append(static_cast<char>(v & 0xff));
        data.append(static_cast<char>(v >> 8));
    };
    const auto bytes = static_cast<std::uint32_t>(frames * 4);
    data.append("RIFF");
    u32(36 + bytes);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 4));
    u16(4);
    u16(16);
    data.append("data");
    u32(bytes);
    for (std::int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(sample(i, ch), -1.0, 1.0) * 32767))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Silence for the first `quietSeconds`, then a 440 Hz tone at half scale.
inline bool writeQuietThenTone(const QString& path, int rate, double seconds, double quietSeconds) {
    const auto quiet = static_cast<std::int64_t>(quietSeconds * rate);
    return writeWave(path, rate, static_cast<std::int64_t>(seconds * rate), [=](std::int64_t i, int) {
        return i < quiet ? 0.0 : 0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate);
    });
}

inline PlayerTrack waveTrack(const QString& path, const QString& title = QStringLiteral("Test")) {
    PlayerTrack track;
    track.id = QUuid::createUuid();
    track.title = title;
    track.url = QUrl::fromLocalFile(path);
    return track;
}

} // namespace marovelle::test
