#include "library/analysis/AudioIdentityComputation.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

#include "platform/crypto/Sha256.h"
#include "platform/files/FileStatus.h"

namespace marovelle {

namespace {

using ComputeError = AudioIdentity::ComputeError;
using Failure = AudioIdentity::Failure;

constexpr qint64 minimumFileSize = 8;
constexpr qint64 maximumFileSize = 512LL * 1024 * 1024;
constexpr qint64 maximumTagSize = 32LL * 1024 * 1024;
constexpr int maximumLeadingTags = 4;
constexpr int cancelCheckInterval = 256;
// The longest Layer III frame: MPEG-1 at 320 kbit/s and 32 kHz with padding (1441 bytes).
constexpr qint64 maximumFrameLength = 1441;

constexpr std::array<int, 16> mpeg1Kbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 16> mpeg2Kbps{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int, 3> baseSampleRates{44100, 48000, 32000};

constexpr int mpeg1 = 3;
constexpr int mpeg2 = 2;  // 0 is MPEG-2.5, 1 is reserved

// What tells us the file was rewritten while we read it.
bool sameFileState(const FileStatus& a, const FileStatus& b) {
    return a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds &&
           a.size == b.size && a.fileNumber == b.fileNumber;
}

// Read by path without following a link, so a file swapped for a link shows up as a
// different file number.
std::expected<FileStatus, ComputeError> readAttributes(const QString& path) {
    const auto status = FileStatus::ofEntry(path);
    if (!status)
        return std::unexpected(AudioIdentity::SystemError{qt_error_string(status.error().code)});
    return *status;
}

// Bounded reads of exact lengths: anything outside the file or short is `invalid`,
// errors of the file itself pass through.
class RangeReader {
public:
    RangeReader(QFile& file, qint64 size) : file_(file), size_(size) {}

    std::expected<void, ComputeError> read(qint64 offset, qint64 length, void* out) {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return std::unexpected(Failure::invalid);
        // Frames are read in order; seeking only when we jump keeps the file's read buffer useful.
        if (file_.pos() != offset && !file_.seek(offset))
            return std::unexpected(AudioIdentity::SystemError{file_.errorString()});
        const qint64 got = file_.read(static_cast<char*>(out), length);
        if (got < 0)
            return std::unexpected(AudioIdentity::SystemError{file_.errorString()});
        if (got < length)
            return std::unexpected(Failure::invalid);
        return {};
    }

private:
    QFile& file_;
    qint64 size_;
};

quint32 littleEndian32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Skips up to four leading ID3v2 tags; returns where the audio starts.
std::expected<qint64, ComputeError> skipLeadingTags(RangeReader& reader, qint64 fileSize) {
    qint64 offset = 0;
    for (int i = 0; i < maximumLeadingTags; ++i) {
        const qint64 remaining = fileSize - offset;
        if (remaining < 10)
            return std::unexpected(Failure::invalid);
        unsigned char h[10];
        if (auto r = reader.read(offset, 10, h); !r)
            return std::unexpected(r.error());
        if (std::memcmp(h, "ID3", 3) != 0)
            break;
        if (h[3] < 2 || h[3] > 4 || h[4] == 0xFF || h[6] >= 0x80 || h[7] >= 0x80 || h[8] >= 0x80 || h[9] >= 0x80)
            return std::unexpected(Failure::invalid);
        const qint64 size = qint64(h[6]) << 21 | qint64(h[7]) << 14 | qint64(h[8]) << 7 | qint64(h[9]);
        if (size > maximumTagSize)
            return std::unexpected(Failure::invalid);
        const qint64 footer = (h[3] == 4 && (h[5] & 0x10)) ? 10 : 0;
        const qint64 total = 10 + size + footer;
        if (remaining < total)
            return std::unexpected(Failure::invalid);
        offset += total;
    }
    return offset;
}

// Removes a trailing ID3v1 tag, then an APE tag before it; returns where the audio ends.
std::expected<qint64, ComputeError> trimTrailingTags(RangeReader& reader, qint64 fileSize, qint64 start) {
    qint64 end = fileSize;
    if (fileSize - start >= 128) {
        char tag[3];
        if (auto r = reader.read(fileSize - 128, 3, tag); !r)
            return std::unexpected(r.error());
        if (std::memcmp(tag, "TAG", 3) == 0)
            end = fileSize - 128;
    }
    if (end - start >= 32) {
        unsigned char f[32];
        if (auto r = reader.read(end - 32, 32, f); !r)
            return std::unexpected(r.error());
        if (std::memcmp(f, "APETAGEX", 8) == 0) {
            const quint32 version = littleEndian32(f + 8);
            const quint32 tagSize = littleEndian32(f + 12);
            const quint32 flags = littleEndian32(f + 20);
            if ((version != 1000 && version != 2000) || tagSize < 32 || tagSize > maximumTagSize ||
                qint64(tagSize) > end - start)
                return std::unexpected(Failure::invalid);
            end -= tagSize;
            if (flags & 0x80000000u) {
                if (end - start < 32)
                    return std::unexpected(Failure::invalid);
                end -= 32;
                char header[8];
                if (auto r = reader.read(end, 8, header); !r)
                    return std::unexpected(r.error());
                if (std::memcmp(header, "APETAGEX", 8) != 0)
                    return std::unexpected(Failure::invalid);
            }
        }
    }
    return end;
}

}  // namespace

std::expected<AudioIdentity, AudioIdentity::ComputeError> computeAudioIdentity(const QString& path,
                                                                        const std::function<bool()>& isCancelled) {
    if (QFileInfo(path).suffix().toLower() != QLatin1StringView("mp3"))
        return std::unexpected(Failure::unsupported);
    const auto before = readAttributes(path);
    if (!before)
        return std::unexpected(before.error());
    if (!before->isRegular())
        return std::unexpected(Failure::unsupported);
    const qint64 fileSize = before->size;
    if (fileSize < minimumFileSize || fileSize > maximumFileSize)
        return std::unexpected(Failure::unsupported);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(AudioIdentity::SystemError{file.errorString()});
    RangeReader reader(file, fileSize);

    const auto start = skipLeadingTags(reader, fileSize);
    if (!start)
        return std::unexpected(start.error());
    const auto end = trimTrailingTags(reader, fileSize, *start);
    if (!end)
        return std::unexpected(end.error());

    Sha256 sha;
    sha.update(QByteArrayView("mp3-frames-v1\0", 14));

    qint64 pos = *start;
    qint64 count = 0;
    double duration = 0.0;
    int firstVersion = -1;
    int firstRateIndex = -1;
    std::array<unsigned char, maximumFrameLength> frame;
    while (pos < *end) {
        if (count % cancelCheckInterval == 0 && isCancelled && isCancelled())
            return std::unexpected(AudioIdentity::Cancelled{});
        const qint64 rem = *end - pos;
        if (rem < 4)
            return std::unexpected(Failure::invalid);
        unsigned char b[4];
        if (auto r = reader.read(pos, 4, b); !r)
            return std::unexpected(r.error());
        const int version = (b[1] >> 3) & 3;
        const int layer = (b[1] >> 1) & 3;
        const int rateIndex = b[2] >> 4;
        const int sampleRateIndex = (b[2] >> 2) & 3;
        if (b[0] != 0xFF || b[1] < 0xE0 || version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 ||
            sampleRateIndex == 3)
            return std::unexpected(Failure::invalid);
        if (firstVersion < 0) {
            firstVersion = version;
            firstRateIndex = sampleRateIndex;
        } else if (version != firstVersion || sampleRateIndex != firstRateIndex) {
            return std::unexpected(Failure::invalid);
        }
        const int base = baseSampleRates[sampleRateIndex];
        const int rate = version == mpeg1 ? base : version == mpeg2 ? base / 2 : base / 4;
        const int kbps = version == mpeg1 ? mpeg1Kbps[rateIndex] : mpeg2Kbps[rateIndex];
        const qint64 coefficient = version == mpeg1 ? 144000 : 72000;
        const qint64 length = coefficient * kbps / rate + ((b[2] >> 1) & 1);
        if (length < 4 || length > rem)
            return std::unexpected(Failure::invalid);
        if (auto r = reader.read(pos, length, frame.data()); !r)
            return std::unexpected(r.error());
        sha.update(QByteArrayView(frame.data(), length));
        pos += length;
        ++count;
        duration += (version == mpeg1 ? 1152.0 : 576.0) / rate;
    }

    const auto after = readAttributes(path);
    if (!after)
        return std::unexpected(after.error());
    if (count < 2)
        return std::unexpected(Failure::invalid);
    if (!sameFileState(*before, *after))
        return std::unexpected(Failure::invalid);
    const auto digest = sha.finalizeHex();
    if (!digest)
        return std::unexpected(AudioIdentity::SystemError{Sha256::description(digest.error())});
    return AudioIdentity{.version = AudioIdentity::currentVersion,
                         .sha256 = *digest,
                         .audioBytes = *end - *start,
                         .frames = count,
                         .duration = duration};
}

}  // namespace marovelle
