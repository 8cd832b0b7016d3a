#include "library/import/OutputNaming.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <vector>

#include "text/TextLookup.h"
#include "library/model/Job.h"
#include "library/settings/AppSettings.h"

namespace marovelle::OutputNaming {

namespace {

std::optional<QChar> lookAlike(QStringView character) {
    if (character.size() != 1)
        return std::nullopt;
    switch (character.front().unicode()) {
    case u'/': return QChar(0x29F8);
    case u':': return QChar(0xFF1A);
    case u'\\': return QChar(0x29F5);
    case u'|': return QChar(0xFF5C);
    case u'?': return QChar(0xFF1F);
    case u'*': return QChar(0xFF0A);
    case u'"': return QChar(0xFF02);
    case u'<': return QChar(0xFF1C);
    case u'>': return QChar(0xFF1E);
    default: return std::nullopt;
    }
}

bool isLineBreak(char32_t scalar) {
    switch (scalar) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

std::vector<QStringView> graphemes(const QString& text) {
    std::vector<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result.push_back(QStringView(text).mid(start, end - start));
        start = end;
    }
    return result;
}

// Look-alikes and line breaks, cluster by cluster.
QString replaceCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QStringView character : graphemes(text)) {
        if (const auto replacement = lookAlike(character))
            out.append(*replacement);
        else if (isLineBreak(character.toUcs4().value(0)))
            out.append(u' ');
        else
            out.append(character);
    }
    return out;
}

QString withoutControlAndFormat(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (char32_t scalar : text.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        out.append(QString::fromUcs4(&scalar, 1));
    }
    return out;
}

QString trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.mid(start, end - start);
}

// Whole clusters only, within both the character and the byte limit.
QString cutToLimits(const QString& text) {
    if (text.size() <= maximumCharacters && text.toUtf8().size() <= maximumBytes)
        return text;
    QString out;
    qsizetype count = 0;
    qsizetype bytes = 0;
    for (QStringView character : graphemes(text)) {
        const qsizetype size = character.toUtf8().size();
        if (count == maximumCharacters || bytes + size > maximumBytes)
            break;
        out.append(character);
        ++count;
        bytes += size;
    }
    return out;
}

// Everything but the fallback for an empty result.
QString safeComponent(const QString& text) {
    QString name = trimmed(withoutControlAndFormat(replaceCharacters(text)));
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return cutToLimits(name);
}

}  // namespace

QString safeFileName(const QString& text) {
    const QString name = safeComponent(text);
    return name.isEmpty() ? localizedText(QStringLiteral("Titel")) : name;
}

std::optional<QString> safeSubfolder(const QString& subfolder) {
    QString name;
    name.reserve(subfolder.size());
    for (QChar c : subfolder) {
        if (c == u'/')
            name.append(QChar(0x29F8));
        else if (c == u'\\')
            name.append(QChar(0x29F5));
        else
            name.append(c);
    }
    name = trimmed(withoutControlAndFormat(name));
    if (name.startsWith(u'.'))
        name[0] = u'_';
    name = cutToLimits(name);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString outputFolder(const Job& job, const QString& destination) {
    if (!job.subfolder || job.subfolder->isEmpty())
        return destination;
    const auto component = safeSubfolder(*job.subfolder);
    if (!component)
        return destination;
    return QDir(destination).filePath(*component);
}

QString outputFolder(const Job& job, const AppSettings& settings) {
    return outputFolder(job, settings.destinationPath());
}

QString playlistNumberPrefix(int index, std::optional<int> count) {
    const int total = count.value_or(0);
    const int width = std::max<int>(2, int(QString::number(total).remove(u'-').size()));
    return QString::asprintf("%0*d - ", width, index);
}

QString outputBaseName(const Job& job, const std::optional<TrackMeta>& overrides, FilenameStyle style,
                       bool numberPlaylistTracks) {
    QString title = job.title;
    std::optional<QString> artist = job.channel;
    if (overrides) {
        if (overrides->title)
            title = *overrides->title;
        if (overrides->artist)
            artist = overrides->artist;
    }
    QString name = (style == FilenameStyle::artistTitle && artist && !artist->isEmpty())
                       ? *artist + QStringLiteral(" - ") + title
                       : title;
    if (numberPlaylistTracks && job.playlistIndex)
        name.prepend(playlistNumberPrefix(*job.playlistIndex, job.playlistCount));
    return safeFileName(name);
}

QString outputBaseName(const Job& job, const std::optional<TrackMeta>& overrides, const AppSettings& settings) {
    return outputBaseName(job, overrides, settings.filenameStyle(), settings.numberPlaylistTracks());
}

QString takeOverExtension(const QString& sourcePath) {
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return QStringLiteral("mp3");
    return name.mid(dot + 1);
}

QString outputPath(const QString& folder, const QString& baseName, const QString& extension) {
    return QDir(folder).filePath(baseName + u'.' + extension);
}

}  // namespace marovelle::OutputNaming
