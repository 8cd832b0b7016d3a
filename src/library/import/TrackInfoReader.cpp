#include "library/import/TrackInfoReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "library/settings/AppSettings.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/process/ToolDiscovery.h"

namespace marovelle {

namespace {

// Pictures larger than this are no cover art worth keeping.
constexpr qsizetype maximumArtworkBytes = 32 * 1024 * 1024;

// The tools read the path as a plain file, whatever it begins with.
QString fileArgument(const QString& path) {
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

std::optional<QString> tagValue(const QJsonObject& tags, QLatin1StringView key) {
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().isString() ? std::optional(it.value().toString()) : std::nullopt;
    }
    return std::nullopt;
}

bool hasTag(const QJsonObject& tags, QLatin1StringView key) {
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Spaces and tabs, not line breaks.
QString trimmedBlanks(const QString& text) {
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<int> attachedPictureStream(const QJsonObject& probe) {
    for (const QJsonValue& stream : probe.value(QLatin1StringView("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value(QLatin1StringView("codec_type")).toString() == QLatin1StringView("video") &&
            s.value(QLatin1StringView("disposition")).toObject().value(QLatin1StringView("attached_pic")).toInt() == 1)
            return s.value(QLatin1StringView("index")).toInt(-1);
    }
    return std::nullopt;
}

}  // namespace

TrackInfoReader::TrackInfoReader(BackgroundWork& work, std::optional<QString> ffprobePath,
                                 std::optional<QString> ffmpegPath, QString dataFolder)
    : work_(&work), ffprobe_(std::move(ffprobePath)), ffmpeg_(std::move(ffmpegPath)), dataFolder_(std::move(dataFolder)) {}

TrackInfoReader TrackInfoReader::installed(BackgroundWork& work) {
    return TrackInfoReader(work, findExecutable(QStringLiteral("ffprobe")), findExecutable(QStringLiteral("ffmpeg")),
                           AppSettings::dataFolder());
}

std::optional<QByteArray> TrackInfoReader::runTool(const QString& tool, const QStringList& arguments) const {
    auto streamer = ProcessStreamer::create(*work_);
    ProcessDataCollector output;
    const ProcessResult result =
        streamer->run(tool, arguments, {}, [&output](const QByteArray& chunk) { output.append(chunk); }).result();
    if (result.status != 0)
        return std::nullopt;
    return output.buffer();
}

TrackInfo TrackInfoReader::tagsFromProbe(const QJsonObject& probe) {
    TrackInfo info;
    const QJsonObject format = probe.value(QLatin1StringView("format")).toObject();
    bool ok = false;
    const double seconds = format.value(QLatin1StringView("duration")).toString().toDouble(&ok);
    if (ok && std::isfinite(seconds) && seconds > 0)
        info.duration = seconds;

    QJsonObject tags = format.value(QLatin1StringView("tags")).toObject();
    for (const QJsonValue& stream : probe.value(QLatin1StringView("streams")).toArray()) {
        const QJsonObject s = stream.toObject();
        if (s.value(QLatin1StringView("codec_type")).toString() != QLatin1StringView("audio"))
            continue;
        const QJsonObject streamTags = s.value(QLatin1StringView("tags")).toObject();
        for (auto it = streamTags.begin(); it != streamTags.end(); ++it)
            if (!hasTag(tags, QLatin1StringView(it.key().toLatin1())))
                tags.insert(it.key(), it.value());
        break;
    }

    info.title = tagValue(tags, QLatin1StringView("title"));
    info.artist = tagValue(tags, QLatin1StringView("artist"));
    if (!info.artist)
        info.artist = tagValue(tags, QLatin1StringView("author"));
    info.album = tagValue(tags, QLatin1StringView("album"));
    if (const auto date = tagValue(tags, QLatin1StringView("date")))
        info.year = date->left(4);
    return info;
}

void TrackInfoReader::fillFromFileName(TrackInfo& info, const QString& fileName) {
    if (info.title && info.artist)
        return;
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    const QStringList parts = name.split(QStringLiteral(" - "));
    if (parts.size() < 2) {
        if (!info.title)
            info.title = name;
        return;
    }
    if (!info.artist)
        info.artist = trimmedBlanks(parts.front());
    if (!info.title)
        info.title = trimmedBlanks(parts.mid(1).join(QStringLiteral(" - ")));
}

std::optional<QJsonObject> TrackInfoReader::probe(const QString& audioPath) const {
    if (!ffprobe_)
        return std::nullopt;
    const auto output = runTool(*ffprobe_, {QStringLiteral("-v"), QStringLiteral("error"),
                                            QStringLiteral("-print_format"), QStringLiteral("json"),
                                            QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                                            fileArgument(audioPath)});
    if (!output)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*output);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QByteArray> TrackInfoReader::artwork(const QString& audioPath, int streamIndex) const {
    if (!ffmpeg_ || streamIndex < 0)
        return std::nullopt;
    // Copied, not decoded: the picture's bytes exactly as the file holds them.
    auto bytes = runTool(*ffmpeg_, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                    QStringLiteral("-i"), fileArgument(audioPath), QStringLiteral("-map"),
                                    QStringLiteral("0:%1").arg(streamIndex), QStringLiteral("-c"),
                                    QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("data"),
                                    QStringLiteral("-")});
    if (!bytes || bytes->isEmpty() || bytes->size() > maximumArtworkBytes)
        return std::nullopt;
    return bytes;
}

void TrackInfoReader::storeArtwork(TrackInfo& info, const QByteArray& bytes, const QString& coverPath,
                                   const QUuid& trackID) const {
    {
        QFile cover(coverPath);
        if (cover.open(QIODevice::WriteOnly | QIODevice::Truncate))
            cover.write(bytes);
    }
    const QString folder = QDir(dataFolder_).filePath(QStringLiteral("Cover"));
    QDir().mkpath(folder);
    const QString thumbnail =
        QDir(folder).filePath(trackID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg"));
    QFile file(thumbnail);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush())
        info.thumbnail = thumbnail;
}

TrackInfo TrackInfoReader::read(const QString& audioPath, const QString& coverPath, const QUuid& trackID) const {
    TrackInfo info;
    if (const auto probed = probe(audioPath)) {
        info = tagsFromProbe(*probed);
        if (const auto stream = attachedPictureStream(*probed))
            if (const auto bytes = artwork(audioPath, *stream))
                storeArtwork(info, *bytes, coverPath, trackID);
    }
    fillFromFileName(info, QFileInfo(audioPath).fileName());
    return info;
}

}  // namespace marovelle
