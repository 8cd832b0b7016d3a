#include "audio/midi/ControllerProfile.h"

#include "library/model/Coding.h"
#include "library/settings/AppSettings.h"

#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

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

namespace {

std::uint8_t byte(const QJsonValue& v) {
    const int n = coding::Coder<int>::decode(v);
    if (n < 0 || n > 255)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Number %1 does not fit in UInt8.").arg(n));
    return std::uint8_t(n);
}
std::uint8_t requiredByte(const coding::Reader& r, const char* key) {
    return r.requiredWith(QLatin1StringView(key), byte);
}
std::optional<std::uint8_t> optionalByte(const coding::Reader& r, const char* key) {
    return r.optionalWith(QLatin1StringView(key), byte);
}
DJControl decodeControl(const QJsonValue& v) {
    const QString raw = coding::Coder<QString>::decode(v);
    const auto c = djcontrol::fromRawValue(raw);
    if (!c)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Cannot initialize DJControl from invalid String value %1").arg(raw));
    return *c;
}
MIDIEncoding decodeEncoding(const QJsonValue& v) {
    const QString raw = coding::Coder<QString>::decode(v);
    const auto e = midiencoding::fromRawValue(raw);
    if (!e)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Cannot initialize MIDIEncoding from invalid String value %1").arg(raw));
    return *e;
}
template <class T>
std::optional<std::vector<T>> optionalList(const coding::Reader& r, const char* key) {
    return r.optional<std::vector<T>>(QLatin1StringView(key));
}
void putByte(coding::Writer& w, const char* key, std::uint8_t b) { w.put(QLatin1StringView(key), int(b)); }
void putByte(coding::Writer& w, const char* key, std::optional<std::uint8_t> b) {
    if (b)
        w.put(QLatin1StringView(key), int(*b));
}
template <class T>
void putIf(coding::Writer& w, const char* key, const std::optional<T>& v) {
    w.putIfPresent(QLatin1StringView(key), v);
}
QJsonArray controlList(const std::vector<DJControl>& controls) {
    QJsonArray a;
    for (DJControl c : controls)
        a.append(djcontrol::rawValue(c));
    return a;
}
// The message a record answers or sends: type, channel and note or controller number.
template <class Record>
void readMessage(const coding::Reader& r, Record& record) {
    record.kind = requiredByte(r, "kind");
    record.channel = requiredByte(r, "channel");
    record.number = requiredByte(r, "number");
}
template <class Record>
void writeMessage(coding::Writer& w, const Record& record) {
    putByte(w, "kind", record.kind);
    putByte(w, "channel", record.channel);
    putByte(w, "number", record.number);
}

enum class Carried { text, integer, flag, texts };

// A field carried as it stands; a value of the wrong JSON type refuses the whole document.
std::optional<QJsonValue> carried(const coding::Reader& r, const char* key, Carried type) {
    const QJsonValue v = r.raw(QLatin1StringView(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    bool fits = false;
    switch (type) {
    case Carried::text: fits = v.isString(); break;
    case Carried::flag: fits = v.isBool(); break;
    case Carried::integer: {
        const double d = v.toDouble();
        fits = v.isDouble() && std::trunc(d) == d && std::abs(d) < 9.2e18;
        break;
    }
    case Carried::texts: {
        const QJsonArray list = v.toArray();
        fits = v.isArray() && std::all_of(list.begin(), list.end(), [](const QJsonValue& e) { return e.isString(); });
        break;
    }
    }
    if (!fits)
        coding::fail(CodingError::Kind::typeMismatch, QStringLiteral("Wrong type for %1").arg(QLatin1String(key)));
    return v;
}

}  // namespace

ProfileControl ProfileControl::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileControl c;
    c.label = r.required<QString>(QLatin1StringView("label"));
    readMessage(r, c);
    c.encoding = r.requiredWith(QLatin1StringView("encoding"), decodeEncoding);
    c.lsb = optionalByte(r, "lsb");
    c.controls = r.requiredWith(QLatin1StringView("controls"), [](const QJsonValue& list) {
        if (!list.isArray())
            coding::fail(CodingError::Kind::typeMismatch, QStringLiteral("Expected to decode Array."));
        std::vector<DJControl> out;
        for (const QJsonValue& e : list.toArray())
            out.push_back(decodeControl(e));
        return out;
    });
    c.hardwareOnly = r.optional<bool>(QLatin1StringView("hardwareOnly"));
    c.parameter = r.optional<double>(QLatin1StringView("parameter"));
    c.invert = r.optional<bool>(QLatin1StringView("invert"));
    c.scale = r.optional<double>(QLatin1StringView("scale"));
    c.takeover = r.optional<bool>(QLatin1StringView("takeover"));
    c.followsFXSelect = r.optional<bool>(QLatin1StringView("followsFXSelect"));
    c.onRelease = r.optional<bool>(QLatin1StringView("onRelease"));
    return c;
}

QJsonValue ProfileControl::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("label"), label);
    writeMessage(w, *this);
    w.put(QLatin1StringView("encoding"), midiencoding::rawValue(encoding));
    putByte(w, "lsb", lsb);
    w.putRaw(QLatin1StringView("controls"), controlList(controls));
    putIf(w, "hardwareOnly", hardwareOnly);
    putIf(w, "parameter", parameter);
    putIf(w, "invert", invert);
    putIf(w, "scale", scale);
    putIf(w, "takeover", takeover);
    putIf(w, "followsFXSelect", followsFXSelect);
    putIf(w, "onRelease", onRelease);
    return w.object();
}

ProfileFXSelect ProfileFXSelect::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileFXSelect f;
    readMessage(r, f);
    f.value = requiredByte(r, "value");
    f.side = r.required<QString>(QLatin1StringView("side"));
    f.on = r.required<bool>(QLatin1StringView("on"));
    return f;
}

QJsonValue ProfileFXSelect::toJson() const {
    coding::Writer w;
    writeMessage(w, *this);
    putByte(w, "value", value);
    w.put(QLatin1StringView("side"), side);
    w.put(QLatin1StringView("on"), on);
    return w.object();
}

ProfileDeckLayer ProfileDeckLayer::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileDeckLayer d;
    d.kind = requiredByte(r, "kind");
    d.channel = requiredByte(r, "channel");
    d.number = optionalByte(r, "number");
    d.side = r.required<QString>(QLatin1StringView("side"));
    d.layer = r.required<int>(QLatin1StringView("layer"));
    return d;
}

QJsonValue ProfileDeckLayer::toJson() const {
    coding::Writer w;
    writeMessage(w, *this);
    w.put(QLatin1StringView("side"), side);
    w.put(QLatin1StringView("layer"), layer);
    return w.object();
}

ProfileOutput ProfileOutput::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileOutput o;
    o.label = r.optional<QString>(QLatin1StringView("label"));
    o.control = r.requiredWith(QLatin1StringView("control"), decodeControl);
    readMessage(r, o);
    o.on = optionalByte(r, "on");
    o.off = optionalByte(r, "off");
    o.invert = r.optional<bool>(QLatin1StringView("invert"));
    o.parameter = r.optional<double>(QLatin1StringView("parameter"));
    o.followsFXSelect = r.optional<bool>(QLatin1StringView("followsFXSelect"));
    return o;
}

QJsonValue ProfileOutput::toJson() const {
    coding::Writer w;
    putIf(w, "label", label);
    w.put(QLatin1StringView("control"), djcontrol::rawValue(control));
    writeMessage(w, *this);
    putByte(w, "on", on);
    putByte(w, "off", off);
    putIf(w, "invert", invert);
    putIf(w, "parameter", parameter);
    putIf(w, "followsFXSelect", followsFXSelect);
    return w.object();
}

ProfileSetupMessage ProfileSetupMessage::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileSetupMessage m;
    m.label = r.optional<QString>(QLatin1StringView("label"));
    readMessage(r, m);
    m.value = requiredByte(r, "value");
    m.follows = r.optionalWith(QLatin1StringView("follows"), [](const QJsonValue& f) {
        if (coding::Coder<QString>::decode(f) != QStringLiteral("jogVinyl"))
            coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Cannot initialize SetupBinding."));
        return SetupBinding::jogVinyl;
    });
    return m;
}

QJsonValue ProfileSetupMessage::toJson() const {
    coding::Writer w;
    putIf(w, "label", label);
    writeMessage(w, *this);
    putByte(w, "value", value);
    if (follows)
        w.put(QLatin1StringView("follows"), QStringLiteral("jogVinyl"));
    return w.object();
}

bool ProfileHeartbeat::isValid(const std::vector<std::uint8_t>& bytes, int intervalMilliseconds) {
    if (intervalMilliseconds < 100 || intervalMilliseconds > 60000 || bytes.size() < 3 || bytes.size() > 256)
        return false;
    if (bytes.front() != 0xF0 || bytes.back() != 0xF7)
        return false;
    for (std::size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

ProfileHeartbeat ProfileHeartbeat::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ProfileHeartbeat h;
    h.bytes = r.requiredWith(QLatin1StringView("bytes"), [](const QJsonValue& list) {
        if (!list.isArray())
            coding::fail(CodingError::Kind::typeMismatch, QStringLiteral("Expected to decode Array."));
        std::vector<std::uint8_t> out;
        for (const QJsonValue& e : list.toArray())
            out.push_back(byte(e));
        return out;
    });
    h.intervalMilliseconds = r.required<int>(QLatin1StringView("intervalMilliseconds"));
    return h;
}

QJsonValue ProfileHeartbeat::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("bytes"), std::vector<int>(bytes.begin(), bytes.end()));
    w.put(QLatin1StringView("intervalMilliseconds"), intervalMilliseconds);
    return w.object();
}

ControllerProfile ControllerProfile::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    ControllerProfile p;
    p.id = r.required<QString>(QLatin1StringView("id"));
    p.name = r.required<QString>(QLatin1StringView("name"));
    p.vendor = r.required<QString>(QLatin1StringView("vendor"));
    const auto match = r.required<std::vector<QString>>(QLatin1StringView("match"));
    p.match = QStringList(match.begin(), match.end());
    p.controls = r.required<std::vector<ProfileControl>>(QLatin1StringView("controls"));
    p.fxSelect = optionalList<ProfileFXSelect>(r, "fxSelect");
    p.deckLayers = optionalList<ProfileDeckLayer>(r, "deckLayers");
    p.outputs = optionalList<ProfileOutput>(r, "outputs");
    p.setup = optionalList<ProfileSetupMessage>(r, "setup");
    p.heartbeat = r.optional<ProfileHeartbeat>(QLatin1StringView("heartbeat"));
    p.verified = r.optional<bool>(QLatin1StringView("verified"));
    p.audio = r.optional<ProfileAudio>(QLatin1StringView("audio"));
    p.summary = carried(r, "summary", Carried::text);
    p.source = carried(r, "source", Carried::text);
    p.hardwareDecks = carried(r, "hardwareDecks", Carried::integer);
    p.screens = carried(r, "screens", Carried::integer);
    p.jogLights = carried(r, "jogLights", Carried::flag);
    p.setupHints = carried(r, "setupHints", Carried::texts);
    return p;
}

QJsonValue ControllerProfile::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("id"), id);
    w.put(QLatin1StringView("name"), name);
    w.put(QLatin1StringView("vendor"), vendor);
    w.put(QLatin1StringView("match"), std::vector<QString>(match.begin(), match.end()));
    w.put(QLatin1StringView("controls"), controls);
    putIf(w, "fxSelect", fxSelect);
    putIf(w, "deckLayers", deckLayers);
    putIf(w, "outputs", outputs);
    putIf(w, "setup", setup);
    putIf(w, "heartbeat", heartbeat);
    putIf(w, "verified", verified);
    putIf(w, "audio", audio);
    for (const auto& [key, value] : {std::pair{"summary", &summary}, {"source", &source}, {"hardwareDecks", &hardwareDecks},
                                     {"screens", &screens}, {"jogLights", &jogLights}, {"setupHints", &setupHints}})
        if (*value)
            w.putRaw(QLatin1StringView(key), **value);
    return w.object();
}

ControllerProfile::Loaded ControllerProfile::loadFolder(const QString& folder) {
    Loaded loaded;
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (QFileInfo(name).suffix().toLower() == u"json")
            files << name;
    // Plain code-point order of the normalised names: capitals before small letters.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    constexpr qint64 largest = 1 << 20;
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > largest) {
            loaded.problems << name;
            continue;
        }
        const QByteArray bytes = file.read(largest + 1);
        if (bytes.size() > largest || file.error() != QFileDevice::NoError) {
            loaded.problems << name;
            continue;
        }
        const auto profile = decodeDocument<ControllerProfile>(bytes);
        if (!profile || !profile->validationProblems().isEmpty()) {
            loaded.problems << name;
            continue;
        }
        loaded.profiles.push_back(*profile);
    }
    return loaded;
}

std::vector<ControllerProfile> ControllerProfile::builtInProfiles() { return loadFolder(builtInLocation()).profiles; }

ControllerProfile::Loaded ControllerProfile::loadAll() {
    return loadAll(QDir(AppSettings::dataFolder()).filePath(QStringLiteral("Controller")));
}

ControllerProfile::Loaded ControllerProfile::loadAll(const QString& userFolder, const QString& builtInFolder) {
    Loaded user = loadFolder(userFolder);
    Loaded loaded{{}, user.problems};
    QSet<QString> ids;
    auto keep = [&](const std::vector<ControllerProfile>& profiles) {
        for (const ControllerProfile& profile : profiles) {
            const QString id = profile.id.normalized(QString::NormalizationForm_C);
            if (ids.contains(id))
                continue;
            ids.insert(id);
            loaded.profiles.push_back(profile);
        }
    };
    keep(user.profiles);
    keep(loadFolder(builtInFolder).profiles);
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
