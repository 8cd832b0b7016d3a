#include "audio/stems/StemAudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <bit>
#include <charconv>
#include <limits>
#include <new>
#include <cmath>
#include <cstring>

#include "library/model/Coding.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileStatus.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

constexpr qint64 pieceSize = 1048576;

StemFailure failure(const QString& german) { return {localizedText(german)}; }
StemFailure lengthOrRate() {
    return failure(MV_TEXT("Die Stems passen nicht exakt zur Länge oder Samplerate des Titels. Bitte neu vorbereiten."));
}

std::expected<StemAudio::Metadata, StemFailure> readMetadata(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("audio.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(StemFailure{file.errorString()});
    auto decoded = decodeDocument<StemAudio::Metadata>(file.readAll());
    if (!decoded)
        return std::unexpected(StemFailure{decoded.error().description()});
    return *decoded;
}

// Shortest text that reads back as the same double, never with an exponent, always with a fraction.
QString exactSeconds(double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString StemAudio::rawName(Quality quality) {
    return quality == Quality::studio ? QStringLiteral("studio") : QStringLiteral("balanced");
}

std::optional<StemAudio::Quality> StemAudio::quality(const QString& raw) {
    if (raw == u"balanced")
        return Quality::balanced;
    if (raw == u"studio")
        return Quality::studio;
    return std::nullopt;
}

QString StemAudio::detail(Quality quality) {
    return quality == Quality::studio
               ? localizedText(QStringLiteral("Vier spezialisierte Modelle, zwei Durchläufe und 50 % Überlappung. Rechnet rund neunmal so lange wie Standard; ob es besser klingt, hängt vom Material ab."))
               : localizedText(QStringLiteral("Ein Modell, ein Durchlauf und 25 % Überlappung. Die empfohlene Wahl für ganze Playlists."));
}

QString StemAudio::label(Part part) {
    switch (part) {
    case Part::vocals:
        return QStringLiteral("VOCALS");
    case Part::drums:
        return QStringLiteral("DRUMS");
    case Part::bass:
        return QStringLiteral("BASS");
    case Part::instruments:
        return localizedText(QStringLiteral("MUSIK"));
    }
    return {};
}

std::optional<StemAudio::Part> StemAudio::part(int raw) {
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Part(raw);
}

const std::vector<QString>& StemAudio::partOrder() {
    static const std::vector<QString> order{QStringLiteral("vocals"), QStringLiteral("drums"), QStringLiteral("bass"),
                                   QStringLiteral("other")};
    return order;
}

StemAudio::Metadata StemAudio::Metadata::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    Metadata m;
    m.version = r.required<qint64>(QLatin1StringView("version"));
    m.quality = r.requiredWith(QLatin1StringView("quality"), [](const QJsonValue& q) {
        const auto quality = StemAudio::quality(coding::Coder<QString>::decode(q));
        if (!quality)
            coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Cannot initialize Quality from invalid String value"));
        return *quality;
    });
    m.sampleRate = r.required<double>(QLatin1StringView("sampleRate"));
    m.frames = r.required<qint64>(QLatin1StringView("frames"));
    m.order = r.required<std::vector<QString>>(QLatin1StringView("order"));
    m.sha256 = r.required<QString>(QLatin1StringView("sha256"));
    m.model = r.optional<QString>(QLatin1StringView("model"));
    m.device = r.optional<QString>(QLatin1StringView("device"));
    m.seconds = r.optional<double>(QLatin1StringView("seconds"));
    m.peaks = r.optional<std::vector<float>>(QLatin1StringView("peaks"));
    return m;
}

QJsonValue StemAudio::Metadata::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("version"), version)
        .put(QLatin1StringView("quality"), rawName(quality))
        .put(QLatin1StringView("sampleRate"), sampleRate)
        .put(QLatin1StringView("frames"), frames)
        .put(QLatin1StringView("order"), order)
        .put(QLatin1StringView("sha256"), sha256)
        .putIfPresent(QLatin1StringView("model"), model)
        .putIfPresent(QLatin1StringView("device"), device)
        .putIfPresent(QLatin1StringView("seconds"), seconds)
        .putIfPresent(QLatin1StringView("peaks"), peaks);
    return w;
}

qint64 StemAudio::memoryBudget(quint64 physicalMemory) {
    return physicalMemory < 6000000000ULL ? qint64(physicalMemory / 4) : 1500000000LL;
}

QString StemAudio::cacheKeyText(const QString& standardPath, qint64 size, double modified, Quality quality) {
    return QStringList{QStringLiteral("demucs-4.1.0-pipeline-2"), standardPath, QString::number(size),
                       exactSeconds(modified), rawName(quality)}
        .join(u'|');
}

std::expected<QString, StemFailure> StemAudio::cacheFolder(const QString& source, Quality quality,
                                                           const QString& dataFolder) {
    const auto status = FileStatus::ofEntry(NativePath(source));
    if (!status)
        return std::unexpected(StemFailure{status.error().description()});
    const double modified = double(status->modifiedSeconds) + double(status->modifiedNanoseconds) / 1e9;
    const QString standard = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    const auto digest = Sha256::hash(cacheKeyText(standard, status->size, modified, quality).toUtf8());
    if (!digest)
        return std::unexpected(StemFailure{Sha256::description(digest.error())});
    return QDir(dataFolder).filePath(QStringLiteral("Stems/") + Sha256::hex(*digest));
}

std::expected<std::shared_ptr<StemAudio>, StemFailure> StemAudio::load(const QString& folder, qint64 frames,
                                                                              double sampleRate,
                                                                              quint64 physicalMemory) {
    auto metadata = readMetadata(folder);
    if (!metadata)
        return std::unexpected(metadata.error());
    if (metadata->version != 1 || metadata->frames != frames || frames < 1 || metadata->sampleRate != sampleRate ||
        metadata->order != partOrder())
        return std::unexpected(lengthOrRate());
    if (frames > std::numeric_limits<qint64>::max() / bytesPerFrame || frames * bytesPerFrame > memoryBudget(physicalMemory))
        return std::unexpected(failure(MV_TEXT("Dieser Titel benötigt zu viel Stem-Speicher. Bitte einen kürzeren Titel verwenden.")));
    const qint64 bytes = frames * bytesPerFrame;
    const QString path = QDir(folder).filePath(QStringLiteral("stems.f32"));
    const auto status = FileStatus::of(NativePath(path));
    if (!status)
        return std::unexpected(StemFailure{status.error().description()});
    if (status->size != bytes)
        return std::unexpected(failure(MV_TEXT("Die Stem-Datei ist unvollständig. Bitte neu vorbereiten.")));

    auto stems = std::make_shared<StemAudio>();
    try {
        stems->samples.resize(size_t(frames) * 8);
    } catch (const std::bad_alloc&) {
        return std::unexpected(failure(MV_TEXT("Dieser Titel benötigt zu viel Stem-Speicher. Bitte einen kürzeren Titel verwenden.")));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(StemFailure{file.errorString()});
    Sha256 sha;
    char* block = reinterpret_cast<char*>(stems->samples.data());
    for (qint64 offset = 0; offset < bytes;) {
        const qint64 n = file.read(block + offset, std::min(pieceSize, bytes - offset));
        if (n <= 0)
            return std::unexpected(failure(MV_TEXT("Die Stem-Datei konnte nicht vollständig gelesen werden.")));
        sha.update(QByteArrayView(block + offset, n));
        offset += n;
    }
    const auto hex = sha.finalizeHex();
    if (!hex || *hex != metadata->sha256)
        return std::unexpected(failure(MV_TEXT("Die Stem-Prüfsumme stimmt nicht. Bitte neu vorbereiten.")));
    // The file is little-endian, as this machine is.
    static_assert(std::endian::native == std::endian::little);
    const float* values = stems->samples.data();
    for (qint64 i = 0; i < frames * 8; ++i) {
        if (!(std::fabs(values[i]) <= 64.0f))  // NaN fails too
            return std::unexpected(failure(MV_TEXT("Die Stem-Datei enthält ungültige Audiodaten.")));
    }
    file.close();
    stems->waveforms = StemWaveforms::compute(values, frames, sampleRate);
    stems->metadata = std::move(*metadata);
    return stems;
}

std::expected<std::shared_ptr<StemAudio>, StemFailure> StemAudio::cached(const QString& source, qint64 frames,
                                                                                double sampleRate,
                                                                                const QString& dataFolder,
                                                                                quint64 physicalMemory) {
    std::optional<StemFailure> last;
    for (const Quality q : {Quality::studio, Quality::balanced}) {
        const auto folder = cacheFolder(source, q, dataFolder);
        if (!folder) {
            last = folder.error();
            continue;
        }
        if (!QFileInfo::exists(QDir(*folder).filePath(QStringLiteral("audio.json"))))
            continue;
        auto loaded = load(*folder, frames, sampleRate, physicalMemory);
        if (!loaded) {
            last = loaded.error();
            continue;
        }
        if ((*loaded)->metadata.quality == q)
            return *loaded;
        last = failure(MV_TEXT("Die Qualität im Stem-Cache passt nicht zur angeforderten Version. Bitte neu vorbereiten."));
    }
    if (last)
        return std::unexpected(*last);
    return std::shared_ptr<StemAudio>();
}

bool StemAudio::isReady(const QString& source, Quality quality, qint64 frames, double sampleRate,
                        const QString& dataFolder) {
    const auto folder = cacheFolder(source, quality, dataFolder);
    if (!folder)
        return false;
    const auto metadata = readMetadata(*folder);
    if (!metadata)
        return false;
    const auto status = FileStatus::of(NativePath(QDir(*folder).filePath(QStringLiteral("stems.f32"))));
    const qint64 size = status ? status->size : 0;
    return metadata->version == 1 && metadata->frames == frames && metadata->sampleRate == sampleRate &&
           metadata->quality == quality && size == frames * bytesPerFrame;
}

}  // namespace marovelle
