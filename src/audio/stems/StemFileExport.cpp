#include "audio/stems/StemFileExport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <memory>

#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "text/TextLookup.h"

namespace marovelle::StemFileExport {

namespace {

constexpr qint64 maxFrames = 536870905;  // 48 + frames × 8 still fits in 32 bits
constexpr qint64 pieceSize = 1048576;

StemFailure damaged() {
    return {localizedText(MV_TEXT(
        "Die vorbereiteten Stems sind unvollständig oder beschädigt. Bereite sie erneut vor oder exportiere ohne Stems."))};
}

// A regular file, not a link, of a known size.
std::expected<qint64, StemFailure> regularSize(const QString& path) {
    const auto status = FileStatus::ofEntry(NativePath(path));
    if (!status)
        return std::unexpected(StemFailure{status.error().description()});
    if (!status->isRegular())
        return std::unexpected(damaged());
    return status->size;
}

void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
void put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

const char* const partFiles[4] = {"Vocals.wav", "Drums.wav", "Bass.wav", "Music.wav"};

}  // namespace

QByteArray waveHeader(const StemAudio::Metadata& m) {
    const auto frames = quint32(m.frames);
    const auto rate = quint32(m.sampleRate);
    QByteArray b;
    b.reserve(56);
    b.append("RIFF");
    put32(b, 48 + frames * 8);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, 3);
    put16(b, 2);
    put32(b, rate);
    put32(b, rate * 8);
    put16(b, 8);
    put16(b, 32);
    b.append("fact");
    put32(b, 4);
    put32(b, frames);
    b.append("data");
    put32(b, frames * 8);
    return b;
}

std::expected<Source, StemFailure> verifiedSource(const QString& folder) {
    const QString json = QDir(folder).filePath(QStringLiteral("audio.json"));
    const auto jsonSize = regularSize(json);
    if (!jsonSize)
        return std::unexpected(jsonSize.error());
    if (*jsonSize > 65536)
        return std::unexpected(damaged());
    QFile file(json);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(StemFailure{file.errorString()});
    const auto metadata = decodeDocument<StemAudio::Metadata>(file.readAll());
    if (!metadata)
        return std::unexpected(StemFailure{metadata.error().description()});
    static const QRegularExpression hex(QStringLiteral("^[a-f0-9]{64}$"));
    const double rate = metadata->sampleRate;
    if (metadata->version != 1 || metadata->frames < 1 || metadata->frames > maxFrames || !std::isfinite(rate) ||
        rate < 8000 || rate > 384000 || rate != std::floor(rate) || metadata->order != StemAudio::partOrder() ||
        !hex.match(metadata->sha256).hasMatch())
        return std::unexpected(damaged());
    const auto samplesSize = regularSize(QDir(folder).filePath(QStringLiteral("stems.f32")));
    if (!samplesSize)
        return std::unexpected(samplesSize.error());
    if (*samplesSize != metadata->frames * StemAudio::bytesPerFrame)
        return std::unexpected(damaged());
    return Source{folder, *metadata};
}

std::optional<Source> source(const QString& file, const QString& dataFolder) {
    for (const auto quality : {StemAudio::Quality::studio, StemAudio::Quality::balanced}) {
        const auto folder = StemAudio::cacheFolder(file, quality, dataFolder);
        if (!folder)
            continue;
        const auto verified = verifiedSource(*folder);
        if (verified && verified->metadata.quality == quality)
            return *verified;
    }
    return std::nullopt;
}

std::expected<std::array<Output, 4>, StemFailure> exportStems(const Source& source, const QString& destination,
                                                              const std::function<bool()>& cancelled) {
    const auto fresh = verifiedSource(source.folder);
    if (!fresh)
        return std::unexpected(fresh.error());
    if (fresh->metadata.sha256 != source.metadata.sha256 || fresh->metadata.frames != source.metadata.frames ||
        fresh->metadata.sampleRate != source.metadata.sampleRate)
        return std::unexpected(damaged());
    // Not its parents: the folder export makes those.
    if (QFileInfo::exists(destination) || !QDir().mkdir(destination))
        return std::unexpected(StemFailure{localizedText(MV_TEXT("Der Stem-Ordner konnte nicht angelegt werden."))});

    const QByteArray header = waveHeader(source.metadata);
    std::array<std::unique_ptr<QFile>, 4> outputs;
    std::array<Sha256, 4> digests;
    for (int p = 0; p < 4; ++p) {
        outputs[p] = std::make_unique<QFile>(QDir(destination).filePath(QLatin1String(partFiles[p])));
        if (!outputs[p]->open(QIODevice::WriteOnly | QIODevice::NewOnly) || outputs[p]->write(header) != header.size())
            return std::unexpected(StemFailure{outputs[p]->errorString()});
        digests[p].update(header);
    }
    QFile input(QDir(source.folder).filePath(QStringLiteral("stems.f32")));
    if (!input.open(QIODevice::ReadOnly))
        return std::unexpected(StemFailure{input.errorString()});
    Sha256 inputDigest;
    std::array<QByteArray, 4> parts;
    for (auto& part : parts)
        part.reserve(pieceSize / 4);
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (qint64 left = source.metadata.frames * StemAudio::bytesPerFrame; left > 0;) {
        if (cancelled && cancelled())
            return std::unexpected(StemFailure{localizedText(MV_TEXT("Abgebrochen")), true});
        const qint64 n = input.read(piece.data(), std::min(pieceSize, left));
        if (n <= 0 || n % StemAudio::bytesPerFrame != 0)
            return std::unexpected(damaged());
        inputDigest.update(QByteArrayView(piece.constData(), n));
        for (auto& part : parts)
            part.resize(0);
        for (qint64 f = 0; f < n; f += StemAudio::bytesPerFrame) {
            const char* frame = piece.constData() + f;
            float values[8];
            std::memcpy(values, frame, sizeof values);
            for (const float v : values) {
                if (!(std::fabs(v) <= 64.0f))
                    return std::unexpected(damaged());
            }
            for (int p = 0; p < 4; ++p)
                parts[p].append(frame + 8 * p, 8);
        }
        for (int p = 0; p < 4; ++p) {
            if (outputs[p]->write(parts[p]) != parts[p].size())
                return std::unexpected(StemFailure{outputs[p]->errorString()});
            digests[p].update(parts[p]);
        }
        left -= n;
    }
    const auto inputHex = inputDigest.finalizeHex();
    if (!inputHex || *inputHex != source.metadata.sha256)
        return std::unexpected(damaged());
    std::array<Output, 4> out;
    for (int p = 0; p < 4; ++p) {
        if (!FileSystem::flushToDisk(*outputs[p]))
            return std::unexpected(StemFailure{outputs[p]->errorString()});
        out[p] = {outputs[p]->fileName(), digests[p].finalizeHex().value_or(QString())};
    }
    return out;
}

}  // namespace marovelle::StemFileExport
