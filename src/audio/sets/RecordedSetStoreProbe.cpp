#include "audio/sets/RecordedSetStore.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "library/formats/Id3Tags.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

namespace {

// "Artist – Title", "Artist - Title" or "Artist — Title", the first kind found wins.
void splitName(const QString& name, TrackTagValues& tags) {
    for (const QString separator : {QStringLiteral(" \u2013 "), QStringLiteral(" - "), QStringLiteral(" \u2014 ")}) {
        const qsizetype at = name.indexOf(separator);
        if (at < 0)
            continue;
        static const auto trim = [](QString s) {
            qsizetype b = 0, e = s.size();
            while (b < e && (s[b] == u' ' || s[b] == u'\t'))
                ++b;
            while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
                --e;
            return s.mid(b, e - b);
        };
        tags.artist = trim(name.left(at));
        tags.title = trim(name.mid(at + separator.size()));
        return;
    }
    tags.title = name;
}

// The container's own tags under the names the common metadata keys stand for.
void applyCommonTags(const std::vector<std::pair<QString, QString>>& items, TrackTagValues& tags) {
    for (const auto& [key, value] : items) {
        if (value.isEmpty())
            continue;
        if (key == u"title")
            tags.title = value;
        else if (key == u"artist" || key == u"author")
            tags.artist = value;
        else if (key == u"album")
            tags.album = value;
        else if (key == u"date" || key == u"creation_time")
            tags.year = value.left(4);
        else if (key == u"description")
            tags.comment = value;
        else if (key == u"genre")
            tags.genre = value;
    }
}

}  // namespace

const std::vector<std::pair<QString, QString TrackTagValues::*>>& RecordedSetStore::formatTagKeys() {
    static const std::vector<std::pair<QString, QString TrackTagValues::*>> keys{
        {QStringLiteral("title"), &TrackTagValues::title},
        {QStringLiteral("artist"), &TrackTagValues::artist},
        {QStringLiteral("album"), &TrackTagValues::album},
        {QStringLiteral("album_artist"), &TrackTagValues::albumArtist},
        {QStringLiteral("genre"), &TrackTagValues::genre},
        {QStringLiteral("date"), &TrackTagValues::year},
        {QStringLiteral("track"), &TrackTagValues::track},
        {QStringLiteral("disc"), &TrackTagValues::disc},
        {QStringLiteral("comment"), &TrackTagValues::comment},
        {QStringLiteral("BPM"), &TrackTagValues::bpm},
        {QStringLiteral("initial_key"), &TrackTagValues::key},
    };
    return keys;
}

std::optional<QHash<QString, QString>> RecordedSetStore::readFormatTags(const QString& ffprobe, const QString& path,
                                                                         BackgroundWork& work) {
    QByteArray output;
    auto runner = ProcessStreamer::create(work);
    const ProcessResult result =
        runner
            ->run(ffprobe,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), QStringLiteral("format_tags"),
                   QStringLiteral("-of"), QStringLiteral("json"), path},
                  {}, [&output](const QByteArray& chunk) { output += chunk; })
            .result();
    if (result.status != 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(output);
    if (!document.isObject() || document.object().isEmpty() || !document.object().value(u"format").isObject())
        return std::nullopt;
    const QJsonValue tags = document.object().value(u"format").toObject().value(u"tags");
    QHash<QString, QString> out;
    if (!tags.isObject())
        return out;
    const QJsonObject object = tags.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return QHash<QString, QString>{};  // not a map of texts: nothing overrides
        out.insert(it.key().toLower(), it.value().toString());
    }
    return out;
}

RecordedSetStore::Probe RecordedSetStore::probe(const QString& path, BackgroundWork& work,
                                                const std::function<std::optional<QString>(const QString&)>& findTool) {
    Probe out;
    const QFileInfo info(path);
    const QString name = info.completeBaseName();
    splitName(name, out.tags);
    const auto container = AudioFileDecoder::containerInfo(path);
    if (container)
        out.duration = container->seconds;

    const bool mp3 = info.suffix().toLower() == u"mp3";
    bool fromID3 = false;
    if (mp3) {
        if (const auto document = MP3Tags::read(path)) {
            out.tags = document->values;
            fromID3 = true;
        }
    }
    if (!fromID3) {
        if (container)
            applyCommonTags(container->tags, out.tags);
        const auto ffprobe = mp3 ? std::nullopt : findTool(QStringLiteral("ffprobe"));
        if (ffprobe) {
            if (const auto tags = readFormatTags(*ffprobe, path, work)) {
                for (const auto& [key, field] : formatTagKeys()) {
                    const auto it = tags->constFind(key.toLower());
                    if (it != tags->constEnd())
                        out.tags.*field = *it;
                }
            }
        }
    }
    if (out.tags.title.isEmpty())
        out.tags.title = name;
    if (!std::isfinite(out.duration) || out.duration < 0)
        out.duration = 0;
    return out;
}

}  // namespace marovelle
