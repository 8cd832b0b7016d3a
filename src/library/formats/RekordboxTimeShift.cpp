#include "library/formats/RekordboxTimeShift.h"

#include <QFile>

#include "platform/files/FileHandle.h"

namespace marovelle {

namespace {

constexpr int decoderDelay = 529;
constexpr qint64 headLength = 16384;

uchar at(QByteArrayView bytes, qsizetype i) {
    return uchar(bytes[i]);
}

}  // namespace

double mp3TimeShift(const QString& path) {
    if (!path.toLower().endsWith(QLatin1String(".mp3")))
        return 0;
    // A pipe or a device named like an MP3 would block here.
    const auto handle = FileHandle::openRegularFile(path);
    QFile file;
    if (!handle || !file.open(handle->descriptor(), QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(10);
    if (header.size() < 10)
        return 0;
    qint64 offset = 0;
    if (header.startsWith("ID3")) {
        for (int i = 6; i < 10; ++i)
            offset = (offset << 7) | (uchar(header[i]) & 0x7F);
        offset += 10;
        if (uchar(header[5]) & 0x10)
            offset += 10;
    }
    // A failed seek leaves the handle where it stands; the scan below copes with that.
    file.seek(offset);
    const QByteArray head = file.read(headLength);
    if (head.isNull() && file.error() != QFileDevice::NoError)
        return 0;
    return mpegFrameTimeShift(head).value_or(0);
}

std::optional<double> mpegFrameTimeShift(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        const uchar b1 = at(bytes, i + 1);
        const uchar b2 = at(bytes, i + 2);
        const int version = (b1 >> 3) & 3;
        const int rateIndex = (b2 >> 2) & 3;
        if (at(bytes, i) != 0xFF || b1 < 0xE0 || (b1 & 0x06) != 0x02 || version == 1 || rateIndex >= 3 || b2 >= 0xF0)
            continue;
        static constexpr int rates[] = {44100, 48000, 32000};
        const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
        const double rate = double(rates[rateIndex]) / divisor;
        return (lameEncoderDelay(bytes, i).value_or(0) + decoderDelay) / rate;
    }
    return std::nullopt;
}

std::optional<int> lameEncoderDelay(QByteArrayView bytes, qsizetype frame) {
    const qsizetype n = bytes.size();
    if (frame < 0 || frame + 4 > n)
        return std::nullopt;
    const bool mpeg1 = ((at(bytes, frame + 1) >> 3) & 3) == 3;
    const bool mono = (at(bytes, frame + 3) >> 6) == 3;
    const qsizetype sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const qsizetype t = frame + 4 + sideInfo;
    if (t + 8 > n)
        return std::nullopt;
    const QByteArrayView tag = bytes.sliced(t, 4);
    if (tag != QByteArrayView("Xing") && tag != QByteArrayView("Info"))
        return std::nullopt;
    const uchar flags = at(bytes, t + 7);
    qsizetype p = t + 8;
    if (flags & 1)
        p += 4;  // frame count
    if (flags & 2)
        p += 4;  // byte count
    if (flags & 4)
        p += 100;  // table of contents
    if (flags & 8)
        p += 4;  // quality
    if (p + 24 > n)
        return std::nullopt;
    const uchar encoder = at(bytes, p);
    if (encoder < 65 || encoder > 122)
        return std::nullopt;
    const int delay = at(bytes, p + 21) * 16 + (at(bytes, p + 22) >> 4);
    return delay == 0 ? std::nullopt : std::optional<int>(delay);
}

}  // namespace marovelle
