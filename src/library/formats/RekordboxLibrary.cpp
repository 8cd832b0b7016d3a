#include "library/formats/RekordboxLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "library/formats/XmlAttributeLimit.h"
#include "platform/files/FileHandle.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

// The attribute as ASCII for the number parsers; nothing when it holds anything else.
std::optional<QByteArray> asciiDigits(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    // from_chars takes no plus sign; take one, but not in front of another sign.
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.isEmpty() || bytes.front() == '-' || bytes.front() == '+')
            return std::nullopt;
    }
    return bytes;
}

// Whole text, optional sign, no blanks, no fraction; overflow fails.
std::optional<qint64> parseInteger(QStringView text) {
    const auto bytes = asciiDigits(text);
    if (!bytes)
        return std::nullopt;
    qint64 value = 0;
    const char* end = bytes->constData() + bytes->size();
    const auto [ptr, ec] = std::from_chars(bytes->constData(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Whole text, point as decimal separator. Infinities and NaN count as unparsable: they
// would travel into positions and grids that nothing downstream can use.
std::optional<double> parseNumber(QStringView text) {
    const auto bytes = asciiDigits(text);
    if (!bytes)
        return std::nullopt;
    double value = 0;
    const char* end = bytes->constData() + bytes->size();
    const auto [ptr, ec] = std::from_chars(bytes->constData(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int saturated(qint64 v) {
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<QString> locationPath(const QString& value) {
    const QUrl url(value, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    if (!url.isLocalFile() && url.scheme() != QLatin1String("file") && !value.startsWith(QLatin1String("file://")))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

int starsFromRating(std::optional<qint64> rating) {
    if (!rating || *rating <= -51)
        return 0;
    return int(std::min<qint64>(*rating / 51, 5));
}

class Reader {
public:
    RekordboxLibrary library;
    bool sawRoot = false;

    void start(QStringView name, const QXmlStreamAttributes& attributes) {
        const auto text = [&](QLatin1StringView key) -> std::optional<QString> {
            if (!attributes.hasAttribute(key))
                return std::nullopt;
            return attributes.value(key).toString();
        };
        const auto integer = [&](QLatin1StringView key) { return parseInteger(attributes.value(key)); };
        const auto number = [&](QLatin1StringView key) { return parseNumber(attributes.value(key)); };

        if (name == u"DJ_PLAYLISTS") {
            sawRoot = true;
        } else if (name == u"PRODUCT") {
            QStringList parts;
            for (const auto key : {QLatin1StringView("Name"), QLatin1StringView("Version")}) {
                if (const auto value = text(key))
                    parts << *value;
            }
            library.product = parts.join(u' ');
        } else if (name == u"COLLECTION") {
            inCollection = true;
        } else if (name == u"TRACK" && inCollection) {
            RekordboxLibrary::Track t;
            t.id = text(QLatin1StringView("TrackID")).value_or(QString());
            if (const auto location = text(QLatin1StringView("Location")))
                t.location = locationPath(*location);
            t.name = text(QLatin1StringView("Name")).value_or(QString());
            t.artist = text(QLatin1StringView("Artist")).value_or(QString());
            t.album = text(QLatin1StringView("Album")).value_or(QString());
            t.genre = text(QLatin1StringView("Genre")).value_or(QString());
            t.tonality = text(QLatin1StringView("Tonality")).value_or(QString());
            if (const auto bpm = number(QLatin1StringView("AverageBpm")); bpm && *bpm > 0)
                t.bpm = bpm;
            t.stars = starsFromRating(integer(QLatin1StringView("Rating")));
            t.totalTime = number(QLatin1StringView("TotalTime"));
            if (const auto count = integer(QLatin1StringView("PlayCount")))
                t.playCount = saturated(*count);
            track = std::move(t);
        } else if (name == u"TEMPO") {
            if (!track || track->gridStart)
                return;
            const auto start = number(QLatin1StringView("Inizio"));
            const auto bpm = number(QLatin1StringView("Bpm"));
            if (!start || !bpm || *bpm <= 0)
                return;
            track->gridStart = start;
            track->gridBPM = bpm;
            const auto beat = integer(QLatin1StringView("Battito"));
            track->gridBeat = beat ? int(std::clamp<qint64>(*beat, 1, 4)) : 1;
        } else if (name == u"POSITION_MARK") {
            if (!track)
                return;
            const auto start = number(QLatin1StringView("Start"));
            if (!start || *start < 0)
                return;
            RekordboxLibrary::Mark mark;
            mark.start = *start;
            const auto red = integer(QLatin1StringView("Red"));
            const auto green = integer(QLatin1StringView("Green"));
            const auto blue = integer(QLatin1StringView("Blue"));
            const auto inRange = [](std::optional<qint64> c) { return c && *c >= 0 && *c <= 255; };
            if (inRange(red) && inRange(green) && inRange(blue))
                mark.color = CueColor(int(*red * 65536 + *green * 256 + *blue));
            mark.type = saturated(integer(QLatin1StringView("Type")).value_or(0));
            mark.num = saturated(integer(QLatin1StringView("Num")).value_or(-1));
            mark.end = number(QLatin1StringView("End"));
            mark.name = text(QLatin1StringView("Name")).value_or(QString());
            track->marks.push_back(std::move(mark));
        } else if (name == u"PLAYLISTS") {
            inPlaylists = true;
        } else if (name == u"NODE") {
            if (qsizetype(nodes.size()) >= RekordboxLibrary::maxNodeDepth) {
                tooDeep = true;
                return;
            }
            const QString nodeName = text(QLatin1StringView("Name")).value_or(QString());
            const qsizetype folder = currentFolder();
            if (attributes.value(QLatin1StringView("Type")) == u"1") {
                library.playlists.push_back({nodeName, folder, {}});
                nodes.push_back({qsizetype(library.playlists.size() - 1), false, folder});
            } else if (nodes.empty() && (inPlaylists || nodeName == u"ROOT")) {
                nodes.push_back({std::nullopt, true, RekordboxLibrary::topLevel});
            } else if (nodeName.isEmpty()) {
                nodes.push_back({std::nullopt, false, folder});
            } else {
                library.folders.push_back({nodeName, folder});
                nodes.push_back({std::nullopt, false, qsizetype(library.folders.size() - 1)});
            }
        } else if (name == u"TRACK") {
            if (nodes.empty() || !nodes.back().playlist)
                return;
            if (const auto key = text(QLatin1StringView("Key")))
                library.playlists[size_t(*nodes.back().playlist)].trackIDs << *key;
        }
    }

    void end(QStringView name) {
        if (name == u"COLLECTION") {
            inCollection = false;
        } else if (name == u"TRACK" && inCollection) {
            if (track && !track->id.isEmpty())
                library.tracks.push_back(std::move(*track));
            track.reset();
        } else if (name == u"NODE") {
            if (!nodes.empty())
                nodes.pop_back();
        } else if (name == u"PLAYLISTS") {
            inPlaylists = false;
        }
    }

    // A NODE nested deeper than the limit: the read stops here.
    bool tooDeep = false;

private:
    struct Node {
        std::optional<qsizetype> playlist;
        bool root = false;
        qsizetype folder = RekordboxLibrary::topLevel;  // the innermost named folder at or above it
    };

    qsizetype currentFolder() const { return nodes.empty() ? RekordboxLibrary::topLevel : nodes.back().folder; }

    std::optional<RekordboxLibrary::Track> track;
    bool inCollection = false;
    std::vector<Node> nodes;
    bool inPlaylists = false;
};

RekordboxLibrary::ReadError brokenWith(const QString& detail) {
    return {RekordboxLibrary::ReadError::broken, detail};
}

}  // namespace

QString RekordboxLibrary::ReadError::description() const {
    switch (kind) {
    case broken: return localizedText(QStringLiteral("Die Datei ließ sich nicht lesen: {0}"), {detail});
    case notRekordbox:
        return localizedText(
            QStringLiteral("Das ist keine rekordbox-XML. In rekordbox: Datei → Sammlung im XML-Format exportieren."));
    }
    return {};
}

std::expected<RekordboxLibrary, RekordboxLibrary::ReadError> RekordboxLibrary::read(QIODevice& document) {
    XmlAttributeLimit limited(document, maxAttributes);
    QXmlStreamReader xml(&limited);
    // Element names are taken as written, prefixes included: an undeclared prefix must
    // not make an otherwise readable file fail.
    xml.setNamespaceProcessing(false);
    Reader reader;
    qsizetype depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // No document type, so no entity declarations and no expansion of any kind.
            return std::unexpected(brokenWith(
                localizedText(QStringLiteral("Dokumenttyp-Deklarationen werden nicht gelesen (Zeile {0})."),
                              {QString::number(xml.lineNumber())})));
        case QXmlStreamReader::StartElement:
            if (++depth > maxElementDepth) {
                return std::unexpected(brokenWith(
                    localizedText(QStringLiteral("Die Elemente sind mehr als {0} Ebenen tief verschachtelt (Zeile {1})."),
                                  {QString::number(maxElementDepth), QString::number(xml.lineNumber())})));
            }
            reader.start(xml.qualifiedName(), xml.attributes());
            if (reader.tooDeep) {
                return std::unexpected(brokenWith(localizedText(
                    QStringLiteral("Die Playlist-Ordner sind mehr als {0} Ebenen tief verschachtelt (Zeile {1})."),
                    {QString::number(maxNodeDepth), QString::number(xml.lineNumber())})));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            reader.end(xml.qualifiedName());
            break;
        default:
            break;
        }
    }
    if (limited.exceeded()) {
        return std::unexpected(brokenWith(
            localizedText(QStringLiteral("Ein Element hat mehr als {0} Attribute (Zeile {1})."),
                          {QString::number(maxAttributes), QString::number(limited.line())})));
    }
    if (xml.hasError()) {
        return std::unexpected(brokenWith(localizedText(QStringLiteral("Fehler im XML in Zeile {0}, Spalte {1}."),
                                                        {QString::number(xml.lineNumber()),
                                                         QString::number(xml.columnNumber())})));
    }
    if (!reader.sawRoot)
        return std::unexpected(ReadError{ReadError::notRekordbox, {}});
    return std::move(reader.library);
}

QStringList RekordboxLibrary::folderPath(qsizetype folder) const {
    QStringList path;
    for (qsizetype at = folder; at != topLevel; at = folders[size_t(at)].parent)
        path.prepend(folders[size_t(at)].name);
    return path;
}

QStringList RekordboxLibrary::path(const Playlist& playlist) const {
    return folderPath(playlist.folder) << playlist.name;
}

std::expected<RekordboxLibrary, RekordboxLibrary::ReadError> RekordboxLibrary::readFile(const QString& path) {
    auto handle = FileHandle::openRegularFile(path);
    QFile file;
    if (!handle || !file.open(handle->descriptor(), QIODevice::ReadOnly))
        return std::unexpected(brokenWith(QFileInfo(path).fileName()));
    return read(file);
}

}  // namespace marovelle
