#include "community/PlaylistOpenRoute.h"

#include <QFileInfo>

namespace marovelle {

std::optional<PlaylistOpenRoute> PlaylistOpenRoute::parse(const QUrl& url) {
    if (url.isLocalFile()) {
        if (QFileInfo(url.toLocalFile()).suffix().toLower() == u"marovelleplaylist")
            return exchangeFile(url);
        return std::nullopt;
    }
    if (url.scheme().compare(u"marovelle", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (const auto id = sharedPlaylistID(url))
        return sharedPlaylist(*id);
    return std::nullopt;
}

std::optional<QUuid> PlaylistOpenRoute::sharedPlaylistID(const QUrl& link) {
    // A link that carries credentials or a port is somebody else's; it is not opened.
    if (!link.isValid() || !link.userInfo().isEmpty() || link.port() != -1)
        return std::nullopt;
    const QString scheme = link.scheme().toLower();
    const QString host = link.host().toLower();
    const QString site = QString::fromLatin1(webHost);
    const QStringList parts = link.path(QUrl::FullyDecoded).split(u'/', Qt::KeepEmptyParts);
    // A path "/a/b" splits into "", "a", "b".
    if (parts.isEmpty() || !parts.first().isEmpty())
        return std::nullopt;
    const QStringList components = parts.mid(1);
    QString id;
    if (scheme == u"marovelle" && host == u"playlist" && components.size() == 1) {
        id = components[0];
    } else if ((scheme == u"https" || scheme == u"http")
               && (host == site || host == QStringLiteral("www.") + site)
               && components.size() == 2 && components[0].toLower() == u"playlist") {
        id = components[1];
    } else {
        return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        return std::nullopt;
    return uuid;
}

std::optional<QUuid> PlaylistOpenRoute::sharedPlaylistIDFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    const QString lower = trimmed.toLower();
    const QString host = QString::fromLatin1(webHost);
    if (lower.contains(u"://"))
        return sharedPlaylistID(QUrl(trimmed, QUrl::StrictMode));
    if (lower.startsWith(host + u'/') || lower.startsWith(QStringLiteral("www.") + host + u'/'))
        return sharedPlaylistID(QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode));
    return std::nullopt;
}

}  // namespace marovelle
