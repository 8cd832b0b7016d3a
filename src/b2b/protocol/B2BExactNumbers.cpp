#include "b2b/protocol/B2BExactNumbers.h"

#include <limits>

#include "b2b/protocol/B2BCoding.h"

namespace marovelle {

namespace {

using Span = std::pair<qsizetype, qsizetype>;
using Step = B2BExactNumbers::Step;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void appendUtf8(QByteArray& out, char32_t code) {
    const char32_t scalar = code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code;
    out += QString::fromUcs4(&scalar, 1).toUtf8();
}

// Walks a document that is known to be well formed (Qt has read or written it) and finds
// the number at a path. Anything unexpected ends the walk without a result.
class Walk {
public:
    Walk(QByteArrayView text, const std::vector<Step>& path) : m_s(text), m_path(path) {}

    std::optional<Span> run() {
        std::optional<Span> found;
        return value(0, found) ? found : std::nullopt;
    }

private:
    static constexpr qsizetype offPath = -1;

    // Reads the value at the cursor; `found` is its number's place when the path ends here.
    bool value(qsizetype depth, std::optional<Span>& found) {
        space();
        if (m_i >= m_s.size())
            return false;
        const char c = m_s[m_i];
        if (c == '{')
            return object(depth, found);
        if (c == '[')
            return array(depth, found);
        if (c == '"')
            return string(nullptr);
        if (c == '-' || isDigit(c)) {
            const qsizetype from = m_i;
            while (m_i < m_s.size() && (isDigit(m_s[m_i]) || QByteArrayView("+-.eE").contains(m_s[m_i])))
                ++m_i;
            if (depth == qsizetype(m_path.size()))
                found = Span{from, m_i - from};
            return true;
        }
        while (m_i < m_s.size() && m_s[m_i] >= 'a' && m_s[m_i] <= 'z')  // true, false, null
            ++m_i;
        return true;
    }

    bool object(qsizetype depth, std::optional<Span>& found) {
        ++m_i;
        if (take('}'))
            return true;
        const bool keyed = depth != offPath && depth < qsizetype(m_path.size()) && m_path[size_t(depth)].index < 0;
        do {
            space();
            QByteArray key;
            if (!string(keyed ? &key : nullptr) || !take(':'))
                return false;
            const bool on = keyed && key == m_path[size_t(depth)].key;
            std::optional<Span> inner;
            if (!value(on ? depth + 1 : offPath, inner))
                return false;
            if (on)
                found = inner;  // of equal keys the last counts, as when Qt reads it
        } while (take(','));
        return take('}');
    }

    bool array(qsizetype depth, std::optional<Span>& found) {
        ++m_i;
        if (take(']'))
            return true;
        const qsizetype wanted =
            depth != offPath && depth < qsizetype(m_path.size()) ? m_path[size_t(depth)].index : offPath;
        qsizetype index = 0;
        do {
            std::optional<Span> inner;
            const bool on = index++ == wanted;
            if (!value(on ? depth + 1 : offPath, inner))
                return false;
            if (on)
                found = inner;
        } while (take(','));
        return take(']');
    }

    // A string at the cursor; its UTF-8 text into `out` when asked for.
    bool string(QByteArray* out) {
        if (!take('"'))
            return false;
        while (m_i < m_s.size()) {
            const char c = m_s[m_i++];
            if (c == '"')
                return true;
            if (c != '\\') {
                if (out)
                    out->append(c);
                continue;
            }
            if (m_i >= m_s.size())
                return false;
            const char e = m_s[m_i++];
            if (!out)
                continue;  // \uXXXX: the four digits hold no quote or backslash
            switch (e) {
            case 'b': out->append('\b'); break;
            case 'f': out->append('\f'); break;
            case 'n': out->append('\n'); break;
            case 'r': out->append('\r'); break;
            case 't': out->append('\t'); break;
            case 'u': {
                auto unit = hex4();
                if (!unit)
                    return false;
                char32_t code = *unit;
                if (code >= 0xD800 && code < 0xDC00 && m_s.sliced(m_i).startsWith("\\u")) {
                    const qsizetype back = m_i;
                    m_i += 2;
                    const auto low = hex4();
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF)
                        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    else
                        m_i = back;
                }
                appendUtf8(*out, code);
                break;
            }
            default: out->append(e);  // " \ /
            }
        }
        return false;
    }

    std::optional<char32_t> hex4() {
        if (m_i + 4 > m_s.size())
            return std::nullopt;
        bool ok = false;
        const uint unit = QByteArrayView(m_s.sliced(m_i, 4)).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        m_i += 4;
        return char32_t(unit);
    }

    void space() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r'))
            ++m_i;
    }

    bool take(char c) {
        space();
        if (m_i >= m_s.size() || m_s[m_i] != c)
            return false;
        ++m_i;
        return true;
    }

    QByteArrayView m_s;
    const std::vector<Step>& m_path;
    qsizetype m_i = 0;
};

}  // namespace

B2BExactNumbers B2BExactNumbers::reading(QByteArray document) {
    B2BExactNumbers out;
    out.m_shared = std::make_shared<Shared>();
    out.m_shared->document = std::move(document);
    return out;
}

B2BExactNumbers B2BExactNumbers::writing() {
    B2BExactNumbers out;
    out.m_shared = std::make_shared<Shared>();
    return out;
}

B2BExactNumbers B2BExactNumbers::member(QLatin1StringView key) const {
    if (!m_shared)
        return {};
    B2BExactNumbers out = *this;
    out.m_path.push_back({QByteArray(key.data(), key.size())});
    return out;
}

B2BExactNumbers B2BExactNumbers::element(qsizetype index) const {
    if (!m_shared)
        return {};
    B2BExactNumbers out = *this;
    out.m_path.push_back({{}, index});
    return out;
}

quint64 B2BExactNumbers::requiredUInt64(const coding::Reader& r, QLatin1StringView key) const {
    const B2BExactNumbers at = member(key);
    return r.requiredWith(key, [&](const QJsonValue& v) { return at.decodeUInt64(v); });
}

quint64 B2BExactNumbers::decodeUInt64(const QJsonValue& v) const {
    if (!v.isDouble() || !m_shared || m_shared->document.isEmpty())
        return b2bcoding::decodeUInt64(v);
    const auto at = numberAt(m_shared->document, m_path);
    if (!at)
        return b2bcoding::decodeUInt64(v);
    const QByteArrayView text = QByteArrayView(m_shared->document).sliced(at->first, at->second);
    if (const auto exact = parseUInt64(text))
        return *exact;
    coding::fail(CodingError::Kind::dataCorrupted,
                 QStringLiteral("Parsed JSON number <%1> does not fit in UInt64.").arg(QString::fromLatin1(text)));
}

coding::Writer& B2BExactNumbers::putUInt64(coding::Writer& w, QLatin1StringView key, quint64 value) const {
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return w.putRaw(key, QJsonValue(qint64(value)));
    if (m_shared)
        m_shared->large.emplace_back(member(key).m_path, value);
    // A rounded stand-in until `finish` writes the digits.
    return w.putRaw(key, QJsonValue(double(value)));
}

QByteArray B2BExactNumbers::finish(QByteArray document) const {
    if (!m_shared)
        return document;
    for (const auto& [path, value] : m_shared->large) {
        if (const auto at = numberAt(document, path))
            document.replace(at->first, at->second, QByteArray::number(value));
    }
    return document;
}

std::optional<quint64> B2BExactNumbers::parseUInt64(QByteArrayView text) {
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    QByteArray digits;
    qsizetype integerDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++integerDigits)
        digits += text[i];
    if (integerDigits == 0)
        return std::nullopt;
    qint64 scale = 0;  // the value is digits × 10^scale
    if (i < text.size() && text[i] == '.') {
        ++i;
        const qsizetype from = i;
        for (; i < text.size() && isDigit(text[i]); ++i, --scale)
            digits += text[i];
        if (i == from)
            return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const qsizetype from = i;
        qint64 exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i] - '0'), 1'000'000);
        if (i == from)
            return std::nullopt;
        scale += down ? -exponent : exponent;
    }
    if (i != text.size())
        return std::nullopt;

    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits = digits.sliced(first);
    if (digits.isEmpty())
        return 0;  // zero, whatever its sign or exponent
    while (digits.endsWith('0')) {
        digits.chop(1);
        ++scale;
    }
    // A nonzero digit below the point, a minus sign or more than twenty digits: out.
    if (negative || scale < 0 || digits.size() + scale > 20)
        return std::nullopt;
    digits += QByteArray(qsizetype(scale), '0');
    if (digits.size() == 20 && digits > "18446744073709551615")
        return std::nullopt;
    quint64 value = 0;
    for (const char c : digits)
        value = value * 10 + quint64(c - '0');
    return value;
}

std::optional<std::pair<qsizetype, qsizetype>> B2BExactNumbers::numberAt(QByteArrayView document,
                                                                         const std::vector<Step>& path) {
    return Walk(document, path).run();
}

}  // namespace marovelle
