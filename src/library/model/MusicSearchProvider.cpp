#include "library/model/MusicSearchProvider.h"

#include "library/model/UnicodeText.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <utility>

#include "library/model/SocialTrack.h"

namespace marovelle {

namespace {

// Longer queries are no search a person typed; the services reject or cut them anyway.
constexpr qsizetype kMaxQueryLength = 481;

QString collapseWhitespace(const QString& text) {
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append(std::exchange(word, QString()));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words.join(u' ');
}

qsizetype perceivedLength(const QString& text) {
    return characterCount(text);
}

QString host(MusicSearchProvider provider) {
    switch (provider) {
    case MusicSearchProvider::youtube: return QStringLiteral("www.youtube.com");
    case MusicSearchProvider::spotify: return QStringLiteral("open.spotify.com");
    }
    return {};
}

}  // namespace

QString MusicSearchProvider::rawValue() const {
    switch (value) {
    case youtube: return QStringLiteral("youtube");
    case spotify: return QStringLiteral("spotify");
    }
    return {};
}

std::optional<MusicSearchProvider> MusicSearchProvider::fromRaw(const QString& raw) {
    for (MusicSearchProvider p : all()) {
        if (p.rawValue() == raw)
            return p;
    }
    return std::nullopt;
}

std::optional<QUrl> MusicSearchProvider::url(MusicSearchProvider provider, const SocialTrack& track) {
    return url(provider, track.artist, track.title);
}

std::optional<QUrl> MusicSearchProvider::url(MusicSearchProvider provider, const QString& artist,
                                             const QString& title) {
    const QString query = collapseWhitespace(artist + u' ' + title);
    if (query.isEmpty() || perceivedLength(query) > kMaxQueryLength)
        return std::nullopt;

    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(host(provider));
    switch (provider) {
    case youtube: {
        // A query value: "&", "=" and "#" would end it, and a literal "+" reads as a space
        // on the server, so all four are encoded.
        const QByteArray encoded = query.toUtf8().toPercentEncoding("!$'()*,;:@/?");
        address.setPath(QStringLiteral("/results"));
        address.setQuery(QStringLiteral("search_query=") + QString::fromLatin1(encoded), QUrl::StrictMode);
        break;
    }
    case spotify: {
        // One path segment: everything a path allows except "/" stays as it is.
        const QByteArray encoded = query.toUtf8().toPercentEncoding("!$&'()*+,;=:@");
        address.setPath(QStringLiteral("/search/") + QString::fromLatin1(encoded), QUrl::StrictMode);
        break;
    }
    }
    if (!address.isValid())
        return std::nullopt;
    return address;
}

}  // namespace marovelle
