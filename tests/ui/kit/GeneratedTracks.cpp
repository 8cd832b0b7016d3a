#include "GeneratedTracks.h"

#include <QDir>
#include <QFile>

#include <cmath>

#include "GeneratedCover.h"
#include "LibraryGenerator.h"
#include "audio/deck/AnalysisCache.h"

namespace marovelle::test {

namespace {

// A waveform with a groove: louder bars on the beat, a break in the middle.
Waveform waveform(int index) {
    std::vector<float> amplitude, low, mid, high;
    const int points = 1200;
    for (int i = 0; i < points; ++i) {
        const double t = double(i) / points;
        const double beat = 0.55 + 0.45 * std::abs(std::sin(i * 0.9 + index));
        const double shape = t < 0.05 || t > 0.95 ? 0.3 : (t > 0.45 && t < 0.55 ? 0.35 : 1.0);
        amplitude.push_back(float(std::clamp(beat * shape, 0.0, 1.0)));
        const double l = 0.4 + 0.3 * std::sin(i * 0.05 + index);
        const double m = 0.3 + 0.2 * std::cos(i * 0.11);
        low.push_back(float(l));
        mid.push_back(float(m));
        high.push_back(float(std::max(0.0, 1 - l - m)));
    }
    Waveform w;
    w.id = QUuid::createUuid();
    w.amplitude = std::move(amplitude);
    w.low = std::move(low);
    w.mid = std::move(mid);
    w.high = std::move(high);
    return w;
}

}  // namespace

void writeAnalysis(Job& job, const QString& audioFolder, int variant) {
    const QString file = QDir(audioFolder).filePath(job.id.toString(QUuid::WithoutBraces) + QStringLiteral(".mp3"));
    QFile audio(file);
    if (audio.open(QIODevice::WriteOnly))
        audio.write(QByteArray(64, char(variant)));
    audio.close();
    job.outputPath = file;
    AnalysisCache::Entry entry;
    entry.waveform = waveform(variant);
    AnalysisCache::store(entry, job.id, file);
}

std::vector<Job> generatedTracks(int count, unsigned seed, const QString& coverFolder) {
    bench::LibraryGenerator generator(seed);
    std::vector<Job> jobs;
    jobs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Job job = generator.track(i);
        job.thumbnailURL.reset();  // nothing comes from the network in tests
        if (!coverFolder.isEmpty() && i % 3 != 2)
            job.thumbnailURL = QUrl::fromLocalFile(bench::generatedCover(coverFolder, i % 12));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace marovelle::test
