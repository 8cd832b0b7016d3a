#include "b2b/protocol/B2BCoding.h"

#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>

namespace marovelle::b2bcoding {

bool containsNonFinite(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Double:
        return !isFinite(v.toDouble());
    case QJsonValue::Array:
        for (const QJsonValue& e : v.toArray())
            if (containsNonFinite(e))
                return true;
        return false;
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (containsNonFinite(it.value()))
                return true;
        return false;
    }
    default:
        return false;
    }
}

qsizetype utf8Length(const QString& text) {
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;  // a lone surrogate becomes U+FFFD in UTF-8
    }
    return bytes;
}

QString cutUtf8(const QString& text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        qsizetype width = 3;
        qsizetype units = 1;
        if (c < 0x80)
            width = 1;
        else if (c < 0x800)
            width = 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            width = 4;
            units = 2;
        }
        if (bytes + width > maxBytes)
            return text.left(i);
        bytes += width;
        i += units - 1;
    }
    return text;
}

std::optional<QByteArray> strictBase64(QStringView text) {
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (!alphabet || padding > 0)
            return std::nullopt;
    }
    if (padding > 2)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

static void mismatch(const char* expected, const QJsonValue& v) {
    coding::fail(CodingError::Kind::typeMismatch, QStringLiteral("Expected to decode %1 but found %2 instead.")
                                                      .arg(QLatin1StringView(expected), coding::jsonTypeName(v)));
}

float decodeFloat(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("Float", v);
    const double d = v.toDouble();
    if (!isFinite(d) || std::abs(d) > double(std::numeric_limits<float>::max()))
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in Float.").arg(d));
    return float(d);
}

quint64 decodeUInt64(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("UInt64", v);
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong) {
        const qint64 i = var.toLongLong();
        if (i >= 0)
            return quint64(i);
    } else {
        // Beyond the signed range the reader hands over a double.
        const double d = v.toDouble();
        if (isFinite(d) && std::trunc(d) == d && d >= 0 && d < 18446744073709551616.0)
            return quint64(d);
    }
    coding::fail(CodingError::Kind::dataCorrupted,
                 QStringLiteral("Parsed JSON number <%1> does not fit in UInt64.").arg(v.toDouble()));
}

quint16 decodeUInt16(const QJsonValue& v) {
    if (!v.isDouble())
        mismatch("UInt16", v);
    const qint64 i = coding::Coder<qint64>::decode(v);
    if (i < 0 || i > 65535)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Parsed JSON number <%1> does not fit in UInt16.").arg(i));
    return quint16(i);
}

QByteArray decodeData(const QJsonValue& v) {
    if (!v.isString())
        mismatch("Data", v);
    auto bytes = strictBase64(v.toString());
    if (!bytes)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Encountered Data is not valid Base64."));
    return *bytes;
}

std::vector<float> decodeFloats(const QJsonValue& v) {
    if (!v.isArray())
        mismatch("Array", v);
    const QJsonArray a = v.toArray();
    std::vector<float> out;
    out.reserve(size_t(a.size()));
    qsizetype i = 0;
    for (const QJsonValue& e : a) {
        out.push_back(coding::nested(QString::number(i), [&] { return decodeFloat(e); }));
        ++i;
    }
    return out;
}

QJsonValue encodeData(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QJsonValue encodeFloats(const std::vector<float>& values) {
    QJsonArray a;
    for (float f : values)
        a.append(double(f));
    return a;
}

}  // namespace marovelle::b2bcoding
