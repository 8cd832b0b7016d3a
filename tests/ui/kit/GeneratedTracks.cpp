#include "GeneratedTracks.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "LibraryGenerator.h"
#include "audio/deck/AnalysisCache.h"

namespace marovelle::test {

namespace {

QString cover(const QString& folder, int index) {
    const QString file = QDir(folder).filePath(QStringLiteral("cover-%1.png").arg(index));
    if (QFile::exists(file))
        return file;
    QImage image(120, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, QColor::fromHsv((index * 47) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((index * 47 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(60, 60), 34, 34);
    p.end();
    image.save(file);
    return file;
}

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
            job.thumbnailURL = QUrl::fromLocalFile(cover(coverFolder, i % 12));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace marovelle::test
