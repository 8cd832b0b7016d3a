#include "library/analysis/FfmpegEncodePass.h"

#include "library/analysis/FfmpegAnalysisPass.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

int bitRate(AudioFormat format, AudioQuality quality) {
    switch (quality) {
    case AudioQuality::best: return format == AudioFormat::opus ? 256 : 320;
    case AudioQuality::k320: return format == AudioFormat::opus ? 256 : 320;
    case AudioQuality::k256: return 256;
    case AudioQuality::k192: return 192;
    case AudioQuality::k128: return 128;
    }
    return 320;
}

QString kbit(AudioFormat format, AudioQuality quality) {
    return QString::number(bitRate(format, quality)) + QLatin1Char('k');
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

QStringList codecArguments(AudioFormat format, AudioQuality quality) {
    switch (format) {
    case AudioFormat::mp3: {
        QStringList arguments{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")};
        if (quality == AudioQuality::best)
            arguments << QStringLiteral("-q:a") << QStringLiteral("0");
        else
            arguments << QStringLiteral("-b:a") << kbit(format, quality);
        arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3") << QStringLiteral("-write_id3v1")
                  << QStringLiteral("1");
        return arguments;
    }
    case AudioFormat::m4a:
        return {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), kbit(format, quality),
                QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    case AudioFormat::opus:
        return {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"), kbit(format, quality)};
    case AudioFormat::flac:
        return {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-compression_level"), QStringLiteral("8")};
    case AudioFormat::wav:
        return {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    }
    return {};
}

QStringList encodeArguments(const QString& inputFile, const std::optional<QString>& coverFile,
                            const QString& outputFile, const TrackTags& tags, const ProcessingPlan& plan,
                            const ProcessingOptions& options) {
    const AudioFormat format = options.format;
    QStringList a{QStringLiteral("-y"),       QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                  QStringLiteral("-loglevel"), QStringLiteral("error"),       QStringLiteral("-progress"),
                  QStringLiteral("pipe:1"),   QStringLiteral("-i"),           inputFile};

    if (coverFile && options.embedThumbnail && format.supportsCover()) {
        a << QStringLiteral("-i") << *coverFile << QStringLiteral("-map") << QStringLiteral("0:a:0")
          << QStringLiteral("-map") << QStringLiteral("1:v:0") << QStringLiteral("-c:v") << QStringLiteral("mjpeg")
          << QStringLiteral("-q:v") << QStringLiteral("2") << QStringLiteral("-disposition:v:0")
          << QStringLiteral("attached_pic");
        if (options.squareCover)
            a << QStringLiteral("-vf") << QStringLiteral("crop='min(iw,ih)':'min(iw,ih)'");
        if (format == AudioFormat::mp3)
            a << QStringLiteral("-metadata:s:v") << QStringLiteral("title=Album cover") << QStringLiteral("-metadata:s:v")
              << QStringLiteral("comment=Cover (front)");
    } else {
        a << QStringLiteral("-map") << QStringLiteral("0:a:0");
    }

    QStringList filters;
    if (plan.trimStart > 0 || plan.trimEnd) {
        QString trim = QStringLiteral("atrim=start=") + internal::ffmpegNumber(plan.trimStart);
        if (plan.trimEnd)
            trim += QStringLiteral(":end=") + internal::ffmpegNumber(*plan.trimEnd);
        filters << trim << QStringLiteral("asetpts=PTS-STARTPTS");
    }
    if (std::abs(plan.gain) >= 0.05)
        filters << QStringLiteral("volume=") + internal::ffmpegNumber(plan.gain) + QStringLiteral("dB");
    if (plan.limiter)
        filters << QStringLiteral("alimiter=limit=") + internal::ffmpegNumber(std::pow(10.0, options.truePeakCeiling / 20.0)) +
                       QStringLiteral(":attack=5:release=100:level=false");
    if (!filters.isEmpty())
        a << QStringLiteral("-af") << filters.join(QLatin1Char(','));

    a << codecArguments(format, options.quality);
    if (options.resample44k && format != AudioFormat::opus)
        a << QStringLiteral("-ar") << QStringLiteral("44100");
    a << QStringLiteral("-map_metadata") << QStringLiteral("-1");

    const auto meta = [&a](const QString& entry) { a << QStringLiteral("-metadata") << entry; };
    meta(QStringLiteral("title=") + tags.title);
    if (present(tags.artist))
        meta(QStringLiteral("artist=") + *tags.artist);
    if (present(tags.album))
        meta(QStringLiteral("album=") + *tags.album);
    if (present(tags.year))
        meta(QStringLiteral("date=") + *tags.year);
    if (tags.track) {
        QString track = QStringLiteral("track=") + QString::number(*tags.track);
        if (tags.trackCount)
            track += QLatin1Char('/') + QString::number(*tags.trackCount);
        meta(track);
    }
    if (present(tags.comment))
        meta(QStringLiteral("comment=") + *tags.comment);
    // 2^63: the first value a 64-bit integer cannot hold.
    if (tags.bpm && std::isfinite(*tags.bpm) && std::abs(std::round(*tags.bpm)) < 9223372036854775808.0) {
        const QString bpm = QString::number(qint64(std::round(*tags.bpm)));
        if (format == AudioFormat::mp3)
            meta(QStringLiteral("TBPM=") + bpm);
        else if (format == AudioFormat::opus || format == AudioFormat::flac)
            meta(QStringLiteral("BPM=") + bpm);
    }
    meta(QStringLiteral("encoded_by=Marovelle"));
    a << outputFile;
    return a;
}

double encodeProgressDuration(const ProcessingPlan& plan, double sourceDuration) {
    const double duration = plan.trimEnd.value_or(sourceDuration) - plan.trimStart;
    // Also catches a duration that is not a number.
    return duration >= 0.1 ? duration : 0.1;
}

void progressFromLine(const QString& line, double duration, const EncodeProgress& progress) {
    static const QLatin1String outTime("out_time_us=");
    if (!progress)
        return;
    if (line.startsWith(outTime)) {
        bool ok = false;
        const double microseconds = line.mid(outTime.size()).toDouble(&ok);
        if (!ok)
            return;
        const double fraction = microseconds / 1'000'000.0 / duration;
        progress(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
    } else if (line == QLatin1String("progress=end")) {
        progress(1.0);
    }
}

QFuture<ProcessResult> encodeTrack(const QString& ffmpeg, const QString& inputFile,
                                   const std::optional<QString>& coverFile, const QString& outputFile,
                                   const TrackTags& tags, const ProcessingPlan& plan, double sourceDuration,
                                   const ProcessingOptions& options, std::shared_ptr<ProcessStreamer> streamer,
                                   EncodeProgress progress) {
    const std::optional<QString> cover =
        coverFile ? std::optional<QString>(QFileInfo(*coverFile).absoluteFilePath()) : std::nullopt;
    const QStringList arguments = encodeArguments(QFileInfo(inputFile).absoluteFilePath(), cover,
                                                  QFileInfo(outputFile).absoluteFilePath(), tags, plan, options);
    const double duration = encodeProgressDuration(plan, sourceDuration);
    return streamer->run(ffmpeg, arguments, {}, {},
                         [duration, progress = std::move(progress)](const QString& line) {
                             progressFromLine(line, duration, progress);
                         });
}

}  // namespace marovelle
