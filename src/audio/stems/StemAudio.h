#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "audio/stems/StemFailure.h"
#include "audio/stems/StemWaveforms.h"

namespace marovelle {

// The four separated parts of one track (vocals, drums, bass, instruments) as the stem worker
// left them in the cache, loaded and validated. Not changed once loaded: any thread may read
// it, the render core without locks.
struct StemAudio {
    enum class Part { vocals = 0, drums = 1, bass = 2, instruments = 3 };
    enum class Quality { balanced, studio };
    static constexpr std::array<Part, 4> allParts{Part::vocals, Part::drums, Part::bass, Part::instruments};

    static QString rawName(Quality quality);
    static std::optional<Quality> quality(const QString& raw);
    static QString detail(Quality quality);
    static QString label(Part part);
    static std::optional<Part> part(int raw);

    // The content of "audio.json".
    struct Metadata {
        qint64 version = 1;
        Quality quality = Quality::balanced;
        double sampleRate = 44100;
        qint64 frames = 0;
        std::vector<QString> order;  // part names in the order of the samples
        QString sha256;
        std::optional<QString> model;
        std::optional<QString> device;
        std::optional<double> seconds;  // how long the separation took
        std::optional<std::vector<float>> peaks;

        static Metadata fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Metadata&) const = default;
    };

    // Per frame the four parts, each as left and right: 8 floats a frame ("stems.f32").
    std::vector<float> samples;
    Metadata metadata;
    std::optional<StemWaveforms> waveforms;

    // The part names in file order, as the worker writes them.
    static const std::vector<QString>& partOrder();
    static constexpr qint64 bytesPerFrame = 32;
    // A quarter of the machine's memory below 6 GB, else 1.5 GB.
    static qint64 memoryBudget(quint64 physicalMemory);

    // The cache folder of a source file in a quality below `dataFolder`/"Stems": named by
    // the SHA-256 of model, path, size, modification time and quality, so any change of the
    // file leads elsewhere. The file's own attributes count, a link's not its target's.
    static std::expected<QString, StemFailure> cacheFolder(const QString& source, Quality quality,
                                                           const QString& dataFolder);
    static QString cacheKeyText(const QString& standardPath, qint64 size, double modified, Quality quality);

    // Reads and checks the whole set for a track of `frames` at `sampleRate`. Blocking.
    static std::expected<std::shared_ptr<StemAudio>, StemFailure> load(const QString& folder, qint64 frames,
                                                                        double sampleRate, quint64 physicalMemory);
    // What a deck finds for its track: studio before balanced; a null pointer when nothing
    // is cached, the last error when something cached did not load.
    static std::expected<std::shared_ptr<StemAudio>, StemFailure> cached(const QString& source, qint64 frames,
                                                                          double sampleRate, const QString& dataFolder,
                                                                          quint64 physicalMemory);
    // The cheap test before asking for a separation: description and length only.
    static bool isReady(const QString& source, Quality quality, qint64 frames, double sampleRate,
                        const QString& dataFolder);
};

}  // namespace marovelle
