#include "library/addins/AddInCatalog.h"

#include <set>

#include "text/TextLookup.h"
#include "library/addins/AddInManifest.h"
#include "library/addins/SourceURL.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

AddInCatalog AddInCatalog::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInCatalog{
        r.required<qint64>(QLatin1StringView("apiVersion")),
        r.required<QUuid>(QLatin1StringView("requestID")),
        r.required<QString>(QLatin1StringView("title")),
        r.optional<QString>(QLatin1StringView("collectionID")),
        r.required<std::vector<AddInCatalogItem>>(QLatin1StringView("items")),
        r.required<bool>(QLatin1StringView("truncated")),
        r.optional<QString>(QLatin1StringView("error")),
    };
}

QJsonValue AddInCatalog::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("apiVersion"), apiVersion)
        .put(QLatin1StringView("requestID"), requestID)
        .put(QLatin1StringView("title"), title)
        .putIfPresent(QLatin1StringView("collectionID"), collectionID)
        .put(QLatin1StringView("items"), items)
        .put(QLatin1StringView("truncated"), truncated)
        .putIfPresent(QLatin1StringView("error"), error);
}

std::expected<void, AddInFailure> AddInCatalog::validate(const QUuid& expectedRequestID,
                                                         const AddInManifest& manifest) const {
    const auto invalid = [] {
        return std::unexpected(
            AddInFailure{localizedText(QStringLiteral("Die Suchantwort des Add-ins ist ungültig."))});
    };
    if (apiVersion != 1 || requestID != expectedRequestID)
        return invalid();
    if (characterCount(title) > 300 || items.size() > 100)
        return invalid();
    std::set<QString> links;
    for (const AddInCatalogItem& item : items) {
        if (!links.insert(item.sourceURL).second)
            return invalid();
    }
    if ((collectionID && characterCount(*collectionID) > 2048) || (error && characterCount(*error) > 500))
        return invalid();
    for (const AddInCatalogItem& item : items) {
        const auto link = validatedSourceURL(item.sourceURL);
        if (!link || link->host().isEmpty())
            return invalid();
        const QString host = link->host().toLower();
        if (std::find(manifest.sourceHosts.begin(), manifest.sourceHosts.end(), host) == manifest.sourceHosts.end())
            return invalid();
        const qsizetype titleLength = characterCount(item.title);
        if (titleLength < 1 || titleLength > 300)
            return invalid();
        if (item.artist && characterCount(*item.artist) > 300)
            return invalid();
        if (item.duration && !(coding::isFinite(*item.duration) && *item.duration >= 0 && *item.duration <= 86400))
            return invalid();
        if (item.artworkURL && !validatedSourceURL(*item.artworkURL))
            return invalid();
    }
    if (error)
        return std::unexpected(AddInFailure{*error});
    return {};
}

}  // namespace marovelle
