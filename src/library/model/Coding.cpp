#include "library/model/Coding.h"

#include "library/model/JsonSplit.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>

#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

namespace marovelle {

QString CodingError::description() const {
    // Shown only inside messages that name the document; the coder's words stay English
    // like the platform's.
    QString d = debugDescription;
    if (!codingPath.isEmpty())
        d = codingPath + QStringLiteral(": ") + d;
    return d;
}

std::expected<QJsonValue, CodingError> parseJson(const QByteArray& bytes) {
    // Large documents (the library) are parsed on all cores where they allow it.
    if (auto split = coding::splitParse(bytes))
        return *std::move(split);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        return std::unexpected(CodingError{CodingError::Kind::dataCorrupted, {},
                                           QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                                               .arg(err.errorString())
                                               .arg(err.offset)});
    if (doc.isObject())
        return QJsonValue(doc.object());
    return QJsonValue(doc.array());
}

QByteArray compactJson(const QJsonValue& v) {
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    const QJsonObject object = v.toObject();
    if (auto split = coding::splitWrite(object))
        return *std::move(split);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace coding {

void fail(CodingError::Kind kind, const QString& debugDescription) {
    throw CodingError{kind, {}, debugDescription};
}

void prefixPath(CodingError& e, const QString& component) {
    e.codingPath = e.codingPath.isEmpty() ? component : component + u'.' + e.codingPath;
}

void runChunks(qsizetype chunks, const std::function<void(qsizetype)>& work) {
    std::atomic<qsizetype> next{0};
    const auto drain = [&] {
        for (qsizetype c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
            work(c);
    };
    // Threads of our own rather than a shared pool: a caller that runs on a pool thread
    // could otherwise wait for work queued behind itself. The caller drains too, so the
    // chunks get done even when no thread can be started.
    std::vector<std::jthread> helpers;
    const qsizetype wanted = std::min<qsizetype>(std::max(1u, std::thread::hardware_concurrency()), chunks) - 1;
    for (qsizetype i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::system_error&) {
            break;
        }
    }
    drain();
}

QString jsonTypeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return {};
}

static void mismatch(const char* expected, const QJsonValue& v) {
    fail(CodingError::Kind::typeMismatch,
         QStringLiteral("Expected to decode %1 but found %2 instead.").arg(QLatin1StringView(expected), jsonTypeName(v)));
}

static int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<QUuid> parseUuid(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    // Read straight into the 16 bytes: every track and playlist entry holds identifiers.
    uchar bytes[16];
    int n = 0;
    for (qsizetype i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return std::nullopt;
            ++i;
        }
        const int hi = hexDigit(text[i].unicode());
        const int lo = hexDigit(text[i + 1].unicode());
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = uchar(hi << 4 | lo);
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool Coder<bool>::decode(const QJsonValue& v) {
    if (!v.isBool())
        mismatch("Bool", v);
    return v.toBool();
}

double Coder<double>::decode(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("Double", v);
    return v.toDouble();
}

qint64 Coder<qint64>::decode(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("Int", v);
    // Integers written without a fraction arrive as integers; a number with a fraction
    // counts only when it is whole and in range. Both come back from toInteger, which
    // falls back to the default for anything else.
    if (const qint64 i = v.toInteger(0); i != 0)
        return i;
    const double d = v.toDouble();
    if (d == 0)
        return 0;
    if (!isFinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(d));
    return qint64(d);
}

quint64 Coder<quint64>::decode(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("UInt64", v);
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong) {
        const qint64 i = var.toLongLong();
        if (i < 0)
            fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in UInt64.").arg(i));
        return quint64(i);
    }
    const double d = v.toDouble();
    if (!isFinite(d) || std::trunc(d) != d || d < 0 || d >= 1.8446744073709552e19)
        fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in UInt64.").arg(d));
    return quint64(d);
}

int Coder<int>::decode(const QJsonValue& v) {
    const qint64 i = Coder<qint64>::decode(v);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(i));
    return int(i);
}

QString Coder<QString>::decode(const QJsonValue& v) {
    if (!v.isString())
        mismatch("String", v);
    return v.toString();
}

QUuid Coder<QUuid>::decode(const QJsonValue& v) {
    if (!v.isString())
        mismatch("UUID", v);
    const QString s = v.toString();
    auto id = parseUuid(s);
    if (!id)
        fail(CodingError::Kind::dataCorrupted, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return *id;
}

QUrl Coder<QUrl>::decode(const QJsonValue& v) {
    if (!v.isString())
        mismatch("URL", v);
    const QString s = v.toString();
    QUrl u(s, QUrl::StrictMode);
    if (s.isEmpty() || !u.isValid())
        fail(CodingError::Kind::dataCorrupted, QStringLiteral("Invalid URL string."));
    return u;
}

Reader::Reader(const QJsonValue& v) {
    if (!v.isObject())
        mismatch("Dictionary<String, Any>", v);
    m_object = v.toObject();
}

bool Reader::hasValue(QLatin1StringView key) const {
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

CaseValue readCase(const QJsonValue& v, const QStringList& caseNames) {
    const Reader r(v);
    QString found;
    int count = 0;
    for (const QString& name : caseNames) {
        if (r.object().contains(name)) {
            found = name;
            ++count;
        }
    }
    if (count != 1)
        fail(CodingError::Kind::typeMismatch, QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonValue payload = r.object().value(found);
    if (!payload.isObject())
        nested(found, [&] { mismatch("Dictionary<String, Any>", payload); });
    return {found, payload.toObject()};
}

QJsonObject writeCase(const QString& name, const QJsonObject& payload) {
    QJsonObject o;
    o.insert(name, payload);
    return o;
}

}  // namespace coding
}  // namespace marovelle
