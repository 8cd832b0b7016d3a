#include "ui/settings/CreditsCatalog.h"

#include <QDir>
#include <QFile>

#include "library/model/Coding.h"

namespace marovelle {

CreditsCatalog::Notice CreditsCatalog::Notice::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    Notice n;
    n.name = r.required<QString>(QLatin1StringView("name"));
    n.version = r.optional<QString>(QLatin1StringView("version"));
    n.license = r.required<QString>(QLatin1StringView("license"));
    n.url = r.optional<QUrl>(QLatin1StringView("url"));
    n.text = r.value<QString>(QLatin1StringView("text"), QString());
    return n;
}

QJsonValue CreditsCatalog::Notice::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("name"), name);
    w.putIfPresent(QLatin1StringView("version"), version);
    w.put(QLatin1StringView("license"), license);
    w.putIfPresent(QLatin1StringView("url"), url);
    w.put(QLatin1StringView("text"), text);
    return w;
}

CreditsCatalog CreditsCatalog::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    CreditsCatalog c;
    c.notices = r.required<std::vector<Notice>>(QLatin1StringView("notices"));
    return c;
}

QJsonValue CreditsCatalog::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("notices"), notices);
    return w;
}

std::optional<CreditsCatalog> CreditsCatalog::load(const QStringList& folders) {
    for (const QString& folder : folders) {
        QFile file(QDir(folder).filePath(QStringLiteral("ThirdPartyNotices.json")));
        if (!file.exists())
            continue;
        // The first copy found is the one; a broken one is not replaced by a later folder's.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto decoded = decodeDocument<CreditsCatalog>(file.readAll());
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return std::nullopt;
}

QStringList CreditsCatalog::defaultFolders() {
    return {QStringLiteral(":/Legal")};
}

}  // namespace marovelle
