#include "community/PlaylistOpenRoute.h"

#include <QFileInfo>

namespace marovelle {

std::optional<PlaylistOpenRoute> PlaylistOpenRoute::parse(const QUrl& url) {
    if (url.isLocalFile()) {
        if (QFileInfo(url.toLocalFile()).suffix().toLower() == u"marovelleplaylist")
            return exchangeFile(url);
        return std::nullopt;
    }
    if (url.scheme().compare(u"marovelle", Qt::CaseInsensitive) != 0
        || url.host().compare(u"playlist", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = url.path();
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.endsWith(u'/'))
        path.chop(1);
    const QUuid id = QUuid::fromString(path);
    if (id.isNull())
        return std::nullopt;
    return sharedPlaylist(id);
}

}  // namespace marovelle
