#include "library/model/LibrarySnapshot.h"

#include "library/model/Coding.h"

namespace marovelle {

namespace {

using K = LibrarySnapshot::CodingKeys;

template <class T>
std::optional<std::vector<T>> lenientList(const coding::Reader& r, QLatin1StringView key) {
    auto list = r.lenient<LenientList<T>>(key);
    if (!list)
        return std::nullopt;
    return std::move(list->values);
}

}  // namespace

QLatin1StringView LibrarySnapshot::keyText(CodingKeys key) {
    switch (key) {
    case K::version: return QLatin1StringView("version");
    case K::jobs: return QLatin1StringView("jobs");
    case K::playlists: return QLatin1StringView("playlists");
    case K::queuePaused: return QLatin1StringView("queuePaused");
    case K::folders: return QLatin1StringView("folders");
    case K::smartPlaylists: return QLatin1StringView("smartPlaylists");
    case K::preparationAccounts: return QLatin1StringView("preparationAccounts");
    case K::legacyPreparationOwner: return QLatin1StringView("legacyPreparationOwner");
    }
    return {};
}

std::optional<LibrarySnapshot::CodingKeys> LibrarySnapshot::codingKey(QStringView text) {
    for (CodingKeys key : allCodingKeys) {
        if (text == keyText(key))
            return key;
    }
    return std::nullopt;
}

LibrarySnapshot LibrarySnapshot::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    LibrarySnapshot s;
    s.version = r.value<qint64>(keyText(K::version), 1);
    // Tracks are most of the document.
    s.jobs = JobList(r.required<std::vector<Job>>(keyText(K::jobs), coding::decodeListConcurrently<Job>));
    s.playlists = r.required<std::vector<UserPlaylist>>(keyText(K::playlists));
    s.queuePaused = r.optional<bool>(keyText(K::queuePaused));
    s.preparationAccounts = r.optional<PreparationAccounts>(keyText(K::preparationAccounts));
    s.legacyPreparationOwner = r.optional<QString>(keyText(K::legacyPreparationOwner));
    // A broken folder or smart playlist costs only itself; a list that can't be read, only that list.
    s.folders = lenientList<PlaylistFolder>(r, keyText(K::folders));
    s.smartPlaylists = lenientList<SmartPlaylist>(r, keyText(K::smartPlaylists));
    return s;
}

QJsonValue LibrarySnapshot::toJson() const {
    coding::Writer w;
    w.put(keyText(K::version), version)
        .putRaw(keyText(K::jobs), coding::encodeListConcurrently(jobs))
        .put(keyText(K::playlists), playlists)
        .putIfPresent(keyText(K::queuePaused), queuePaused)
        .putIfPresent(keyText(K::folders), folders)
        .putIfPresent(keyText(K::smartPlaylists), smartPlaylists)
        .putIfPresent(keyText(K::preparationAccounts), preparationAccounts)
        .putIfPresent(keyText(K::legacyPreparationOwner), legacyPreparationOwner);
    return w;
}

}  // namespace marovelle
