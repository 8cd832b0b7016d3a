#include "text/StringsFile.h"

namespace marovelle {

namespace {

class Parser {
public:
    explicit Parser(const QString& text) : s(text) {}

    std::optional<QHash<QString, QString>> parse() {
        QHash<QString, QString> table;
        skipSpace();
        // The whole table may be wrapped in braces, as a plain property-list dictionary.
        bool braced = false;
        if (peek() == u'{') {
            braced = true;
            ++i;
        }
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            if (atEnd())
                break;
            if (braced && peek() == u'}') {
                ++i;
                if (!skipSpace() || !atEnd())
                    return std::nullopt;
                return table;
            }
            auto key = token();
            if (!key || !skipSpace())
                return std::nullopt;
            QString value;
            if (peek() == u'=') {
                ++i;
                if (!skipSpace())
                    return std::nullopt;
                auto v = token();
                if (!v || !skipSpace())
                    return std::nullopt;
                value = *v;
            } else {
                value = *key;  // `"key";` stands for itself
            }
            if (peek() != u';')
                return std::nullopt;
            ++i;
            table.insert(*key, value);
        }
        if (braced)
            return std::nullopt;
        return table;
    }

private:
    const QString& s;
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[i]; }

    // Skips blanks and comments; false on an unterminated comment.
    bool skipSpace() {
        while (!atEnd()) {
            const QChar c = s[i];
            if (c.isSpace() || c == QChar(0xFEFF)) {
                ++i;
            } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
                while (!atEnd() && s[i] != u'\n')
                    ++i;
            } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
                const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
                if (end < 0)
                    return false;
                i = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<QString> token() {
        if (peek() == u'"')
            return quoted();
        // Unquoted words of letters, digits and a few marks.
        const qsizetype start = i;
        while (!atEnd()) {
            const QChar c = s[i];
            if (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'/' || c == u':' || c == u'-')
                ++i;
            else
                break;
        }
        if (i == start)
            return std::nullopt;
        return s.mid(start, i - start);
    }

    static int hexValue(QChar c) {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    std::optional<QString> quoted() {
        ++i;  // opening quote
        QString out;
        while (!atEnd()) {
            const QChar c = s[i++];
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar e = s[i++];
            switch (e.unicode()) {
            case 'n': out.append(u'\n'); break;
            case 't': out.append(u'\t'); break;
            case 'r': out.append(u'\r'); break;
            case 'a': out.append(QChar(7)); break;
            case 'b': out.append(QChar(8)); break;
            case 'f': out.append(QChar(12)); break;
            case 'v': out.append(QChar(11)); break;
            case 'u':
            case 'U': {
                char16_t code = 0;
                for (int k = 0; k < 4; ++k) {
                    if (atEnd())
                        return std::nullopt;
                    const int h = hexValue(s[i++]);
                    if (h < 0)
                        return std::nullopt;
                    code = char16_t(code * 16 + h);
                }
                out.append(QChar(code));
                break;
            }
            default: out.append(e); break;  // \" \\ \' and anything else stand for themselves
            }
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<QHash<QString, QString>> parseStringsFile(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    return Parser(text).parse();
}

}  // namespace marovelle
