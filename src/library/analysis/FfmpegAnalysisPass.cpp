#include "library/analysis/FfmpegAnalysisPass.h"

#include "library/analysis/BeatAnalyzer.h"
#include "platform/process/LineCollector.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/work/BackgroundWork.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace marovelle {

namespace internal {
QString ffmpegNumber(double value) {
    // QString::asprintf ignores the locale, as ffmpeg's option parser expects.
    return QString::asprintf("%.3f", value);
}
}  // namespace internal

namespace {

// Pause and cancel are looked at once per this many samples, not per sample.
constexpr qsizetype controlInterval = 8192;

// The whole capture as a number; "-inf" is the only non-numeric text accepted.
std::optional<double> capturedNumber(const QString& text) {
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> finiteOrNone(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

QStringList analysisArguments(const QString& inputFile, int sampleRate, double noiseThreshold,
                              double minimumSilence) {
    // framelog=verbose keeps ebur128's ten lines per second of audio out of the info
    // log; its summary is still printed at info level.
    const QString measuring = QStringLiteral("silencedetect=noise=") + internal::ffmpegNumber(noiseThreshold) +
                              QStringLiteral("dB:d=") + internal::ffmpegNumber(minimumSilence) +
                              QStringLiteral(",ebur128=peak=true:framelog=verbose");
    const QString graph = QStringLiteral("[0:a]asplit=2[messung][abtast];[messung]") + measuring +
                          QStringLiteral("[werte];[abtast]aresample=") + QString::number(sampleRate) +
                          QStringLiteral(",aformat=sample_fmts=flt:channel_layouts=mono[mono]");
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
            QStringLiteral("info"), QStringLiteral("-progress"), QStringLiteral("pipe:2"), QStringLiteral("-i"),
            inputFile, QStringLiteral("-vn"), QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
            QStringLiteral("[werte]"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-"),
            QStringLiteral("-map"), QStringLiteral("[mono]"), QStringLiteral("-f"), QStringLiteral("f32le"),
            QStringLiteral("pipe:1")};
}

AudioMeasurement parseAnalysisOutput(const QString& text) {
    static const QRegularExpression silenceStart(QStringLiteral(R"re(silence_start:\s*(-?[0-9.]+))re"));
    static const QRegularExpression silenceEnd(QStringLiteral(R"re(silence_end:\s*(-?[0-9.]+))re"));
    static const QRegularExpression loudnessKey(QStringLiteral(R"re("input_i"\s*:\s*"(-?[0-9.]+|-inf)")re"));
    static const QRegularExpression loudnessSummary(QStringLiteral(R"re(^\s*I:\s*(-?[0-9.]+|-inf)\s*LUFS)re"));
    static const QRegularExpression peakKey(QStringLiteral(R"re("input_tp"\s*:\s*"(-?[0-9.]+|-inf)")re"));
    static const QRegularExpression peakSummary(QStringLiteral(R"re(^\s*Peak:\s*(-?[0-9.]+|-inf)\s*dBFS)re"));
    static const QLatin1String outTime("out_time_us=");

    const auto value = [](const QRegularExpression& expression, const QString& line) -> std::optional<double> {
        const QRegularExpressionMatch match = expression.match(line);
        return match.hasMatch() ? capturedNumber(match.captured(1)) : std::nullopt;
    };

    AudioMeasurement m;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (const auto v = value(silenceStart, line)) {
            m.silences.append({std::max(0.0, *v), std::nullopt});
        } else if (const auto v = value(silenceEnd, line)) {
            if (!m.silences.isEmpty() && !m.silences.back().end)
                m.silences.back().end = *v;
        } else if (const auto v = value(loudnessKey, line)) {
            m.loudness = finiteOrNone(*v);
        } else if (const auto v = value(loudnessSummary, line)) {
            m.loudness = finiteOrNone(*v);
        } else if (const auto v = value(peakKey, line)) {
            m.truePeak = finiteOrNone(*v);
        } else if (const auto v = value(peakSummary, line)) {
            m.truePeak = finiteOrNone(*v);
        } else if (line.startsWith(outTime)) {
            bool ok = false;
            const double microseconds = line.mid(outTime.size()).toDouble(&ok);
            if (ok && microseconds / 1'000'000.0 > m.duration)
                m.duration = microseconds / 1'000'000.0;
        }
    }
    return m;
}

std::optional<double> tempoFromPCM(const ProcessDataCollector& collector, int sampleRate, ProcessStreamer& streamer) {
    const QByteArray bytes = collector.buffer();
    if (bytes.size() <= qsizetype(32) * sampleRate)
        return std::nullopt;
    const auto mayGoOn = [&streamer] { return streamer.waitWhilePaused() && !streamer.isCancelled(); };
    if (!mayGoOn())
        return std::nullopt;

    static_assert(std::endian::native == std::endian::little, "f32le is read as native floats");
    BeatAnalyzer analyzer(sampleRate);
    const qsizetype count = bytes.size() / qsizetype(sizeof(float));
    const char* data = bytes.constData();
    for (qsizetype i = 0; i < count; ++i) {
        if (i % controlInterval == 0 && !mayGoOn())
            return std::nullopt;
        float sample;
        // The buffer need not be float-aligned.
        std::memcpy(&sample, data + i * qsizetype(sizeof(float)), sizeof(float));
        analyzer.process(sample);
    }
    if (!mayGoOn())
        return std::nullopt;
    return analyzer.estimateTempo();
}

QFuture<std::optional<double>> startTempoFromPCM(std::shared_ptr<ProcessDataCollector> collector, int sampleRate,
                                                 std::shared_ptr<ProcessStreamer> streamer) {
    BackgroundWork& work = streamer->work();
    return work.run(BackgroundWork::Priority::background,
                    [collector, sampleRate, streamer] { return tempoFromPCM(*collector, sampleRate, *streamer); });
}

QFuture<std::optional<double>> fileTempo(const QString& ffmpeg, const QString& file,
                                         std::shared_ptr<ProcessStreamer> streamer) {
    const QStringList arguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-i"), QFileInfo(file).absoluteFilePath(), QStringLiteral("-vn"), QStringLiteral("-ac"),
        QStringLiteral("1"), QStringLiteral("-ar"), QString::number(analysisSampleRate), QStringLiteral("-f"),
        QStringLiteral("f32le"), QStringLiteral("-")};
    auto collector = std::make_shared<ProcessDataCollector>();
    return streamer
        ->run(ffmpeg, arguments, {}, [collector](const QByteArray& chunk) { collector->append(chunk); },
              [](const QString&) {})
        .then([collector, streamer](const ProcessResult& result) {
            if (result.status != 0)
                return QtFuture::makeReadyFuture(std::optional<double>());
            return startTempoFromPCM(collector, analysisSampleRate, streamer);
        })
        .unwrap();
}

QFuture<AnalysisPassResult> runAnalysisPass(const QString& ffmpeg, const QString& file, double noiseThreshold,
                                            std::shared_ptr<ProcessStreamer> streamer) {
    auto pcm = std::make_shared<ProcessDataCollector>();
    auto lines = std::make_shared<LineCollector>();
    const QStringList arguments =
        analysisArguments(QFileInfo(file).absoluteFilePath(), analysisSampleRate, noiseThreshold, analysisMinimumSilence);
    return streamer
        ->run(ffmpeg, arguments, {}, [pcm](const QByteArray& chunk) { pcm->append(chunk); },
              [lines](const QString& line) { lines->append(line); })
        .then([pcm, lines](const ProcessResult& result) {
            AnalysisPassResult pass{result, std::nullopt, pcm};
            if (result.status == 0)
                pass.measurement = parseAnalysisOutput(lines->text());
            return pass;
        });
}

}  // namespace marovelle
