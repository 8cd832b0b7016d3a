#include "library/addins/AddInManifest.h"

#include <QRegularExpression>

#include <set>

#include "text/TextLookup.h"
#include "library/addins/SourceURL.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

namespace {

bool hasLength(const QString& text, qsizetype most) {
    const qsizetype n = characterCount(text);
    return n >= 1 && n <= most;
}

bool wholeMatch(const QRegularExpression& pattern, const QString& text) {
    return pattern.match(text).hasMatch();
}

}  // namespace

AddInManifest AddInManifest::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return AddInManifest{
        r.required<qint64>(QLatin1StringView("apiVersion")),
        r.required<QString>(QLatin1StringView("id")),
        r.required<QString>(QLatin1StringView("name")),
        r.required<QString>(QLatin1StringView("version")),
        r.required<QString>(QLatin1StringView("publisher")),
        r.required<QString>(QLatin1StringView("description")),
        r.required<QString>(QLatin1StringView("website")),
        r.required<std::vector<QString>>(QLatin1StringView("capabilities")),
        r.required<std::vector<QString>>(QLatin1StringView("sourceHosts")),
        r.optional<AddInDiscoveryPresentation>(QLatin1StringView("discovery")),
    };
}

QJsonValue AddInManifest::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("apiVersion"), apiVersion)
        .put(QLatin1StringView("id"), id)
        .put(QLatin1StringView("name"), name)
        .put(QLatin1StringView("version"), version)
        .put(QLatin1StringView("publisher"), publisher)
        .put(QLatin1StringView("description"), description)
        .put(QLatin1StringView("website"), website)
        .put(QLatin1StringView("capabilities"), capabilities)
        .put(QLatin1StringView("sourceHosts"), sourceHosts)
        .putIfPresent(QLatin1StringView("discovery"), discovery);
}

bool AddInManifest::hasCapability(QLatin1StringView capability) const {
    return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
}

std::expected<void, AddInFailure> AddInManifest::validate() const {
    static const QRegularExpression idPattern(QStringLiteral("\\A[a-z][a-z0-9]*(\\.[a-z0-9][a-z0-9-]*){1,5}\\z"));
    static const QRegularExpression hostPattern(QStringLiteral("\\A[a-z0-9](?:[a-z0-9.-]*[a-z0-9])?\\z"));
    const auto invalid = [] {
        return std::unexpected(AddInFailure{localizedText(
            QStringLiteral("Das Add-in-Manifest ist ungültig oder benötigt eine andere Schnittstellenversion."))});
    };

    if (apiVersion != 1 || !wholeMatch(idPattern, id))
        return invalid();
    if (!hasLength(name, 80) || !hasLength(version, 40) || !hasLength(publisher, 100) || !hasLength(description, 500))
        return invalid();
    for (const QString* text : {&name, &version, &publisher, &description}) {
        if (containsControlOrFormat(*text))
            return invalid();
    }
    if (!validatedSourceURL(website))
        return invalid();

    static const std::set<QString> known{addInCapability::importAudio, addInCapability::discoverAudio,
                                         addInCapability::authorizeImport, addInCapability::importProgress};
    std::set<QString> seen;
    for (const QString& capability : capabilities) {
        if (!known.contains(capability) || !seen.insert(capability).second)
            return invalid();
    }
    if (!seen.contains(addInCapability::importAudio))
        return invalid();
    if (discovery && !discovery->isValid())
        return invalid();

    if (sourceHosts.empty() || sourceHosts.size() > 30)
        return invalid();
    for (const QString& host : sourceHosts) {
        if (host != host.toLower() || !wholeMatch(hostPattern, host) || !host.contains(u'.') ||
            host.contains(QLatin1StringView("..")))
            return invalid();
    }
    return {};
}

}  // namespace marovelle
