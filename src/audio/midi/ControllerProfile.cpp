#include "audio/midi/ControllerProfile.h"

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace marovelle {

namespace {

QStringList texts(const coding::Reader& r, const char* key) {
    const auto list = r.value<std::vector<QString>>(QLatin1StringView(key), {});
    return QStringList(list.begin(), list.end());
}

}  // namespace

ProfileAudio ProfileAudio::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileAudio a;
    a.deviceNames = texts(r, "deviceNames");
    a.master = r.value<std::vector<int>>(QLatin1StringView("master"), {});
    a.headphones = r.value<std::vector<int>>(QLatin1StringView("headphones"), {});
    a.unsupportedFromMacOS = r.optional<int>(QLatin1StringView("unsupportedFromMacOS"));
    return a;
}

QJsonValue ProfileAudio::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("deviceNames"), std::vector<QString>(deviceNames.begin(), deviceNames.end()));
    w.put(QLatin1StringView("master"), master);
    w.put(QLatin1StringView("headphones"), headphones);
    w.putIfPresent(QLatin1StringView("unsupportedFromMacOS"), unsupportedFromMacOS);
    return w.object();
}

ControllerProfile ControllerProfile::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ControllerProfile p;
    p.id = r.required<QString>(QLatin1StringView("id"));
    p.name = r.required<QString>(QLatin1StringView("name"));
    const auto match = r.required<std::vector<QString>>(QLatin1StringView("match"));
    p.match = QStringList(match.begin(), match.end());
    p.audio = r.optional<ProfileAudio>(QLatin1StringView("audio"));
    return p;
}

QJsonValue ControllerProfile::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id);
    w.put(QLatin1StringView("name"), name);
    w.put(QLatin1StringView("match"), std::vector<QString>(match.begin(), match.end()));
    w.putIfPresent(QLatin1StringView("audio"), audio);
    return w.object();
}

namespace {

void loadFolder(const QString& folder, ControllerProfile::Loaded& into, QSet<QString>& ids) {
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            into.problems.push_back(localizedText(QStringLiteral("Controller-Profil „{0}“ ist nicht lesbar."), {name}));
            continue;
        }
        const auto profile = decodeDocument<ControllerProfile>(file.readAll());
        if (!profile) {
            into.problems.push_back(
                localizedText(QStringLiteral("Controller-Profil „{0}“ ist fehlerhaft: {1}"), {name, profile.error().description()}));
            continue;
        }
        if (ids.contains(profile->id))
            continue;
        ids.insert(profile->id);
        into.profiles.push_back(*profile);
    }
}

}  // namespace

ControllerProfile::Loaded ControllerProfile::loadAll() {
    return loadAll(QDir(AppSettings::dataFolder()).filePath(QStringLiteral("Controller")));
}

ControllerProfile::Loaded ControllerProfile::loadAll(const QString& userFolder) {
    Loaded loaded;
    QSet<QString> ids;
    loadFolder(userFolder, loaded, ids);
    // Built-in profiles ship as resources; none are bundled yet.
    loadFolder(QStringLiteral(":/controller-profiles"), loaded, ids);
    return loaded;
}

bool ControllerProfile::matches(const QString& name, const QStringList& patterns) {
    const QString lower = name.toLower();
    for (const QString& pattern : patterns) {
        if (pattern.isEmpty())
            continue;
        const QRegularExpression token(QStringLiteral("(?<![a-z0-9])") +
                                       QRegularExpression::escape(pattern.toLower()) +
                                       QStringLiteral("(?![a-z0-9])"));
        if (token.match(lower).hasMatch())
            return true;
    }
    return false;
}

std::optional<ControllerProfile> ControllerProfile::matching(const QString& name,
                                                             const std::vector<ControllerProfile>& profiles) {
    for (const ControllerProfile& p : profiles)
        if (matches(name, p.match))
            return p;
    return std::nullopt;
}

QString ControllerProfile::shortName() const {
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (words.size() >= 2)
        return words.mid(1).join(u' ');
    return name;
}

}  // namespace marovelle
