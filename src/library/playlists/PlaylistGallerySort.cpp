#include "library/playlists/PlaylistGallerySort.h"

#include "text/TextLookup.h"
#include "library/model/TextFolding.h"

namespace marovelle {

namespace {

QString playlistsText(const QString& key) {
    return fillPlaceholders(localizedLookup(key, QStringLiteral("Playlists"), AppLanguage::current()), {});
}

bool tieBreak(const UserPlaylist& a, const UserPlaylist& b) {
    if (a.created != b.created)
        return a.created > b.created;
    return a.id.toString(QUuid::WithoutBraces).toUpper() < b.id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

QString PlaylistGallerySort::rawValue(Value v) {
    switch (v) {
    case recent: return QStringLiteral("recent");
    case modified: return QStringLiteral("modified");
    case name: return QStringLiteral("name");
    case count: return QStringLiteral("count");
    }
    return {};
}

std::optional<PlaylistGallerySort::Value> PlaylistGallerySort::fromRaw(const QString& raw) {
    for (Value v : allCases()) {
        if (rawValue(v) == raw)
            return v;
    }
    return std::nullopt;
}

QString PlaylistGallerySort::title(Value v) {
    switch (v) {
    case recent: return playlistsText(MV_TEXT("Zuletzt erstellt"));
    case modified: return localizedText(QStringLiteral("Zuletzt geändert"));
    case name: return playlistsText(MV_TEXT("Name"));
    case count: return playlistsText(MV_TEXT("Titelanzahl"));
    }
    return {};
}

bool PlaylistGallerySort::areInIncreasingOrder(const UserPlaylist& a, const UserPlaylist& b, Value order) {
    switch (order) {
    case recent:
        break;
    case modified: {
        const Date ma = a.modified.value_or(a.created);
        const Date mb = b.modified.value_or(b.created);
        if (ma != mb)
            return ma > mb;
        break;
    }
    case name: {
        const int c = TextFolding::listCollator().compare(a.name, b.name);
        if (c != 0)
            return c < 0;
        break;
    }
    case count:
        if (a.trackIDs.size() != b.trackIDs.size())
            return a.trackIDs.size() > b.trackIDs.size();
        break;
    }
    return tieBreak(a, b);
}

}  // namespace marovelle
