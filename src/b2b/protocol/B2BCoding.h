#pragma once

// JSON pieces the back-to-back wire types share on top of the library's coding layer.
//
// Peers see every number exactly as it is: floating-point values are written raw, so a
// value that is not finite stays in the tree and the message writer refuses the whole
// message (`containsNonFinite`) instead of sending a silently repaired value.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle::b2bcoding {

inline bool isFinite(double v) { return coding::isFinite(v); }
// Within [lo, hi] and finite (NaN fails every comparison).
inline bool inRange(double v, double lo, double hi) { return isFinite(v) && v >= lo && v <= hi; }

// True when any number anywhere in `v` is NaN or infinite.
bool containsNonFinite(const QJsonValue& v);

qsizetype utf8Length(const QString& text);
// Cut to at most `maxBytes` of UTF-8 without splitting a character.
QString cutUtf8(const QString& text, qsizetype maxBytes);

// Standard Base64 with "=" padding, nothing else tolerated.
std::optional<QByteArray> strictBase64(QStringView text);

// Decoders for the value types the shared coders do not cover; they throw CodingError.
// `decodeUInt64` reads the parsed tree, exact up to 2^53; messages read unsigned numbers
// from their text (B2BExactNumbers).
float decodeFloat(const QJsonValue& v);
quint64 decodeUInt64(const QJsonValue& v);
quint16 decodeUInt16(const QJsonValue& v);
QByteArray decodeData(const QJsonValue& v);
std::vector<float> decodeFloats(const QJsonValue& v);

QJsonValue encodeData(const QByteArray& bytes);
QJsonValue encodeFloats(const std::vector<float>& values);

// Member access with an explicit decoder, keeping the coding layer's rules.
template <class F>
auto required(const coding::Reader& r, QLatin1StringView key, F&& decoder) {
    return r.requiredWith(key, std::forward<F>(decoder));
}

template <class F>
auto optional(const coding::Reader& r, QLatin1StringView key, F&& decoder) {
    return r.optionalWith(key, std::forward<F>(decoder));
}

// Writes a number as it is (see the header comment).
inline QJsonValue number(double v) { return QJsonValue(v); }

}  // namespace marovelle::b2bcoding
