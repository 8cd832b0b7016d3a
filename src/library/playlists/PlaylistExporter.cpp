#include "library/playlists/PlaylistExporter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>

#include "text/TextLookup.h"

namespace marovelle::PlaylistExporter {

namespace {

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Atomic UTF-8 write; the error's description on failure.
std::optional<QString> write(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

Result writeFailed(const QString& description) {
    return Result::failedWith(localizedText(QStringLiteral("Speichern fehlgeschlagen: {0}"), {description}));
}

}  // namespace

qint64 seconds(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration) || std::abs(*duration) >= 9.0e18)
        return -1;
    return std::llround(*duration);
}

QString lineCleaned(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isLineBreak(c) || QChar::category(c) == QChar::Other_Control)
            out.append(u' ');
        else
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QString m3u8Text(const QString& name, const std::vector<Job>& tracks) {
    QString text = QStringLiteral("#EXTM3U\n#PLAYLIST:") + lineCleaned(name) + u'\n';
    for (const Job& track : tracks) {
        const std::optional<QString> artist = track.displayArtist();
        const QString label = artist && !artist->isEmpty() ? *artist + QStringLiteral(" - ") + track.title : track.title;
        text += QStringLiteral("#EXTINF:") + QString::number(seconds(track.duration)) + u',' + lineCleaned(label) +
                u'\n' + track.outputPath.value_or(QString()) + u'\n';
    }
    return text;
}

std::vector<Job> tracksWithFiles(const std::vector<Job>& tracks) {
    std::vector<Job> out;
    for (const Job& track : tracks) {
        if (track.outputPath && !track.outputPath->isEmpty() && QFileInfo::exists(*track.outputPath))
            out.push_back(track);
    }
    return out;
}

QString freeFileURL(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    for (qint64 n = 2;; ++n) {
        const QString name = base + u' ' + QString::number(n) + (suffix.isEmpty() ? QString() : u'.' + suffix);
        const QString candidate = info.dir().filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

Result exportPlaylist(const QString& name, const std::vector<Job>& tracks, const QString& startFolder,
                      const Environment& environment) {
    const std::vector<Job> kept = tracksWithFiles(tracks);
    if (kept.empty())
        return Result::failedWith(localizedText(QStringLiteral("Die Playlist enthält keine Dateien.")));
    const QString suggested = environment.fileSafeName(name) + QStringLiteral(".m3u8");
    const auto chosen = environment.chooseFile
                            ? environment.chooseFile(suggested, startFolder,
                                                     localizedText(QStringLiteral(
                                                         "Lässt sich in rekordbox, Serato, Traktor, VLC oder Musik importieren.")))
                            : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return {};
    if (const auto error = write(*chosen, m3u8Text(name, kept)))
        return writeFailed(*error);
    return Result::doneWith(*chosen, int(kept.size()));
}

Result exportAll(const std::vector<Playlist>& playlists, const QString& startFolder, const Environment& environment) {
    std::vector<Playlist> kept;
    for (const Playlist& p : playlists) {
        std::vector<Job> tracks = tracksWithFiles(p.tracks);
        if (!tracks.empty())
            kept.push_back({p.name, std::move(tracks)});
    }
    if (kept.empty())
        return Result::failedWith(localizedText(QStringLiteral("Die Playlists enthalten keine Dateien.")));
    const auto folder =
        environment.chooseFolder
            ? environment.chooseFolder(
                  localizedText(QStringLiteral("Ort für {0} M3U8-Dateien"), {QString::number(kept.size())}),
                  localizedText(QStringLiteral("Hier anlegen")), startFolder)
            : std::nullopt;
    if (!folder || folder->isEmpty())
        return {};
    for (const Playlist& p : kept) {
        const QString path = freeFileURL(QDir(*folder).filePath(environment.fileSafeName(p.name) + QStringLiteral(".m3u8")));
        if (const auto error = write(path, m3u8Text(p.name, p.tracks)))
            return writeFailed(*error);
    }
    return Result::doneWith(*folder, int(kept.size()));
}

}  // namespace marovelle::PlaylistExporter
