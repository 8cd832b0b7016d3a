#include "app/MainWindowDrop.h"

#include "app/MusicImport.h"
#include "app/UIState.h"
#include "community/PlaylistOpenRoute.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

MainWindowDrop::MainWindowDrop(UIState& ui, LibraryManager& manager, MusicImport& music, QObject* parent)
    : QObject(parent), m_ui(ui), m_manager(manager), m_music(music) {}

void MainWindowDrop::openDroppedURL(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return;
    if (const auto route = PlaylistOpenRoute::parse(url)) {
        m_ui.openPlaylistRoute(*route);
        return;
    }
    if (const auto id = PlaylistOpenRoute::sharedPlaylistID(url)) {
        m_ui.openPlaylistRoute(PlaylistOpenRoute::sharedPlaylist(*id));
        return;
    }
    if (!url.isLocalFile()) {
        // The store says so when no single add-in takes the link.
        m_manager.addLinks(url.toString(QUrl::FullyEncoded));
        return;
    }
    m_music.take({url}, false);
}

void MainWindowDrop::openDroppedURLs(const QList<QUrl>& urls) {
    // The music among them comes in as one import, with one notice.
    QList<QUrl> music;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !PlaylistOpenRoute::parse(url))
            music << url;
        else
            openDroppedURL(url);
    }
    if (!music.isEmpty())
        m_music.take(music, false);
}

void MainWindowDrop::openDroppedText(const QString& text) {
    if (const auto id = PlaylistOpenRoute::sharedPlaylistIDFromText(text)) {
        m_ui.openPlaylistRoute(PlaylistOpenRoute::sharedPlaylist(*id));
        return;
    }
    m_manager.addLinks(text);
}

}  // namespace marovelle
