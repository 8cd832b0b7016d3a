#include "library/model/Job.h"

#include <algorithm>

#include "text/TextLookup.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {

QLatin1StringView key(const char* text) { return QLatin1StringView(text); }

const QStringList& stateCaseNames() {
    static const QStringList names{QStringLiteral("queued"),  QStringLiteral("resolving"), QStringLiteral("downloading"),
                                   QStringLiteral("converting"), QStringLiteral("done"), QStringLiteral("failed"),
                                   QStringLiteral("cancelled")};
    return names;
}

// The last path component, trailing slashes ignored.
QStringView lastPathComponent(QStringView path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QStringView trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0 || trimmed.size() == 1)
        return trimmed;
    return trimmed.mid(slash + 1);
}

// Text after the last dot of the last path component; a leading dot (a hidden file)
// starts no extension.
// The extension of the last path component, read backwards in place: the library's walks
// test every track's file this way.
QStringView pathExtension(QStringView path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (path[i] == u'/')
            return {};
        if (path[i] == u'.')
            return i == 0 || path[i - 1] == u'/' ? QStringView() : path.sliced(i + 1, end - i - 1);
    }
    return {};
}

const QLatin1StringView playableExtensionList[] = {
    QLatin1StringView("mp3"), QLatin1StringView("m4a"), QLatin1StringView("aac"), QLatin1StringView("flac"),
    QLatin1StringView("wav"), QLatin1StringView("aiff"), QLatin1StringView("aif"), QLatin1StringView("caf"),
    QLatin1StringView("mp4"), QLatin1StringView("m4b")};

std::optional<QString> trimmedOrNone(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

}  // namespace

// MARK: - State

QString Job::State::label() const {
    switch (kind) {
    case queued: return localizedText(QStringLiteral("Wartet"));
    case resolving: return localizedText(QStringLiteral("Lese Info"));
    case downloading: return localizedText(QStringLiteral("Lädt"));
    case converting: return localizedText(QStringLiteral("Verarbeitet"));
    case done: return localizedText(QStringLiteral("Fertig"));
    case failed: return localizedText(QStringLiteral("Fehler"));
    case cancelled: return localizedText(QStringLiteral("Abgebrochen"));
    }
    return {};
}

Job::State Job::State::fromJson(const QJsonValue& v) {
    const coding::CaseValue c = coding::readCase(v, stateCaseNames());
    const auto kind = Case(stateCaseNames().indexOf(c.name));
    if (kind != failed)
        return State(kind);
    return coding::nested(c.name, [&] {
        return failedWith(coding::Reader(c.payload).required<QString>(key("_0")));
    });
}

QJsonValue Job::State::toJson() const {
    QJsonObject payload;
    if (kind == failed)
        payload.insert(QStringLiteral("_0"), message);
    return coding::writeCase(stateCaseNames().at(int(kind)), payload);
}

// MARK: - Job

Job Job::make(const QString& source, const QString& title) {
    Job job;
    job.url = source;
    job.title = title;
    job.addedAt = Date::now();
    job.state = State::queued;
    return job;
}

std::optional<QString> Job::displayArtist() const {
    // Edited tags win even when their artist is empty: the user cleared it.
    if (tags)
        return tags->artist.isEmpty() ? std::nullopt : std::optional<QString>(tags->artist);
    if (artist && !artist->isEmpty())
        return artist;
    if (channel && !channel->isEmpty())
        return channel;
    return std::nullopt;
}

std::optional<QString> Job::displayAlbum() const {
    if (tags)
        return trimmedOrNone(tags->album);
    if (importedTags)
        return trimmedOrNone(importedTags->album);
    return trimmedOrNone(album.value_or(QString()));
}

std::optional<QString> Job::displayGenre() const {
    if (tags)
        return trimmedOrNone(tags->genre);
    if (importedTags)
        return trimmedOrNone(importedTags->genre);
    return std::nullopt;
}

bool Job::isFinishedMP3() const {
    return state.kind == State::done && !fileMissing && outputPath &&
           pathExtension(*outputPath).compare(QLatin1StringView("mp3"), Qt::CaseInsensitive) == 0;
}

bool Job::isPlayable() const {
    if (state.kind != State::done || fileMissing || !outputPath)
        return false;
    const QStringView extension = pathExtension(*outputPath);
    return std::ranges::any_of(playableExtensionList, [&](QLatin1StringView playable) {
        return extension.compare(playable, Qt::CaseInsensitive) == 0;
    });
}

const QSet<QString>& Job::playableExtensions() {
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const QLatin1StringView e : playableExtensionList)
            set.insert(e);
        return set;
    }();
    return extensions;
}

QString Job::statusSummary() const {
    if (state.kind != State::done || detail.isEmpty())
        return localizedStoredText(detail);

    // An add-in import stores "War schon vorhanden · <summary>" in the language of its
    // moment; show the marker in today's language and the summary of today's analysis.
    const QString separator = QStringLiteral(" · ");
    const QString markerKey = MV_TEXT("War schon vorhanden");
    const auto isMarked = [&](const QString& marker) {
        return detail == marker || detail.startsWith(marker + separator);
    };
    QString first;
    if (isMarked(localizedText(markerKey, {}, AppLanguage::de)) || isMarked(localizedText(markerKey, {}, AppLanguage::en)))
        first = localizedText(markerKey);
    else if (outputPath)
        first = lastPathComponent(*outputPath).toString();
    else
        first = localizedStoredText(detail);

    QStringList parts;
    if (!first.isEmpty())
        parts << first;
    if (analysis) {
        const QString summary = analysis->summaryText();
        if (!summary.isEmpty())
            parts << summary;
    }
    return parts.join(separator);
}

Job Job::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    // A fresh id only when the document has none: making one costs more than reading one.
    const auto id = r.optional<QUuid>(key("id"));
    Job job{.id = id ? *id : QUuid::createUuid()};
    job.url = r.value<QString>(key("url"), {});
    if (auto title = r.optional<QString>(key("title")))
        job.title = *title;
    else
        job.title = localizedText(QStringLiteral("Titel"));
    job.addedAt = r.optional<Date>(key("addedAt"));
    job.playCount = r.optional<int>(key("playCount"));
    job.lastPlayedAt = r.optional<Date>(key("lastPlayedAt"));
    // Any number outside 1…6 means unrated; read wide so that a huge one doesn't fail the track.
    if (auto rating = r.optional<qint64>(key("rating")); rating && *rating >= 1 && *rating <= 6)
        job.rating = int(*rating);
    job.ratedAt = r.optional<Date>(key("ratedAt"));
    job.skipCount = r.optional<int>(key("skipCount"));
    job.lastSkippedAt = r.optional<Date>(key("lastSkippedAt"));
    job.channel = r.optional<QString>(key("channel"));
    job.artist = r.optional<QString>(key("artist"));
    job.album = r.optional<QString>(key("album"));
    job.year = r.optional<QString>(key("year"));
    job.tags = r.optional<TrackTagValues>(key("tags"));
    job.audioIdentity = r.optional<AudioIdentity>(key("audioIdentity"));
    job.importedTags = r.optional<TrackTagValues>(key("importedTags"));
    job.duplicateTagSuggestions = r.optional<TrackTagValues>(key("duplicateTagSuggestions"));
    job.duration = r.optional<double>(key("duration"));
    job.thumbnailURL = r.optional<QUrl>(key("thumbnailURL"));
    job.state = r.value<State>(key("state"), State::done);
    job.progress = r.value<double>(key("progress"), 0);
    job.detail = r.value<QString>(key("detail"), {});
    job.outputPath = r.optional<QString>(key("outputPath"));
    job.fileMissing = r.value<bool>(key("fileMissing"), false);
    job.analysis = r.optional<AudioAnalysis>(key("analysis"));
    job.dj = r.optional<DJMemory>(key("dj"));
    job.isImport = r.value<bool>(key("isImport"), false);
    job.isPlaceholder = r.value<bool>(key("isPlaceholder"), false);
    job.looksLikePlaylist = r.value<bool>(key("looksLikePlaylist"), false);
    job.playlistID = r.optional<QString>(key("playlistID"));
    job.playlistTitle = r.optional<QString>(key("playlistTitle"));
    job.playlistIndex = r.optional<int>(key("playlistIndex"));
    job.playlistCount = r.optional<int>(key("playlistCount"));
    job.subfolder = r.optional<QString>(key("subfolder"));
    return job;
}

QJsonValue Job::toJson() const {
    return coding::Writer()
        .put(key("id"), id)
        .put(key("url"), url)
        .put(key("title"), title)
        .putIfPresent(key("addedAt"), addedAt)
        .putIfPresent(key("playCount"), playCount)
        .putIfPresent(key("lastPlayedAt"), lastPlayedAt)
        .putIfPresent(key("rating"), rating)
        .putIfPresent(key("ratedAt"), ratedAt)
        .putIfPresent(key("skipCount"), skipCount)
        .putIfPresent(key("lastSkippedAt"), lastSkippedAt)
        .putIfPresent(key("channel"), channel)
        .putIfPresent(key("artist"), artist)
        .putIfPresent(key("album"), album)
        .putIfPresent(key("year"), year)
        .putIfPresent(key("tags"), tags)
        .putIfPresent(key("audioIdentity"), audioIdentity)
        .putIfPresent(key("importedTags"), importedTags)
        .putIfPresent(key("duplicateTagSuggestions"), duplicateTagSuggestions)
        .putIfPresent(key("duration"), duration)
        .putIfPresent(key("thumbnailURL"), thumbnailURL)
        .put(key("state"), state)
        .put(key("progress"), progress)
        .put(key("detail"), detail)
        .putIfPresent(key("outputPath"), outputPath)
        .put(key("fileMissing"), fileMissing)
        .putIfPresent(key("analysis"), analysis)
        .putIfPresent(key("dj"), dj)
        .put(key("isImport"), isImport)
        .put(key("isPlaceholder"), isPlaceholder)
        .put(key("looksLikePlaylist"), looksLikePlaylist)
        .putIfPresent(key("playlistID"), playlistID)
        .putIfPresent(key("playlistTitle"), playlistTitle)
        .putIfPresent(key("playlistIndex"), playlistIndex)
        .putIfPresent(key("playlistCount"), playlistCount)
        .putIfPresent(key("subfolder"), subfolder);
}

}  // namespace marovelle
