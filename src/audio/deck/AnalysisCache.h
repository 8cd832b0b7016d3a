#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

#include "library/analysis/BeatGrid.h"
#include "library/model/Waveform.h"

namespace marovelle::AnalysisCache {

// A track's analysis as kept in its ".twf" file in the data folder's "Analyse" folder.
struct Entry {
    Waveform waveform;  // no loudness
    std::optional<double> estimatedBPM;
    std::optional<BeatGrid::Result> grid;
    std::optional<double> gridInputBPM;
    // A grid from a file of versions 1–4 (older detection); never written.
    std::optional<BeatGrid::Result> legacyGrid;
    // Versions 1 and 2 had another band split: owners recompute and store again.
    bool legacyBands = false;

    bool operator==(const Entry&) const = default;
};

// The audio file a cache file is valid for.
struct FileIdentity {
    std::int64_t size = 0;
    double modificationTime = 0;  // seconds since 2001-01-01 00:00:00 UTC

    bool operator==(const FileIdentity&) const = default;
};

inline constexpr std::uint32_t magic = 0x4D565746;  // "MVWF"
inline constexpr std::uint32_t currentVersion = 5;
// Name under which the store is announced to observers.
inline constexpr char didStoreName[] = "MarovelleAnalysisCacheDidStore";

// Posts didStore on the storing thread; receivers elsewhere get it queued to their own thread.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void didStore(const QUuid& track);
};

Notifier& notifier();

// Size and modification time from the file system; nothing when they cannot be read.
std::optional<FileIdentity> fileIdentity(const QString& audioFile);

// "<data folder>/Analyse", created with its parents on first use (a failure shows later as
// failed reads and writes).
QString folder();

// "<folder>/<UUID in upper case>.twf".
QString cacheFile(const QUuid& track);

// The entry when the cache file is sound and made from exactly this audio file, else nothing.
std::optional<Entry> load(const QUuid& track, const QString& audioFile);

// Writes the entry atomically and posts didStore; any failure is silent and posts nothing.
void store(const Entry& entry, const QUuid& track, const QString& audioFile);

// The file's bytes (version 5) and their reading; `decode` takes versions 1 to 5.
QByteArray encode(const Entry& entry, const FileIdentity& identity);
std::optional<Entry> decode(const QByteArray& bytes, const FileIdentity& identity);

}  // namespace marovelle::AnalysisCache
