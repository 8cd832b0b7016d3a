#include "ui/library/LibraryTitles.h"

#include <QStringList>

#include "library/playlists/PlaylistTree.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

QString playlistCount(size_t n) {
    return n == 1 ? QStringLiteral("1 Playlist") : QString::number(n) + QStringLiteral(" Playlists");
}

QString composed(const QString& key, qsizetype n) {
    return localizedText(key, {QString::number(n)});
}

}  // namespace

QString LibraryTitles::title(const LibraryFilter& filter, const LibraryManager& manager, const LibraryFeed* feed) {
    switch (filter.kind) {
    case LibraryFilter::artist:
        if (feed) {
            for (const LibraryArtist& artist : feed->artists())
                if (artist.id == filter.text)
                    return artist.name;
        }
        return localizedText(QStringLiteral("Künstler:innen"));
    case LibraryFilter::playlist:
        // The first track of that playlist names it, even when a later one would.
        for (const Job& job : manager.jobs()) {
            if (job.playlistID == filter.text)
                return job.playlistTitle && !job.playlistTitle->isEmpty() ? *job.playlistTitle : QStringLiteral("Playlist");
        }
        return QStringLiteral("Playlist");
    case LibraryFilter::userPlaylist:
        if (const auto playlist = manager.playlist(filter.id))
            return playlist->name;
        return QStringLiteral("Playlist");
    case LibraryFilter::smart:
        return SmartCrate::title(filter.crate);
    case LibraryFilter::smartPlaylist:
        if (const auto smart = manager.smartPlaylist(filter.id))
            return smart->name;
        return QStringLiteral("Smart Playlist");
    case LibraryFilter::playlistFolder:
        if (const auto folder = manager.folder(filter.id))
            return folder->name;
        return QStringLiteral("Playlists");
    case LibraryFilter::sets: return localizedText(QStringLiteral("Sets"));
    case LibraryFilter::communityHot: return QStringLiteral("Hot · Community");
    case LibraryFilter::communityNetwork: return localizedText(QStringLiteral("Deine Community"));
    case LibraryFilter::communityCircle: return localizedText(QStringLiteral("Dein Kreis · Top 100"));
    case LibraryFilter::dashboard: return localizedText(QStringLiteral("Übersicht"));
    case LibraryFilter::playlists: return QStringLiteral("Playlists");
    case LibraryFilter::all: return localizedText(QStringLiteral("Alle Titel"));
    case LibraryFilter::artists: return localizedText(QStringLiteral("Künstler:innen"));
    case LibraryFilter::active: return localizedText(QStringLiteral("In Arbeit"));
    case LibraryFilter::done: return localizedText(QStringLiteral("Fertig"));
    case LibraryFilter::failed: return localizedText(QStringLiteral("Fehlgeschlagen"));
    }
    return {};
}

QString LibraryTitles::subtitle(const LibraryFilter& filter, const LibraryManager& manager, const JobList& visible,
                                const std::optional<Level>& level) {
    const QString dot = QStringLiteral(" · ");
    if (filter.kind == LibraryFilter::playlistFolder && manager.folder(filter.id)) {
        QStringList parts{playlistCount(PlaylistTree::playlistsInFolder(filter.id, manager.playlists()).size())};
        const size_t subfolders = PlaylistTree::subfolders(filter.id, manager.folders()).size();
        if (subfolders > 0)
            parts << composed(MV_TEXT("{0} Unterordner"), qsizetype(subfolders));
        return parts.join(dot);
    }
    if (filter.isCrate(SmartCrate::lastPlayed))
        return localizedText(QStringLiteral("Deine zuletzt mindestens 30 Sekunden gehörten Titel."));
    switch (filter.kind) {
    case LibraryFilter::communityHot: return localizedText(QStringLiteral("Euer Sound. Eure Charts."));
    case LibraryFilter::communityNetwork:
        return localizedText(QStringLiteral("Finde Menschen, die deinen Sound weiterbringen."));
    case LibraryFilter::communityCircle:
        return localizedText(QStringLiteral("Der gemeinsame Sound der Menschen, denen du folgst."));
    case LibraryFilter::playlists: return playlistCount(manager.playlists().size());
    case LibraryFilter::dashboard:
        return level ? QStringLiteral("Level ") + QString::number(level->number) + dot + level->name : QString();
    default: break;
    }
    if (visible.empty())
        return manager.jobs().empty() ? localizedText(QStringLiteral("Bereit")) : localizedText(QStringLiteral("Leer"));
    QStringList parts{visible.size() == 1 ? localizedText(QStringLiteral("1 Titel"))
                                          : composed(MV_TEXT("{0} Titel"), qsizetype(visible.size()))};
    qsizetype active = 0;
    qsizetype done = 0;
    for (const Job& job : visible) {
        const auto kind = job.state.kind;
        if (kind == Job::State::resolving || kind == Job::State::downloading || kind == Job::State::converting)
            ++active;
        else if (kind == Job::State::done)
            ++done;
    }
    if (active > 0)
        parts << composed(MV_TEXT("{0} aktiv"), active);
    if (done > 0 && filter.kind != LibraryFilter::done)
        parts << composed(MV_TEXT("{0} fertig"), done);
    return parts.join(dot);
}

}  // namespace marovelle
