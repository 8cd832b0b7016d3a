#include "b2b/protocol/B2BInvitation.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <map>
#include <vector>

#include "b2b/protocol/B2BCoding.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {

bool isUnreserved(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelim(char16_t c) {
    return c == u'!' || c == u'$' || c == u'&' || c == u'\'' || c == u'(' || c == u')' || c == u'*' || c == u'+' ||
           c == u',' || c == u';' || c == u'=';
}

bool isHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Query and fragment characters of RFC 3986: pchar / "/" / "?", with well-formed escapes.
bool isQueryOrFragment(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1].unicode()) || !isHex(text[i + 2].unicode()))
                return false;
            i += 2;
        } else if (!(isUnreserved(c) || isSubDelim(c) || c == u':' || c == u'@' || c == u'/' || c == u'?')) {
            return false;
        }
    }
    return true;
}

// Percent-decoded text; nothing when the bytes are not UTF-8. Escapes are already checked.
std::optional<QString> percentDecoded(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            bytes.append(char(text.mid(i + 1, 2).toUInt(nullptr, 16)));
            i += 2;
        } else {
            bytes.append(char(text[i].unicode()));
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString encodedQueryValue(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char byte : value.toUtf8()) {
        const char16_t c = char16_t(uchar(byte));
        const bool keep = c < 0x80 && (isUnreserved(c) || c == u'!' || c == u'$' || c == u'\'' || c == u'(' ||
                                       c == u')' || c == u'*' || c == u',' || c == u';' || c == u':' ||
                                       c == u'@' || c == u'/' || c == u'?');
        if (keep) {
            out.append(QChar(c));
        } else {
            out.append(u'%').append(QLatin1Char(hex[uchar(byte) >> 4])).append(QLatin1Char(hex[uchar(byte) & 15]));
        }
    }
    return out;
}

std::optional<quint16> parsePort(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - u'0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return quint16(value);
}

bool isAddressCharacter(char32_t c) {
    if (c == U'.' || c == U':' || c == U'-' || c == U'%')
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isValidAddress(const QString& address) {
    if (address.isEmpty())
        return false;
    for (const char32_t c : address.toUcs4())
        if (!isAddressCharacter(c))
            return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, address);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        if (++count > B2BInvitation::maxAddressCharacters)
            return false;
    return true;
}

}  // namespace

QString B2BInvitation::linkText() const {
    QString secretText = QString::fromLatin1(secret.toBase64());
    secretText.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
    return QStringLiteral("marovelle://b2b?v=%1&session=%2&address=%3&port=%4#%5")
        .arg(linkVersion)
        .arg(coding::uuidText(session), encodedQueryValue(address))
        .arg(port)
        .arg(secretText);
}

QUrl B2BInvitation::link() const {
    return QUrl::fromEncoded(linkText().toUtf8(), QUrl::StrictMode);
}

std::optional<B2BInvitation> B2BInvitation::parse(const QString& input) {
    if (input.toUtf8().size() > maxLinkBytes)
        return std::nullopt;
    const QString text = input.trimmed();

    static const QString prefix = QStringLiteral("marovelle://");
    if (!text.startsWith(prefix))
        return std::nullopt;
    QStringView rest = QStringView(text).mid(prefix.size());

    const qsizetype hash = rest.indexOf(u'#');
    if (hash < 0)
        return std::nullopt;
    const QStringView fragment = rest.mid(hash + 1);
    rest = rest.left(hash);
    QStringView query;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    // What is left is the authority followed by the path; only the bare host passes:
    // no user, no password, no port, no path.
    if (rest != u"b2b")
        return std::nullopt;
    if (!isQueryOrFragment(query) || !isQueryOrFragment(fragment))
        return std::nullopt;

    std::map<QString, std::optional<QString>> items;
    if (!query.isEmpty()) {
        for (const QStringView item : query.split(u'&')) {
            const qsizetype equals = item.indexOf(u'=');
            const auto name = percentDecoded(equals < 0 ? item : item.left(equals));
            if (!name || items.contains(*name))
                return std::nullopt;
            std::optional<QString> value;
            if (equals >= 0) {
                value = percentDecoded(item.mid(equals + 1));
                if (!value)
                    return std::nullopt;
            }
            items.emplace(*name, value);
        }
    }
    const auto item = [&](const char* name) -> std::optional<QString> {
        const auto it = items.find(QString::fromLatin1(name));
        return it == items.end() ? std::nullopt : it->second;
    };

    const auto version = item("v");
    if (!version || *version != QString::number(linkVersion))
        return std::nullopt;
    const auto sessionText = item("session");
    const auto session = sessionText ? coding::parseUuid(*sessionText) : std::nullopt;
    if (!session)
        return std::nullopt;
    const auto portText = item("port");
    const auto port = portText ? parsePort(*portText) : std::nullopt;
    if (!port)
        return std::nullopt;
    const auto address = item("address");
    if (!address || !isValidAddress(*address))
        return std::nullopt;

    const auto fragmentText = percentDecoded(fragment);
    if (!fragmentText)
        return std::nullopt;
    QString secretText = *fragmentText;
    secretText.replace(u'-', u'+').replace(u'_', u'/');
    while (secretText.size() % 4 != 0)
        secretText.append(u'=');
    const auto secret = b2bcoding::strictBase64(secretText);
    if (!secret || secret->size() != secretBytes)
        return std::nullopt;

    return B2BInvitation{*session, *secret, *port, *address};
}

}  // namespace marovelle
