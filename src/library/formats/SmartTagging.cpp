#include "library/formats/SmartTagging.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "library/model/Job.h"
#include "library/model/TextFolding.h"

namespace marovelle::SmartTagging {

const QString versionWords = QStringLiteral(
    R"(mix|remix|edit|version|dub\b|bootleg|rework|mashup|feat|ft\.|\bvip\b|instrumental|a\s?cap+ella|live|remaster|flip|refix)");
const QString noiseWords = QStringLiteral(
    R"(official|video|audio|lyrics?|visuali[sz]er|\bhd\b|\bhq\b|\b4k\b|\d{3,4}p\b|free\s*(dl|download)|download|out now|premiere|\d{2,3}\s*k(bps|bit)|\bmp3\b|www\.|\.(com|net|org)\b)");
const QString keyTempoPrefix = QStringLiteral(R"(^\s*\d{1,2}[ABab]\s*[-–]\s*(?:\d{2,3}(?:[.,]\d)?\s*[-–]\s*)?)");
const QString trackNumberPrefix = QStringLiteral(R"(^\s*[\[(]?(?:\d{1,3}|[A-Da-d]\d)[\])]?\s*[.\-–)]\s+)");
const QString segmentSeparator = QStringLiteral(R"(\s+(?:[-–—]+|[|~])\s+)");
const QString bracketGroup = QStringLiteral(R"(\s*[\(\[\{]([^\(\)\[\]\{\}]*)[\)\]\}])");
const QString featPattern = QStringLiteral(R"(\b(?:featuring|feat|ft)\b\.?\s*)");
const QString mixSuffix = QStringLiteral(R"(\s+(?:original|extended|radio|club|dub|vip|instrumental)\s+(?:mix|edit|version)$)");
const QStringList noisePatterns = [] {
    const QString stackedEnding = QStringLiteral(
        R"((?:\s*[-–|]\s*|\s+)(?:official\s+(?:music\s+)?video|official\s+audio|lyrics?(?:\s+video)?|free\s*(?:dl|download)|\d{2,3}\s*k(?:bps|bit)|hq|hd)\s*$)");
    // The ending pattern twice, so that two stacked endings ("Official Video HD") both go.
    return QStringList{QStringLiteral(R"(\bwww\.\S+)"), QStringLiteral(R"(\b[\w-]+\.(?:com|net|org)\b)"), stackedEnding,
                       stackedEnding, QStringLiteral(R"(\s*\(\d\)\s*$)"),
                       QStringLiteral(R"(\s+(?:copy|kopie)(?:\s+\d+)?\s*$)")};
}();

namespace {

enum class Case { sensitive, insensitive };

// Compiled once; matching a compiled expression only reads it, so threads may share it.
QRegularExpression compiled(const QString& pattern, Case c) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (c == Case::insensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}

#define MV_REGEX(name, pattern, c)                                 \
    const QRegularExpression& name() {                            \
        static const QRegularExpression re = compiled(pattern, c); \
        return re;                                                 \
    }

MV_REGEX(versionRx, versionWords, Case::insensitive)
MV_REGEX(noiseRx, noiseWords, Case::insensitive)
MV_REGEX(keyTempoRx, keyTempoPrefix, Case::sensitive)
MV_REGEX(trackNumberRx, trackNumberPrefix, Case::sensitive)
MV_REGEX(trackNumberCaselessRx, trackNumberPrefix, Case::insensitive)
MV_REGEX(separatorRx, segmentSeparator, Case::sensitive)
MV_REGEX(bracketRx, bracketGroup, Case::sensitive)
MV_REGEX(featRx, featPattern, Case::insensitive)
MV_REGEX(mixSuffixRx, mixSuffix, Case::insensitive)
MV_REGEX(whiteRunRx, QStringLiteral(R"(\s+)"), Case::sensitive)
MV_REGEX(emptyBracketsRx, QStringLiteral(R"(\(\s*\)|\[\s*\])"), Case::sensitive)
MV_REGEX(zeroPaddedRx, QStringLiteral(R"(^0\d\s+)"), Case::sensitive)
MV_REGEX(leadingZeroRx, QStringLiteral(R"(^0\d[\s.\-–])"), Case::sensitive)
MV_REGEX(webRx, QStringLiteral(R"(\bwww\.|\.(com|net|org)\b)"), Case::insensitive)

#undef MV_REGEX

const QList<QRegularExpression>& noiseRxs() {
    static const QList<QRegularExpression> list = [] {
        QList<QRegularExpression> l;
        for (const QString& p : noisePatterns)
            l.append(compiled(p, Case::insensitive));
        return l;
    }();
    return list;
}

bool contains(const QString& text, const QRegularExpression& re) { return re.match(text).hasMatch(); }

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isBlankOrTab(QChar c) { return c.isSpace() && !isLineBreak(c); }

template <class Pred>
QString trimmedBy(const QString& text, Pred drop) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isDash(QChar c) { return c == u'-' || c == u'–' || c == u'—'; }

QString trimBlanksAndDashes(const QString& text) {
    return trimmedBy(text, [](QChar c) { return isBlankOrTab(c) || isDash(c); });
}

QString collapseAndTrim(QString text) {
    text.replace(whiteRunRx(), QStringLiteral(" "));
    text.replace(emptyBracketsRx(), QString());
    return trimBlanksAndDashes(text);
}

// The words of the text: runs between characters that are not letters.
QStringList letterPieces(const QString& text) {
    QStringList pieces;
    QString current;
    const QList<uint> points = text.toUcs4();
    for (const uint cp : points) {
        if (QChar::isLetter(char32_t(cp))) {
            const char32_t c = cp;
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

qsizetype codePointCount(const QString& text) { return text.toUcs4().size(); }

const QSet<QString>& upperCaseWords() {
    static const QSet<QString> words{u"dj"_qs, u"mc"_qs, u"uk"_qs, u"us"_qs, u"vip"_qs, u"ii"_qs, u"iii"_qs};
    return words;
}

const QSet<QString>& lowerCaseWords() {
    static const QSet<QString> words{u"feat"_qs, u"ft"_qs, u"vs"_qs, u"x"_qs, u"and"_qs, u"&"_qs};
    return words;
}

QString titleCasedWord(const QString& word) {
    const QString lower = word.toLower();
    if (lower.isEmpty())
        return lower;
    const QString core = trimmedBy(lower, [](QChar c) { return QStringView(u"([{)]}.,").contains(c); });
    if (upperCaseWords().contains(core))
        return lower.toUpper();
    if (lowerCaseWords().contains(core))
        return lower;
    for (qsizetype i = 0; i < lower.size();) {
        const bool pair = lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate();
        const qsizetype n = pair ? 2 : 1;
        const char32_t cp = pair ? QChar::surrogateToUcs4(lower[i], lower[i + 1]) : char32_t(lower[i].unicode());
        if (QChar::isLetter(cp))
            return lower.left(i) + lower.mid(i, n).toUpper() + lower.mid(i + n);
        i += n;
    }
    return lower;
}

QString cleanArtist(QString text) {
    text.replace(featRx(), QStringLiteral("feat. "));
    return trimmedBy(tidy(text), [](QChar c) { return isBlankOrTab(c) || isDash(c) || c == u'.' || c == u','; });
}

QString cleanTitle(const QString& text) { return bracketMixSuffix(cleanArtist(text)); }

bool anyGroupHasVersion(const QString& text) {
    for (const BracketGroup& g : bracketGroups(text)) {
        if (contains(g.inner, versionRx()))
            return true;
    }
    return false;
}

bool isNoiseGroup(const QString& inner) { return contains(inner, noiseRx()) && !contains(inner, versionRx()); }

}  // namespace

QString tidy(const QString& text) { return collapseAndTrim(text); }

QStringList segments(const QString& text) {
    QString marked = text;
    marked.replace(separatorRx(), QString(QChar(0x1F)));
    QStringList out;
    for (const QString& piece : marked.split(QChar(0x1F), Qt::SkipEmptyParts)) {
        const QString cleaned = collapseAndTrim(piece);
        if (!cleaned.isEmpty())
            out.append(cleaned);
    }
    return out;
}

QStringList wordKeys(const QString& text) {
    QStringList keys;
    QString current;
    const QList<uint> points = TextFolding::folded(text).toUcs4();
    for (const uint cp : points) {
        const char32_t c = cp;
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            keys.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        keys.append(current);
    return keys;
}

bool matchesByWords(const QString& a, const QString& b) {
    return wordKeys(a).join(u' ') == wordKeys(b).join(u' ');
}

QList<BracketGroup> bracketGroups(const QString& text) {
    QList<BracketGroup> groups;
    if (!bracketRx().isValid())
        return groups;
    auto it = bracketRx().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        groups.append({m.capturedStart(0), m.capturedLength(0), m.captured(1)});
    }
    return groups;
}

QString stripNoise(const QString& input) {
    QString text = input.normalized(QString::NormalizationForm_C);
    text.replace(QStringLiteral("%20"), QStringLiteral(" "));
    text.replace(u'_', u' ');
    const QList<BracketGroup> groups = bracketGroups(text);
    for (auto g = groups.crbegin(); g != groups.crend(); ++g) {
        if (isNoiseGroup(g->inner))
            text.remove(g->start, g->length);
    }
    for (const QRegularExpression& re : noiseRxs())
        text.replace(re, QStringLiteral(" "));
    return tidy(text);
}

QString stripTrackNumber(const QString& text) {
    for (const QRegularExpression* re : {&keyTempoRx(), &trackNumberRx()}) {
        const QRegularExpressionMatch m = re->match(text);
        if (!m.hasMatch())
            continue;
        const QString rest = text.mid(m.capturedEnd(0));
        const QString prefix = trimmedBy(m.captured(0), isBlankOrTab);
        if (segments(rest).size() > 1 || (prefix.startsWith(u'0') && !rest.isEmpty()))
            return stripTrackNumber(rest);
    }
    if (const QRegularExpressionMatch m = zeroPaddedRx().match(text); m.hasMatch())
        return text.mid(m.capturedEnd(0));
    return text;
}

bool isSingleCase(const QString& text) {
    QStringList pieces;
    qsizetype letters = 0;
    for (const QString& p : letterPieces(text)) {
        if (codePointCount(p) >= 2) {
            pieces.append(p);
            letters += codePointCount(p);
        }
    }
    if (letters < 4)
        return false;
    for (const QString& p : pieces) {
        if (p != p.toUpper() && p != p.toLower())
            return false;
    }
    return true;
}

QString titleCased(const QString& text) {
    QStringList words;
    for (const QString& w : text.split(u' ', Qt::SkipEmptyParts))
        words.append(titleCasedWord(w));
    return words.join(u' ');
}

QString bracketMixSuffix(const QString& title) {
    if (title.contains(u'('))
        return title;
    const QRegularExpressionMatch m = mixSuffixRx().match(title);
    if (!m.hasMatch() || m.capturedStart(0) < 1)
        return title;
    return title.left(m.capturedStart(0)) + QStringLiteral(" (") + trimmedBy(m.captured(0), isBlankOrTab) + u')';
}

std::optional<Reading> reading(const QString& text) {
    const QString clean = stripNoise(text);
    if (clean.isEmpty())
        return std::nullopt;
    QStringList parts = segments(stripTrackNumber(clean));
    if (parts.isEmpty())
        return std::nullopt;
    double twoConfidence = splitConfidence;
    if (isSingleCase(parts.join(u' '))) {
        for (QString& p : parts)
            p = titleCased(p);
        twoConfidence = recasedSplitConfidence;
    }
    Reading r;
    if (parts.size() == 1) {
        r = {QString(), parts[0], titleOnlyConfidence};
    } else if (parts.size() == 2) {
        if (anyGroupHasVersion(parts[0]) && !anyGroupHasVersion(parts[1]))
            r = {parts[1], parts[0], titleFirstConfidence};
        else
            r = {parts[0], parts[1], twoConfidence};
    } else {
        r.artist = parts[0];
        const QString& last = parts.last();
        if (parts.size() == 3 && contains(last, versionRx()) && !last.contains(u'(')) {
            r.title = parts[1] + QStringLiteral(" (") + last + u')';
            r.confidence = mixNameConfidence;
        } else {
            r.title = parts.mid(1).join(QStringLiteral(" - "));
            r.confidence = manySegmentsConfidence;
        }
    }
    r.artist = cleanArtist(r.artist);
    r.title = cleanTitle(r.title);
    if (r.artist.compare(r.title, Qt::CaseInsensitive) == 0)
        r.artist.clear();
    if (r.title.isEmpty())
        return std::nullopt;
    return r;
}

Reading refine(const Reading& input) {
    QString artist = stripNoise(input.artist);
    QString title = stripNoise(input.title);
    if (isSingleCase(artist + u' ' + title)) {
        artist = titleCased(artist);
        title = titleCased(title);
    }
    return {cleanArtist(artist), cleanTitle(title), input.confidence};
}

QString fileBaseName(const QString& location) {
    QString path = location;
    if (path.startsWith(QLatin1StringView("file:")))
        path = QUrl(location).toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString fileLocation(const Job& job) {
    if (job.isImport)
        return job.url;
    return job.outputPath.value_or(job.url);
}

std::optional<Reading> reading(const Job& job, const std::optional<TrackTagValues>& tags) {
    const std::optional<TrackTagValues> old = tags ? tags : job.tags ? job.tags : job.importedTags;
    const QString fileName = fileBaseName(fileLocation(job));
    const QString oldTitle = old ? old->title.trimmed() : QString();
    const QString oldArtist = old ? old->artist.trimmed() : QString();

    if (!oldTitle.isEmpty() && !oldArtist.isEmpty()) {
        // A title tag that holds "Artist - Title" of the same artist.
        if (const auto r = reading(oldTitle); r && matchesByWords(r->artist, oldArtist))
            return Reading{oldArtist, r->title, r->confidence};
        return refine({oldArtist, oldTitle, tagConfidence});
    }

    std::optional<Reading> best;
    for (const QString& candidate : {oldTitle, fileName}) {
        if (candidate.isEmpty())
            continue;
        const auto r = reading(candidate);
        if (!r)
            continue;
        if (!best) {
            best = r;
            continue;
        }
        const bool hasArtist = !r->artist.isEmpty();
        const bool bestHasArtist = !best->artist.isEmpty();
        if ((hasArtist && !bestHasArtist) || (hasArtist == bestHasArtist && r->confidence > best->confidence))
            best = r;
    }
    if (!best || best->confidence < titleOnlyConfidence)
        return std::nullopt;
    if (oldArtist.isEmpty())
        return best;
    if (best->artist.isEmpty() || matchesByWords(best->artist, oldArtist))
        return Reading{oldArtist, best->title, best->confidence};
    return std::nullopt;  // the file name names another artist than the tag
}

bool needsReview(const QString& title, const QString& artist, const std::optional<QString>& file) {
    const QString t = title.trimmed();
    const QString a = artist.trimmed();
    if (t.isEmpty())
        return true;
    if (file && matchesByWords(t, fileBaseName(*file)))
        return true;
    if (t.contains(u'_'))
        return true;
    if (a.isEmpty() && segments(t).size() > 1)
        return true;
    if (contains(t, trackNumberCaselessRx()) && segments(t).size() > 1)
        return true;
    if (contains(t, leadingZeroRx()))
        return true;
    if (contains(t, webRx()))
        return true;
    for (const BracketGroup& g : bracketGroups(t)) {
        if (isNoiseGroup(g.inner))
            return true;
    }
    return false;
}

}  // namespace marovelle::SmartTagging
