// The writer half of RekordboxLibrary: rekordbox reads this document as an external
// library, so every byte (attribute order, indents, number formats) is fixed.
#include "library/formats/RekordboxLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace marovelle {

namespace {

constexpr int maxFolderDepth = 32;
constexpr double sameStart = 0.005;

// "%.2f" / "%.3f" as printf has it in the C locale, whatever the process locale says.
QString fixed(double value, int digits) {
    char buffer[400];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, ptr - buffer);
}

std::optional<double> finite(std::optional<double> v) {
    return v && std::isfinite(*v) ? v : std::nullopt;
}

QString attribute(QLatin1StringView name, const QString& value) {
    return name + QLatin1String("=\"") + RekordboxLibrary::escape(value) + u'"';
}

QString fileExtension(const QString& path) {
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString ratingValue(std::optional<int> rating) {
    if (!rating || *rating < 1)
        return QStringLiteral("0");
    static constexpr int values[] = {51, 51, 102, 153, 204, 255};
    return QString::number(values[std::min(*rating, 6) - 1]);
}

QString totalTime(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration))
        return QStringLiteral("0");
    constexpr double limit = 9.0e18;
    return QString::number(qint64(std::round(std::clamp(*duration, -limit, limit))));
}

// The tempo a track's grid and saved loops are measured in.
std::optional<double> exportTempo(const RekordboxLibrary::ExportTrack& track) {
    if (track.memory && track.memory->bpm)
        return finite(track.memory->bpm);
    return finite(track.bpm);
}

void positionMark(QString& out, const std::optional<QString>& name, double start, std::optional<double> end, int num,
                  std::optional<CueColor> color) {
    // A position nobody can seek to is left out rather than written as "nan".
    if (!std::isfinite(start))
        return;
    end = finite(end);
    out += QLatin1String("      <POSITION_MARK ") + attribute(QLatin1StringView("Name"), name.value_or(QString()));
    out += QLatin1String(" Type=\"") + (end ? u'4' : u'0') + u'"';
    out += QLatin1String(" Start=\"") + fixed(start, 3) + u'"';
    if (end)
        out += QLatin1String(" End=\"") + fixed(*end, 3) + u'"';
    out += QLatin1String(" Num=\"") + QString::number(num) + u'"';
    if (color) {
        out += QLatin1String(" Red=\"") + QString::number((color->rgb >> 16) & 255) + u'"';
        out += QLatin1String(" Green=\"") + QString::number((color->rgb >> 8) & 255) + u'"';
        out += QLatin1String(" Blue=\"") + QString::number(color->rgb & 255) + u'"';
    }
    out += QLatin1String("/>\n");
}

QString innerLines(const RekordboxLibrary::ExportTrack& track) {
    if (!track.memory)
        return {};
    const DJMemory& memory = *track.memory;
    const double shift = track.timeShift;
    const auto tempo = exportTempo(track);
    QString out;
    if (const auto offset = finite(memory.gridOffset); offset && tempo && *tempo > 0 &&
                                                       std::isfinite(*offset + shift)) {
        out += QLatin1String("      <TEMPO Inizio=\"") + fixed(*offset + shift, 3) + QLatin1String("\" Bpm=\"") +
               fixed(*tempo, 2) + QLatin1String("\" Metro=\"4/4\" Battito=\"1\"/>\n");
    }
    for (const auto& cue : RekordboxLibrary::exportMemoryCues(memory, tempo)) {
        positionMark(out, cue.name, cue.start + shift,
                     cue.end ? std::optional<double>(*cue.end + shift) : std::nullopt, -1, cue.color);
    }
    for (int slot = 0; slot < DJMemory::hotCueSlots; ++slot) {
        if (!memory.hotCues[slot])
            continue;
        const auto loopEnd = memory.hotLoopEnds[slot];
        positionMark(out, memory.hotCueNames[slot], *memory.hotCues[slot] + shift,
                     loopEnd ? std::optional<double>(*loopEnd + shift) : std::nullopt, slot, memory.hotCueColors[slot]);
    }
    return out;
}

void trackBlock(QString& out, const RekordboxLibrary::ExportTrack& track, int index) {
    const auto tempo = exportTempo(track);
    out += QLatin1String("    <TRACK ");
    out += attribute(QLatin1StringView("TrackID"), QString::number(index + 1));
    out += u' ' + attribute(QLatin1StringView("Name"), track.title);
    out += u' ' + attribute(QLatin1StringView("Artist"), track.artist);
    out += u' ' + attribute(QLatin1StringView("Album"), track.album);
    out += u' ' + attribute(QLatin1StringView("Genre"), track.genre);
    out += u' ' + attribute(QLatin1StringView("Kind"), RekordboxLibrary::kind(fileExtension(track.path)));
    out += u' ' + attribute(QLatin1StringView("TotalTime"), totalTime(track.duration));
    out += u' ' + attribute(QLatin1StringView("AverageBpm"), fixed(tempo.value_or(0), 2));
    out += u' ' + attribute(QLatin1StringView("Rating"), ratingValue(track.rating));
    out += u' ' + attribute(QLatin1StringView("PlayCount"), QString::number(track.playCount.value_or(0)));
    out += u' ' + attribute(QLatin1StringView("Tonality"), track.key.value_or(QString()));
    out += u' ' + attribute(QLatin1StringView("Location"),
                            QLatin1String("file://localhost") + RekordboxLibrary::encodedLocation(track.path));
    if (track.added) {
        out += u' ' + attribute(QLatin1StringView("DateAdded"),
                                track.added->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    }
    const QString inner = innerLines(track);
    if (inner.isEmpty()) {
        out += QLatin1String("/>\n");
        return;
    }
    out += QLatin1String(">\n") + inner + QLatin1String("    </TRACK>\n");
}

// Whether the node is written at this depth. A parent's count still names every child, so
// a reader sees that something was left out below the limit.
bool written(const RekordboxLibrary::ExportNode& node, int depth) {
    return node.kind == RekordboxLibrary::ExportNode::playlist || depth < maxFolderDepth;
}

void nodeLines(QString& out, const RekordboxLibrary::ExportNode& node, const QString& indent, int depth) {
    if (!written(node, depth))
        return;
    if (node.kind == RekordboxLibrary::ExportNode::folder) {
        out += indent + QLatin1String("<NODE Type=\"0\" ") + attribute(QLatin1StringView("Name"), node.name) +
               QLatin1String(" Count=\"") + QString::number(node.children.size()) + QLatin1String("\">\n");
        const QString inner = indent + QLatin1String("  ");
        for (const auto& child : node.children)
            nodeLines(out, child, inner, depth + 1);
        out += indent + QLatin1String("</NODE>\n");
        return;
    }
    out += indent + QLatin1String("<NODE ") + attribute(QLatin1StringView("Name"), node.name) +
           QLatin1String(" Type=\"1\" KeyType=\"0\" Entries=\"") + QString::number(node.indices.size()) +
           QLatin1String("\">\n");
    for (const int k : node.indices)
        out += indent + QLatin1String("  <TRACK Key=\"") + QString::number(qint64(k) + 1) + QLatin1String("\"/>\n");
    out += indent + QLatin1String("</NODE>\n");
}

}  // namespace

QString RekordboxLibrary::escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\'': out += QLatin1String("&apos;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'&': out += QLatin1String("&amp;"); break;
        case u'\t':
        case u'\n':
        case u'\r': out += c; break;
        default:
            if (c.unicode() >= 0x20)
                out += c;
        }
    }
    return out;
}

QString RekordboxLibrary::kind(const QString& fileExtension) {
    const QString ext = fileExtension.toLower();
    if (ext == u"m4a" || ext == u"aac" || ext == u"mp4")
        return QStringLiteral("M4A File");
    if (ext == u"aif" || ext == u"aiff")
        return QStringLiteral("AIFF File");
    return fileExtension.toUpper() + QLatin1String(" File");
}

QString RekordboxLibrary::encodedLocation(const QString& path) {
    const QString absolute = QFileInfo(path).isAbsolute() ? path : QDir::current().absoluteFilePath(path);
    static constexpr char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = absolute.toUtf8();
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = uchar(ch);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           (b != 0 && std::strchr("/!$()*,-.:=_~@", b) != nullptr);
        if (plain) {
            out += QChar(b);
        } else {
            out += u'%';
            out += QChar(hex[b >> 4]);
            out += QChar(hex[b & 15]);
        }
    }
    return out;
}

std::vector<DJMemory::MemoryCue> RekordboxLibrary::exportMemoryCues(const DJMemory& memory, std::optional<double> bpm) {
    std::vector<DJMemory::MemoryCue> cues = memory.memoryCues;
    // A saved loop usually has its memory cue already (the import makes both); write it once.
    if (bpm && *bpm > 0) {
        for (const auto& loop : memory.loops) {
            const double length = loop.beats * 60 / *bpm;
            const bool known = std::any_of(cues.begin(), cues.end(), [&](const DJMemory::MemoryCue& cue) {
                return cue.end && std::abs(cue.start - loop.start) <= sameStart &&
                       std::abs((*cue.end - cue.start) - length) / length < 0.08;
            });
            if (!known)
                cues.push_back({QUuid::createUuid(), loop.start, loop.start + length, loop.name, std::nullopt});
        }
    }
    std::stable_sort(cues.begin(), cues.end(), [](const auto& a, const auto& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.end.value_or(-1) < b.end.value_or(-1);
    });
    if (memory.cuePoint) {
        const double cuePoint = *memory.cuePoint;
        const auto found = std::find_if(cues.begin(), cues.end(), [&](const auto& cue) {
            return !cue.end && std::abs(cue.start - cuePoint) <= sameStart;
        });
        if (found != cues.end())
            std::rotate(cues.begin(), found, found + 1);
        else
            cues.insert(cues.begin(), {QUuid::createUuid(), cuePoint, std::nullopt, std::nullopt, std::nullopt});
    }
    return cues;
}

QByteArray RekordboxLibrary::write(const std::vector<ExportTrack>& tracks, const std::vector<ExportNode>& nodes,
                                   const QString& version) {
    QString out;
    out.reserve(512 + qsizetype(tracks.size()) * 400);
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DJ_PLAYLISTS Version=\"1.0.0\">\n");
    out += QLatin1String("  <PRODUCT Name=\"Marovelle\" ") + attribute(QLatin1StringView("Version"), version) +
           QLatin1String(" Company=\"\"/>\n");
    out += QLatin1String("  <COLLECTION Entries=\"") + QString::number(tracks.size()) + QLatin1String("\">\n");
    for (size_t i = 0; i < tracks.size(); ++i)
        trackBlock(out, tracks[i], int(i));
    out += QLatin1String("  </COLLECTION>\n  <PLAYLISTS>\n");
    out += QLatin1String("    <NODE Type=\"0\" Name=\"ROOT\" Count=\"") + QString::number(nodes.size()) +
           QLatin1String("\">\n");
    const QString indent = QStringLiteral("      ");
    for (const auto& node : nodes)
        nodeLines(out, node, indent, 0);
    out += QLatin1String("    </NODE>\n  </PLAYLISTS>\n</DJ_PLAYLISTS>\n");
    return out.toUtf8();
}

}  // namespace marovelle
