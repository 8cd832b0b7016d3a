#include "library/import/FfmpegFailureMessage.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <optional>

#include "text/TextLookup.h"

namespace marovelle {

namespace {

// Spaces and tabs, not line breaks.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// The first `count` user-perceived characters, or nothing when the text is not longer.
std::optional<QString> cutToCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return finder.position() < text.size() ? std::optional(text.left(finder.position())) : std::nullopt;
    }
    return std::nullopt;
}

constexpr int shownCharacters = 120;

}  // namespace

QString ffmpegFailureMessage(const QString& errorText) {
    QString last;
    for (const QString& segment : errorText.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = trimmedBlanks(segment);
        if (!line.isEmpty())
            last = line;
    }
    if (last.contains(QStringLiteral("permission denied"), Qt::CaseInsensitive))
        return localizedText(QStringLiteral("Keine Schreibrechte im Zielordner."));
    if (last.contains(QStringLiteral("no space left"), Qt::CaseInsensitive))
        return localizedText(QStringLiteral("Kein Speicherplatz mehr frei."));
    if (last.contains(QStringLiteral("no such file"), Qt::CaseInsensitive))
        return localizedText(QStringLiteral("Die heruntergeladene Datei ist verschwunden."));
    if (last.isEmpty())
        return localizedText(QStringLiteral("Die Verarbeitung mit ffmpeg ist fehlgeschlagen."));
    if (const auto cut = cutToCharacters(last, shownCharacters))
        return QStringLiteral("ffmpeg: ") + *cut + u'\u2026';
    return QStringLiteral("ffmpeg: ") + last;
}

}  // namespace marovelle
