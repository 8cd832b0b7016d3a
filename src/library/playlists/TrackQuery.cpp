#include "library/playlists/TrackQuery.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <locale.h>
#include <stdlib.h>

#include "library/model/Coding.h"
#include "library/model/TextFolding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

namespace {

constexpr char16_t quote = u'"';

bool isQuoteCharacter(QStringView cluster) {
    if (cluster.size() != 1)
        return false;
    const char16_t c = cluster[0].unicode();
    return c == u'"' || c == u'\u201C' || c == u'\u201D' || c == u'\u201E';
}

bool startsWithWhitespace(QStringView cluster) {
    const char32_t first = cluster.size() >= 2 && QChar::isSurrogate(cluster[0].unicode())
                               ? QChar::surrogateToUcs4(cluster[0], cluster[1])
                               : cluster[0].unicode();
    return QChar::isSpace(first);
}

QString withoutQuotes(QString text) {
    text.remove(QChar(quote));
    return text;
}

// Blanks only: spaces and tabs, not line breaks.
QString trimmedBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A number in C notation covering the whole text: optional sign, digits, optional
// fraction and exponent; nothing before or after.
std::optional<double> plainNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digit = [&](qsizetype at) { return at < n && text[at] >= u'0' && text[at] <= u'9'; };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!digit(i))
            return std::nullopt;
        while (digit(i))
            ++i;
    }
    if (i != n)
        return std::nullopt;
    // Only ASCII is left here. from_chars takes no "+"; out of range (endless or zero) and very
    // long texts go to strtod, in the C locale whatever the process's number format is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    std::array<char, 64> buffer{};
    if (n >= qsizetype(buffer.size()))
        return strtod_l(text.toLatin1().constData(), nullptr, cLocale);
    for (qsizetype k = 0; k < n; ++k)
        buffer[size_t(k)] = char(text[k].unicode());
    const char* begin = buffer.data() + (buffer[0] == '+' ? 1 : 0);
    double v = 0;
    if (std::from_chars(begin, buffer.data() + n, v).ec != std::errc())
        v = strtod_l(buffer.data(), nullptr, cLocale);
    return v;
}

std::optional<double> numberWithSuffix(const QString& text, QStringView suffix) {
    if (!text.endsWith(suffix))
        return std::nullopt;
    return plainNumber(QStringView(text).chopped(suffix.size()));
}

int validKey(const Job& job) {
    if (!job.analysis || !job.analysis->key)
        return -1;
    const qint64 k = *job.analysis->key;
    return (k >= 0 && k < 24) ? int(k) : -1;
}

const QString& effectiveOrEmpty(const std::optional<TrackTagValues>& tags, QString TrackTagValues::*field) {
    static const QString none;
    return tags ? (*tags).*field : none;
}

const std::optional<TrackTagValues>& effectiveTags(const Job& job) {
    return job.tags ? job.tags : job.importedTags;
}

// Calls `visit` with each value of the field until it returns true; absent values are empty texts.
template <class Visit>
bool anyFieldValue(TrackQuery::Field field, const Job& job, Visit&& visit) {
    using Field = TrackQuery::Field;
    switch (field) {
    case Field::any:
        return visit(QStringView(job.title)) || visit(QStringView(job.displayArtist().value_or(QString())));
    case Field::title:
        return visit(QStringView(job.title));
    case Field::artist:
        return visit(QStringView(job.displayArtist().value_or(QString()))) ||
               visit(QStringView(effectiveOrEmpty(effectiveTags(job), &TrackTagValues::albumArtist)));
    case Field::album:
        return visit(QStringView(job.displayAlbum().value_or(QString())));
    case Field::genre:
        return visit(QStringView(job.displayGenre().value_or(QString())));
    case Field::comment:
        return visit(QStringView(effectiveOrEmpty(effectiveTags(job), &TrackTagValues::comment)));
    case Field::playlist:
        return visit(QStringView(job.playlistTitle.value_or(QString())));
    }
    return false;
}

bool isBlank(QStringView text) {
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

}  // namespace

// MARK: - Word tables

const QHash<QString, TrackQuery::Field>& TrackQuery::textFieldWords() {
    static const QHash<QString, Field> words{
        {QStringLiteral("title"), Field::title},       {QStringLiteral("titel"), Field::title},
        {QStringLiteral("artist"), Field::artist},     {QStringLiteral("interpret"), Field::artist},
        {QStringLiteral("künstler"), Field::artist},   {QStringLiteral("kuenstler"), Field::artist},
        {QStringLiteral("album"), Field::album},       {QStringLiteral("genre"), Field::genre},
        {QStringLiteral("comment"), Field::comment},   {QStringLiteral("kommentar"), Field::comment},
        {QStringLiteral("playlist"), Field::playlist}, {QStringLiteral("crate"), Field::playlist},
    };
    return words;
}

const QHash<QString, TrackQuery::Number>& TrackQuery::numberFieldWords() {
    static const QHash<QString, Number> words{
        {QStringLiteral("bpm"), Number::bpm},           {QStringLiteral("tempo"), Number::bpm},
        {QStringLiteral("rating"), Number::rating},     {QStringLiteral("bewertung"), Number::rating},
        {QStringLiteral("stars"), Number::rating},      {QStringLiteral("plays"), Number::plays},
        {QStringLiteral("played"), Number::plays},      {QStringLiteral("gespielt"), Number::plays},
        {QStringLiteral("year"), Number::year},         {QStringLiteral("jahr"), Number::year},
        {QStringLiteral("duration"), Number::duration}, {QStringLiteral("dauer"), Number::duration},
        {QStringLiteral("length"), Number::duration},   {QStringLiteral("added"), Number::added},
        {QStringLiteral("hinzugefügt"), Number::added}, {QStringLiteral("dabei"), Number::added},
        {QStringLiteral("lufs"), Number::loudness},     {QStringLiteral("loudness"), Number::loudness},
        {QStringLiteral("lautheit"), Number::loudness},
    };
    return words;
}

const QSet<QString>& TrackQuery::keyFieldWords() {
    static const QSet<QString> words{QStringLiteral("key"), QStringLiteral("tonart"), QStringLiteral("camelot")};
    return words;
}

// MARK: - Parsing

QStringList TrackQuery::tokenize(const QString& text) {
    QStringList tokens;
    QString current;
    bool insideQuotes = false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView cluster = QStringView(text).sliced(start, end - start);
        start = end;
        if (isQuoteCharacter(cluster)) {
            insideQuotes = !insideQuotes;
            current.append(QChar(quote));
        } else if (!insideQuotes && startsWithWhitespace(cluster)) {
            if (!current.isEmpty()) {
                tokens.append(current);
                current.clear();
            }
        } else {
            current.append(cluster);
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

TrackQuery TrackQuery::parse(const QString& text) {
    TrackQuery query;
    query.alternatives.emplace_back();
    for (const QString& token : tokenize(text)) {
        if (token == QLatin1StringView("|")) {
            query.alternatives.emplace_back();
        } else if (auto term = Term::parse(token)) {
            query.alternatives.back().push_back(std::move(*term));
        }
    }
    std::erase_if(query.alternatives, [](const std::vector<Term>& a) { return a.empty(); });
    return query;
}

std::optional<TrackQuery::Term> TrackQuery::Term::parse(const QString& token) {
    if (token.startsWith(u'-')) {
        if (characterCount(token) < 2)
            return std::nullopt;
        auto inner = parse(token.mid(1));
        if (!inner)
            return std::nullopt;
        return negated(std::move(*inner));
    }
    const bool mixable = token.startsWith(u'~');
    const QString body = mixable ? token.mid(1) : token;
    if (body.isEmpty() || withoutQuotes(body).isEmpty())
        return std::nullopt;

    const auto anyText = [&] { return text(Field::any, withoutQuotes(token)); };
    const qsizetype colon = body.indexOf(u':');
    if (colon <= 0)
        return anyText();

    const QString word = body.left(colon).toLower();
    const QString value = body.mid(colon + 1);
    const auto textField = textFieldWords().constFind(word);
    const auto numberField = numberFieldWords().constFind(word);
    const bool keyWord = keyFieldWords().contains(word);

    if (value.isEmpty()) {
        if (textField != textFieldWords().cend() || numberField != numberFieldWords().cend() || keyWord)
            return std::nullopt;
        return anyText();
    }
    if (keyWord) {
        const auto index = parseKey(withoutQuotes(value));
        if (!index)
            return std::nullopt;
        return mixable ? harmonicKey(*index) : key(*index);
    }
    if (numberField != numberFieldWords().cend()) {
        if (mixable && *numberField == Number::bpm) {
            QString plain = value;
            plain.replace(u',', u'.');
            if (const auto tempo = plainNumber(plain); tempo && *tempo > 0)
                return mixableBPM(*tempo);
        }
        const auto comparison = parseComparison(value, *numberField);
        if (!comparison)
            return std::nullopt;
        return number(*numberField, *comparison);
    }
    if (textField != textFieldWords().cend()) {
        if (value == QLatin1StringView("\"\""))
            return empty(*textField);
        if (value.startsWith(u'='))
            return exact(*textField, withoutQuotes(value.mid(1)));
        const QString plain = withoutQuotes(value);
        if (!plain.isEmpty())
            return text(*textField, plain);
    }
    return anyText();
}

std::optional<TrackQuery::Comparison> TrackQuery::parseComparison(const QString& rawValue, Number field) {
    const QString value = trimmedBlanks(rawValue);
    struct Prefix {
        QLatin1StringView text;
        bool greater;
        bool orEqual;
    };
    static constexpr Prefix prefixes[] = {
        {QLatin1StringView(">="), true, true},
        {QLatin1StringView("<="), false, true},
        {QLatin1StringView(">"), true, false},
        {QLatin1StringView("<"), false, false},
    };
    for (const Prefix& p : prefixes) {
        if (!value.startsWith(p.text))
            continue;
        const auto x = parseNumber(value.mid(p.text.size()), field);
        if (!x)
            return std::nullopt;
        return p.greater ? Comparison::greater(*x, p.orEqual) : Comparison::less(*x, p.orEqual);
    }
    const QStringList pieces = value.split(u'-', Qt::KeepEmptyParts);
    if (pieces.size() == 2) {
        const auto a = parseNumber(pieces[0], field);
        const auto b = parseNumber(pieces[1], field);
        if (a && b)
            return Comparison::range(std::min(*a, *b), std::max(*a, *b));
    }
    const auto x = parseNumber(value, field);
    if (!x)
        return std::nullopt;
    switch (field) {
    case Number::bpm:
        return Comparison::range(*x - 0.5, *x + 0.49);
    case Number::duration:
        return Comparison::range(*x, *x + 59);
    case Number::added:
        return Comparison::less(*x, true);
    case Number::rating:
    case Number::plays:
    case Number::year:
    case Number::loudness:
        break;
    }
    return Comparison::range(*x, *x);
}

std::optional<double> TrackQuery::parseNumber(const QString& rawText, Number field) {
    QString text = trimmedBlanks(rawText).toLower();
    text.replace(u',', u'.');
    if (text.isEmpty())
        return std::nullopt;
    if (field == Number::added) {
        struct Unit {
            QLatin1StringView suffix;
            double days;
        };
        static constexpr Unit units[] = {
            {QLatin1StringView("d"), 1}, {QLatin1StringView("t"), 1},   {QLatin1StringView("w"), 7},
            {QLatin1StringView("m"), 30}, {QLatin1StringView("y"), 365}, {QLatin1StringView("j"), 365},
        };
        for (const Unit& u : units) {
            if (const auto n = numberWithSuffix(text, QString(u.suffix)))
                return *n * u.days;
        }
        return plainNumber(text);
    }
    if (field == Number::duration) {
        if (text.contains(u':')) {
            const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
            if (pieces.size() != 2 && pieces.size() != 3)
                return std::nullopt;
            double total = 0;
            for (const QString& piece : pieces) {
                const auto n = plainNumber(piece);
                if (!n)
                    return std::nullopt;
                total = total * 60 + *n;
            }
            return total;
        }
        if (const auto s = numberWithSuffix(text, u"s"))
            return *s;
        if (const auto m = numberWithSuffix(text, u"m"))
            return *m * 60;
        if (const auto m = numberWithSuffix(text, u"min"))
            return *m * 60;
        if (const auto m = plainNumber(text))
            return *m * 60;
        return std::nullopt;
    }
    return plainNumber(text);
}

std::optional<int> TrackQuery::parseKey(const QString& rawText) {
    QString text = trimmedBlanks(rawText).toLower();
    if (text.isEmpty())
        return std::nullopt;
    for (int index = 0; index < 24; ++index) {
        if (text == camelotCode(index).toLower())
            return index;
    }
    static const QStringList minorEndings{QStringLiteral("-moll"), QStringLiteral(" moll"), QStringLiteral("moll"),
                                          QStringLiteral(" minor"), QStringLiteral("minor"), QStringLiteral(" min"),
                                          QStringLiteral("min"),   QStringLiteral("m")};
    static const QStringList majorEndings{QStringLiteral("-dur"),  QStringLiteral(" dur"), QStringLiteral("dur"),
                                          QStringLiteral(" major"), QStringLiteral("major"), QStringLiteral(" maj"),
                                          QStringLiteral("maj")};
    bool minor = false;
    for (const QString& ending : minorEndings) {
        if (!text.endsWith(ending))
            continue;
        if (text.size() <= ending.size())
            return std::nullopt;
        text.chop(ending.size());
        minor = true;
        break;
    }
    if (!minor) {
        for (const QString& ending : majorEndings) {
            if (text.endsWith(ending) && text.size() > ending.size()) {
                text.chop(ending.size());
                break;
            }
        }
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto edge = [](QChar c) { return c == u'-' || c.isSpace(); };
    while (begin < end && edge(text[begin]))
        ++begin;
    while (end > begin && edge(text[end - 1]))
        --end;
    QString root = text.mid(begin, end - begin);
    root.replace(QChar(0x266F), u'#');
    root.replace(QChar(0x266D), u'b');
    if (root.isEmpty())
        return std::nullopt;

    int pitch = 0;
    switch (root[0].unicode()) {
    case u'c': pitch = 0; break;
    case u'd': pitch = 2; break;
    case u'e': pitch = 4; break;
    case u'f': pitch = 5; break;
    case u'g': pitch = 7; break;
    case u'a': pitch = 9; break;
    case u'b':
    case u'h': pitch = 11; break;
    default: return std::nullopt;
    }
    const QStringView rest = QStringView(root).sliced(1);
    if (rest == u"#" || rest == u"is")
        pitch += 1;
    else if (rest == u"b" || rest == u"es" || rest == u"s")
        pitch -= 1;
    else if (!rest.isEmpty())
        return std::nullopt;
    return (pitch + 12) % 12 + (minor ? 12 : 0);
}

// MARK: - Key wheel

int TrackQuery::camelotNumber(int keyIndex) {
    const int pitch = ((keyIndex % 12) + 12) % 12;
    // A minor key sits on the number of its relative major.
    const int major = keyIndex < 12 ? pitch : (pitch + 3) % 12;
    return ((7 * major) % 12 + 7) % 12 + 1;
}

QString TrackQuery::camelotCode(int keyIndex) {
    return QString::number(camelotNumber(keyIndex)) + (keyIndex < 12 ? u'B' : u'A');
}

int TrackQuery::camelotDistance(int a, int b) {
    const int d = std::abs(camelotNumber(a) - camelotNumber(b));
    return std::min(d, 12 - d) + ((a < 12) != (b < 12) ? 1 : 0);
}

// MARK: - Values of a track

QStringList TrackQuery::fieldValues(Field field, const Job& job) {
    QStringList values;
    anyFieldValue(field, job, [&](QStringView v) {
        values.append(v.toString());
        return false;
    });
    return values;
}

std::optional<double> TrackQuery::numberValue(Number field, const Job& job, Date now) {
    switch (field) {
    case Number::bpm:
        if (job.analysis && job.analysis->bpm)
            return *job.analysis->bpm;
        return std::nullopt;
    case Number::rating:
        return double(job.rating.value_or(0));
    case Number::plays:
        return double(job.playCount.value_or(0));
    case Number::year: {
        const auto& tags = effectiveTags(job);
        if (!tags)
            return std::nullopt;
        return plainNumber(tags->year);
    }
    case Number::duration:
        if (job.duration)
            return *job.duration;
        return std::nullopt;
    case Number::added:
        if (!job.addedAt)
            return std::nullopt;
        return std::max(0.0, (now.secondsSinceReferenceDate - job.addedAt->secondsSinceReferenceDate) / 86400.0);
    case Number::loudness:
        if (job.analysis && job.analysis->loudness)
            return *job.analysis->loudness;
        return std::nullopt;
    }
    return std::nullopt;
}

// MARK: - Matching

bool TrackQuery::Comparison::holds(double v) const {
    switch (kind) {
    case Kind::range:
        return lower <= v && v <= upper;
    case Kind::less:
        return orEqual ? v <= lower : v < lower;
    case Kind::greater:
        return orEqual ? v >= lower : v > lower;
    }
    return false;
}

bool TrackQuery::Term::matches(const Job& job, Date now) const {
    switch (kind) {
    case Kind::text:
        return anyFieldValue(field, job, [&](QStringView v) { return TextFolding::containsFolded(v, m_folded); });
    case Kind::exact:
        return anyFieldValue(field, job, [&](QStringView v) { return TextFolding::equalsFolded(v, m_folded); });
    case Kind::empty:
        return !anyFieldValue(field, job, [](QStringView v) { return !isBlank(v); });
    case Kind::number: {
        const auto v = numberValue(numberField, job, now);
        return v && comparison.holds(*v);
    }
    case Kind::mixableBPM: {
        if (!job.analysis || !job.analysis->bpm || !(*job.analysis->bpm > 0) || !(tempo > 0))
            return false;
        const double b = *job.analysis->bpm;
        const double off = std::min({std::abs(b / tempo - 1), std::abs(2 * b / tempo - 1), std::abs(0.5 * b / tempo - 1)});
        return off <= 0.06;
    }
    case Kind::key:
        return validKey(job) == keyIndex;
    case Kind::harmonicKey: {
        const int k = validKey(job);
        return k >= 0 && keyIndex >= 0 && keyIndex <= 23 && camelotDistance(keyIndex, k) < 2;
    }
    case Kind::negated:
        return !inner->matches(job, now);
    }
    return false;
}

bool TrackQuery::matches(const Job& job, Date now) const {
    if (alternatives.empty())
        return true;
    return std::ranges::any_of(alternatives, [&](const std::vector<Term>& terms) {
        return std::ranges::all_of(terms, [&](const Term& t) { return t.matches(job, now); });
    });
}

namespace {

template <class At>
void matchRange(const TrackQuery& query, size_t begin, size_t end, At& at, Date now, std::vector<size_t>& out) {
    for (size_t i = begin; i < end; ++i) {
        if (query.matches(at(i), now))
            out.push_back(i);
    }
}

template <class At>
std::vector<size_t> positionsOf(const TrackQuery& query, size_t count, At at, Date now) {
    constexpr size_t chunkSize = 4096;
    std::vector<size_t> out;
    if (count <= 2 * chunkSize) {
        matchRange(query, 0, count, at, now, out);
        return out;
    }
    const size_t chunks = (count + chunkSize - 1) / chunkSize;
    std::vector<std::vector<size_t>> parts(chunks);
    coding::runChunks(qsizetype(chunks), [&](qsizetype c) {
        const size_t begin = size_t(c) * chunkSize;
        const size_t end = std::min(count, begin + chunkSize);
        matchRange(query, begin, end, at, now, parts[size_t(c)]);
    });
    size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    out.reserve(total);
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

std::vector<size_t> TrackQuery::matchingPositions(const std::vector<Job>& jobs, Date now) const {
    return positionsOf(*this, jobs.size(), [&jobs](size_t i) -> const Job& { return jobs[i]; }, now);
}

std::vector<size_t> TrackQuery::matchingPositions(const std::vector<std::shared_ptr<const Job>>& jobs, Date now) const {
    return positionsOf(*this, jobs.size(), [&jobs](size_t i) -> const Job& { return *jobs[i]; }, now);
}

std::vector<size_t> TrackQuery::matchingPositions(const JobList& jobs, Date now) const {
    return positionsOf(*this, jobs.size(), [&jobs](size_t i) -> const Job& { return jobs[i]; }, now);
}

bool TrackQuery::isEmpty() const {
    return std::ranges::all_of(alternatives, [](const std::vector<Term>& a) { return a.empty(); });
}

// MARK: - Terms

TrackQuery::Term TrackQuery::Term::text(Field field, const QString& value) {
    Term t;
    t.kind = Kind::text;
    t.field = field;
    t.value = value;
    t.m_folded = TextFolding::folded(value);
    return t;
}

TrackQuery::Term TrackQuery::Term::exact(Field field, const QString& value) {
    Term t = text(field, value);
    t.kind = Kind::exact;
    return t;
}

TrackQuery::Term TrackQuery::Term::empty(Field field) {
    Term t;
    t.kind = Kind::empty;
    t.field = field;
    return t;
}

TrackQuery::Term TrackQuery::Term::number(Number field, Comparison comparison) {
    Term t;
    t.kind = Kind::number;
    t.numberField = field;
    t.comparison = comparison;
    return t;
}

TrackQuery::Term TrackQuery::Term::mixableBPM(double tempo) {
    Term t;
    t.kind = Kind::mixableBPM;
    t.tempo = tempo;
    return t;
}

TrackQuery::Term TrackQuery::Term::key(int keyIndex) {
    Term t;
    t.kind = Kind::key;
    t.keyIndex = keyIndex;
    return t;
}

TrackQuery::Term TrackQuery::Term::harmonicKey(int keyIndex) {
    Term t = key(keyIndex);
    t.kind = Kind::harmonicKey;
    return t;
}

TrackQuery::Term TrackQuery::Term::negated(Term inner) {
    Term t;
    t.kind = Kind::negated;
    t.inner = std::make_shared<const Term>(std::move(inner));
    return t;
}

bool TrackQuery::Term::operator==(const Term& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::text:
    case Kind::exact:
        return field == other.field && value == other.value;
    case Kind::empty:
        return field == other.field;
    case Kind::number:
        return numberField == other.numberField && comparison == other.comparison;
    case Kind::mixableBPM:
        return tempo == other.tempo;
    case Kind::key:
    case Kind::harmonicKey:
        return keyIndex == other.keyIndex;
    case Kind::negated:
        return *inner == *other.inner;
    }
    return false;
}

// MARK: - Cache

namespace {

// A pure memo of the last parse; nothing else of the process lives here.
struct LastParse {
    std::mutex lock;
    QString text;
    std::vector<std::vector<TrackQuery::Term>> alternatives;
    bool filled = false;
};

LastParse& lastParse() {
    static LastParse cache;
    return cache;
}

}  // namespace

TrackQuery TrackQuery::QueryCache::query(const QString& text) {
    LastParse& cache = lastParse();
    const std::lock_guard lock(cache.lock);
    if (!cache.filled || text != cache.text) {
        cache.text = text;
        cache.alternatives = parse(text).alternatives;
        cache.filled = true;
    }
    TrackQuery q;
    q.alternatives = cache.alternatives;
    return q;
}

}  // namespace marovelle
