#include "audio/deck/AnalysisCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "library/model/Date.h"
#include "library/settings/AppSettings.h"

namespace marovelle::AnalysisCache {

namespace {

static_assert(std::endian::native == std::endian::little, "the cache layout is written as native little-endian");

constexpr double none = std::numeric_limits<double>::quiet_NaN();

class Writer {
public:
    template <typename T>
    void put(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        data.append(bytes, qsizetype(sizeof(T)));
    }
    QByteArray data;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    template <typename T>
    bool get(T& value) {
        if (qsizetype(sizeof(T)) > bytes_.size() - offset_)
            return false;
        std::memcpy(&value, bytes_.constData() + offset_, sizeof(T));
        offset_ += qsizetype(sizeof(T));
        return true;
    }

    bool getShares(std::uint32_t count, std::vector<float>& values) {
        if (qint64(count) > qint64(bytes_.size() - offset_))
            return false;
        values.resize(count);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData() + offset_);
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = float(p[i]) / 255.0f;
        offset_ += qsizetype(count);
        return true;
    }

private:
    const QByteArray& bytes_;
    qsizetype offset_ = 0;
};

std::uint8_t shareByte(float value) {
    if (std::isnan(value))
        return 0;
    const double scaled = std::round(double(value) * 255.0);
    return std::uint8_t(std::clamp(scaled, 0.0, 255.0));
}

std::optional<double> present(double value) {
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

}  // namespace

Notifier& notifier() {
    static Notifier* instance = new Notifier;  // lives for the process, usable from any thread
    return *instance;
}

std::optional<FileIdentity> fileIdentity(const QString& audioFile) {
    const QFileInfo info(audioFile);
    if (audioFile.isEmpty() || !info.exists() || !info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return FileIdentity{.size = info.size(),
                        .modificationTime = Date::fromDateTime(modified).secondsSinceReferenceDate};
}

QString folder() {
    static const QString path = [] {
        const QString analyse = QDir(AppSettings::dataFolder()).filePath(QStringLiteral("Analyse"));
        QDir().mkpath(analyse);
        return analyse;
    }();
    return path;
}

QString cacheFile(const QUuid& track) {
    return QDir(folder()).filePath(track.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".twf"));
}

QByteArray encode(const Entry& entry, const FileIdentity& identity) {
    const Waveform& w = entry.waveform;
    // Arrays of unequal length are written only as far as all reach, so N always matches the data.
    const size_t count = std::min({w.amplitude.size(), w.low.size(), w.mid.size(), w.high.size(),
                                   size_t(std::numeric_limits<std::uint32_t>::max())});
    Writer out;
    out.data.reserve(qsizetype(76 + 4 * count));
    out.put<std::uint32_t>(magic);
    out.put<std::uint32_t>(currentVersion);
    out.put<std::int64_t>(identity.size);
    out.put<double>(identity.modificationTime);
    out.put<std::uint32_t>(std::uint32_t(count));
    out.put<double>(entry.estimatedBPM.value_or(none));
    out.put<double>(entry.grid ? entry.grid->firstBeat : none);
    out.put<double>(entry.grid ? entry.grid->bpm : none);
    out.put<double>(entry.grid ? entry.grid->confidence : none);
    // The tempo hint belongs to the grid: without one it would not be read back.
    out.put<double>(entry.grid ? entry.gridInputBPM.value_or(none) : none);
    out.put<double>(entry.grid ? entry.grid->downbeatConfidence : none);
    for (const auto* values : {&w.amplitude, &w.low, &w.mid, &w.high})
        for (size_t i = 0; i < count; ++i)
            out.put<std::uint8_t>(shareByte((*values)[i]));
    return out.data;
}

std::optional<Entry> decode(const QByteArray& bytes, const FileIdentity& identity) {
    Reader in(bytes);
    std::uint32_t fileMagic = 0, version = 0, count = 0;
    std::int64_t size = 0;
    double modified = 0;
    if (!in.get(fileMagic) || !in.get(version) || !in.get(size) || !in.get(modified) || !in.get(count))
        return std::nullopt;
    if (fileMagic != magic || version == 0 || version > currentVersion || size != identity.size ||
        modified != identity.modificationTime || count < 3)
        return std::nullopt;
    double bpm = 0, firstBeat = 0, gridBPM = 0, confidence = 0, inputBPM = 0, downbeat = none;
    if (!in.get(bpm) || !in.get(firstBeat) || !in.get(gridBPM) || !in.get(confidence) || !in.get(inputBPM))
        return std::nullopt;
    if (version == 5 && !in.get(downbeat))
        return std::nullopt;
    Entry entry;
    Waveform& w = entry.waveform;
    if (!in.getShares(count, w.amplitude) || !in.getShares(count, w.low) || !in.getShares(count, w.mid) ||
        !in.getShares(count, w.high))
        return std::nullopt;
    w.id = QUuid::createUuid();
    entry.estimatedBPM = present(bpm);
    entry.legacyBands = version < 3;
    if (!std::isnan(firstBeat) && !std::isnan(gridBPM)) {
        const BeatGrid::Result grid{.firstBeat = firstBeat,
                                    .bpm = gridBPM,
                                    .confidence = confidence,
                                    .downbeatConfidence = std::isnan(downbeat) ? 0.0 : downbeat};
        (version == 5 ? entry.grid : entry.legacyGrid) = grid;
        entry.gridInputBPM = present(inputBPM);
    }
    return entry;
}

std::optional<Entry> load(const QUuid& track, const QString& audioFile) {
    const auto identity = fileIdentity(audioFile);
    if (!identity)
        return std::nullopt;
    QFile file(cacheFile(track));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll(), *identity);
}

void store(const Entry& entry, const QUuid& track, const QString& audioFile) {
    const auto identity = fileIdentity(audioFile);
    if (!identity)
        return;
    QSaveFile file(cacheFile(track));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray bytes = encode(entry, *identity);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return;
    emit notifier().didStore(track);
}

}  // namespace marovelle::AnalysisCache
