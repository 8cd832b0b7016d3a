#pragma once

// The one JSON coding layer of every local document.
//
// Forms: dates are numbers of seconds since 2001-01-01 00:00:00 UTC, identifiers are
// upper-case hyphenated UUID texts, enumerations with values are {"case":{"_0":…}}.
//
// Records implement
//     static T fromJson(const QJsonValue&);   // throws CodingError
//     QJsonValue toJson() const;
// and the templates below take care of optionals, lists and maps. Decoders throw
// `CodingError` inside this layer only; callers outside use `decode<T>`, which returns
// `std::expected`.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <exception>
#include <expected>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

#include "library/model/Date.h"

namespace marovelle {

struct CodingError {
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    QString codingPath;        // "jobs.3.state", for the log and the message
    QString debugDescription;  // the coder's own words, e.g. "Invalid number of keys found, expected one."

    QString description() const;
    bool operator==(const CodingError&) const = default;
};

namespace coding {

[[noreturn]] void fail(CodingError::Kind kind, const QString& debugDescription);

void prefixPath(CodingError& e, const QString& component);

// Prefixes the coding path of an error that passes through a nested decode.
template <class F>
auto nested(const QString& component, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (CodingError& e) {
        prefixPath(e, component);
        throw;
    }
}
// The same for a key or a list index; the text is built only when an error passes,
// since documents decode millions of members.
template <class F>
auto nested(QLatin1StringView key, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (CodingError& e) {
        prefixPath(e, QString(key));
        throw;
    }
}
template <class F>
auto nested(qsizetype index, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (CodingError& e) {
        prefixPath(e, QString::number(index));
        throw;
    }
}

// Identifiers: strict 36-character form; written upper-case.
std::optional<QUuid> parseUuid(QStringView text);
QString uuidText(const QUuid& id);

// Doubles that are not finite cannot be written as JSON numbers; writers turn them into
// a value a reader accepts instead of losing the document (see Writer).
inline bool isFinite(double v) { return v == v && v - v == 0; }

template <class T>
struct Coder;

template <class T>
concept JsonRecord = requires(const T& t, const QJsonValue& v) {
    { T::fromJson(v) } -> std::same_as<T>;
    { t.toJson() } -> std::convertible_to<QJsonValue>;
};

template <JsonRecord T>
struct Coder<T> {
    static T decode(const QJsonValue& v) { return T::fromJson(v); }
    static QJsonValue encode(const T& t) { return t.toJson(); }
};

template <>
struct Coder<bool> {
    static bool decode(const QJsonValue& v);
    static QJsonValue encode(bool b) { return b; }
};
template <>
struct Coder<double> {
    static double decode(const QJsonValue& v);
    static QJsonValue encode(double d) { return isFinite(d) ? QJsonValue(d) : QJsonValue(0.0); }
};
template <>
struct Coder<float> {
    static float decode(const QJsonValue& v) { return float(Coder<double>::decode(v)); }
    static QJsonValue encode(float f) { return Coder<double>::encode(double(f)); }
};
template <>
struct Coder<qint64> {
    static qint64 decode(const QJsonValue& v);
    static QJsonValue encode(qint64 i) { return i; }
};
// Unsigned counters; above the signed range they travel as (rounded) numbers.
template <>
struct Coder<quint64> {
    static quint64 decode(const QJsonValue& v);
    static QJsonValue encode(quint64 i) {
        return i <= quint64(std::numeric_limits<qint64>::max()) ? QJsonValue(qint64(i)) : QJsonValue(double(i));
    }
};
template <>
struct Coder<int> {
    static int decode(const QJsonValue& v);
    static QJsonValue encode(int i) { return i; }
};
template <>
struct Coder<QString> {
    static QString decode(const QJsonValue& v);
    static QJsonValue encode(const QString& s) { return s; }
};
template <>
struct Coder<QUuid> {
    static QUuid decode(const QJsonValue& v);
    static QJsonValue encode(const QUuid& id) { return uuidText(id); }
};
template <>
struct Coder<Date> {
    static Date decode(const QJsonValue& v) { return Date(Coder<double>::decode(v)); }
    static QJsonValue encode(const Date& d) { return Coder<double>::encode(d.secondsSinceReferenceDate); }
};
template <>
struct Coder<QUrl> {
    // Absolute text; a text that does not parse as an address fails.
    static QUrl decode(const QJsonValue& v);
    static QJsonValue encode(const QUrl& u) { return u.toString(QUrl::FullyEncoded); }
};

// Inside lists: null is an empty element.
template <class T>
struct Coder<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue& v) {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return Coder<T>::decode(v);
    }
    static QJsonValue encode(const std::optional<T>& o) {
        if (!o)
            return QJsonValue(QJsonValue::Null);
        if constexpr (std::is_floating_point_v<T>) {
            if (!isFinite(double(*o)))
                return QJsonValue(QJsonValue::Null);
        }
        return Coder<T>::encode(*o);
    }
};

// Strict list: every element must decode.
template <class T>
struct Coder<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v) {
        if (!v.isArray())
            fail(CodingError::Kind::typeMismatch, QStringLiteral("Expected to decode Array but found %1 instead.").arg(typeName(v)));
        const QJsonArray a = v.toArray();
        std::vector<T> out;
        out.reserve(size_t(a.size()));
        qsizetype i = 0;
        for (const QJsonValue& e : a) {
            out.push_back(nested(i, [&] { return Coder<T>::decode(e); }));
            ++i;
        }
        return out;
    }
    static QJsonValue encode(const std::vector<T>& list) {
        QJsonArray a;
        for (const T& e : list)
            a.append(Coder<T>::encode(e));
        return a;
    }
    static QString typeName(const QJsonValue& v);
};

// Objects keyed by text.
template <class T>
struct Coder<std::map<QString, T>> {
    static std::map<QString, T> decode(const QJsonValue& v) {
        if (!v.isObject())
            fail(CodingError::Kind::typeMismatch, QStringLiteral("Expected to decode Dictionary<String, Any> but found a different value instead."));
        const QJsonObject o = v.toObject();
        std::map<QString, T> out;
        for (auto it = o.begin(); it != o.end(); ++it)
            out.emplace(it.key(), nested(it.key(), [&] { return Coder<T>::decode(it.value()); }));
        return out;
    }
    static QJsonValue encode(const std::map<QString, T>& m) {
        QJsonObject o;
        for (const auto& [k, e] : m)
            o.insert(k, Coder<T>::encode(e));
        return o;
    }
};

QString jsonTypeName(const QJsonValue& v);

// Runs `work(chunk)` for every chunk in [0, chunks) on the cores of the machine, the
// calling thread included, and returns when all are done. `work` must not throw.
void runChunks(qsizetype chunks, const std::function<void(qsizetype)>& work);

// A long list encoded on all cores, for the long lists of a document; the element
// encoder must be safe on several threads at once.
template <class List>
QJsonValue encodeListConcurrently(const List& list) {
    using T = typename List::value_type;
    constexpr qsizetype chunkSize = 128;
    const qsizetype n = qsizetype(list.size());
    if (n < 4 * chunkSize) {
        QJsonArray out;
        for (const T& e : list)
            out.append(Coder<T>::encode(e));
        return out;
    }
    const qsizetype chunks = (n + chunkSize - 1) / chunkSize;
    std::vector<QJsonArray> parts(static_cast<size_t>(chunks));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(chunks));
    runChunks(chunks, [&](qsizetype c) {
        try {
            for (qsizetype i = c * chunkSize; i < std::min(n, (c + 1) * chunkSize); ++i)
                parts[size_t(c)].append(Coder<T>::encode(list[size_t(i)]));
        } catch (...) {
            errors[size_t(c)] = std::current_exception();
        }
    });
    for (const std::exception_ptr& e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
    QJsonArray out;
    for (const QJsonArray& part : parts) {
        for (const QJsonValue& e : part)
            out.append(e);
    }
    return out;
}

// A strict list decoded on all cores: the same list, and for a broken document the same
// first error, as the plain list coder. Meant for the long lists of a document (the
// library's tracks); the element decoder must be safe on several threads at once, as
// decoders that only read their JSON are.
template <class T>
std::vector<T> decodeListConcurrently(const QJsonValue& v) {
    constexpr qsizetype chunkSize = 128;
    if (!v.isArray() || v.toArray().size() < 4 * chunkSize)
        return Coder<std::vector<T>>::decode(v);
    const QJsonArray a = v.toArray();
    const qsizetype n = a.size();
    const qsizetype chunks = (n + chunkSize - 1) / chunkSize;
    std::vector<std::vector<T>> parts(static_cast<size_t>(chunks));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(chunks));
    std::atomic<qsizetype> firstFailure{n};
    runChunks(chunks, [&](qsizetype c) {
        const qsizetype begin = c * chunkSize;
        const qsizetype end = std::min(n, begin + chunkSize);
        if (begin > firstFailure.load(std::memory_order_relaxed))
            return;  // an earlier element failed already; its error is the one reported
        std::vector<T>& part = parts[size_t(c)];
        part.reserve(size_t(end - begin));
        for (qsizetype i = begin; i < end; ++i) {
            try {
                part.push_back(nested(i, [&] { return Coder<T>::decode(a.at(i)); }));
            } catch (...) {
                errors[size_t(c)] = std::current_exception();
                qsizetype seen = firstFailure.load(std::memory_order_relaxed);
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                return;
            }
        }
    });
    for (const std::exception_ptr& e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
    std::vector<T> out;
    out.reserve(size_t(n));
    for (std::vector<T>& part : parts) {
        for (T& e : part)
            out.push_back(std::move(e));
    }
    return out;
}

template <class T>
QString Coder<std::vector<T>>::typeName(const QJsonValue& v) {
    return jsonTypeName(v);
}

// Reads the members of one JSON object. Members with other keys are ignored.
class Reader {
public:
    // Fails with a type mismatch when `v` is not an object.
    explicit Reader(const QJsonValue& v);

    bool contains(QLatin1StringView key) const { return m_object.contains(key); }
    // Present and not null.
    bool hasValue(QLatin1StringView key) const;
    QJsonValue raw(QLatin1StringView key) const { return m_object.value(key); }
    const QJsonObject& object() const { return m_object; }

    // Missing key: keyNotFound; null: valueNotFound; wrong type: typeMismatch.
    template <class T>
    T required(QLatin1StringView key) const {
        return required<T>(key, Coder<T>::decode);
    }
    // The same with a decoder of the value's own.
    template <class T, class Decode>
    T required(QLatin1StringView key, Decode&& decode) const {
        return requiredWith(key, std::forward<Decode>(decode));
    }
    template <class Decode>
    auto requiredWith(QLatin1StringView key, Decode&& decode) const -> decltype(decode(QJsonValue())) {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            fail(CodingError::Kind::keyNotFound, QStringLiteral("No value associated with key \"%1\".").arg(key));
        if (v.isNull())
            fail(CodingError::Kind::valueNotFound, QStringLiteral("Expected a value for key \"%1\" but found null instead.").arg(key));
        return nested(key, [&] { return decode(v); });
    }

    // Absent or null: nullopt; present with the wrong type: fails.
    template <class T>
    std::optional<T> optional(QLatin1StringView key) const {
        return optionalWith(key, Coder<T>::decode);
    }
    template <class Decode>
    auto optionalWith(QLatin1StringView key, Decode&& decode) const -> std::optional<decltype(decode(QJsonValue()))> {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return nested(key, [&] { return decode(v); });
    }

    // Absent or null: `fallback`.
    template <class T>
    T value(QLatin1StringView key, T fallback) const {
        auto o = optional<T>(key);
        return o ? std::move(*o) : std::move(fallback);
    }

    // Any failure (wrong type included) reads as nullopt.
    template <class T>
    std::optional<T> lenient(QLatin1StringView key) const {
        try {
            return optional<T>(key);
        } catch (const CodingError&) {
            return std::nullopt;
        }
    }

private:
    QJsonObject m_object;
};

// Builds a JSON object key by key, in the order the record gives.
class Writer {
public:
    template <class T>
    Writer& put(QLatin1StringView key, const T& value) {
        m_object.insert(key, Coder<T>::encode(value));
        return *this;
    }
    // Absent optionals leave the key out; a number that is not finite counts as absent.
    template <class T>
    Writer& putIfPresent(QLatin1StringView key, const std::optional<T>& value) {
        if (!value)
            return *this;
        if constexpr (std::is_floating_point_v<T>) {
            if (!isFinite(double(*value)))
                return *this;
        }
        m_object.insert(key, Coder<T>::encode(*value));
        return *this;
    }
    Writer& putRaw(QLatin1StringView key, const QJsonValue& value) {
        m_object.insert(key, value);
        return *this;
    }
    QJsonObject object() const { return m_object; }
    operator QJsonValue() const { return m_object; }

private:
    QJsonObject m_object;
};

// Enumerations with associated values: {"caseName":{}} or {"caseName":{"_0":value}}.
struct CaseValue {
    QString name;         // the one case key that was found
    QJsonObject payload;  // its object
};
// Fails unless exactly one of `caseNames` is a key of the object ("Invalid number of keys
// found, expected one."); the case's value must be an object.
CaseValue readCase(const QJsonValue& v, const QStringList& caseNames);
QJsonObject writeCase(const QString& name, const QJsonObject& payload = {});

}  // namespace coding

// Decoding outside the model layer: never throws.
template <class T>
std::expected<T, CodingError> decode(const QJsonValue& v) {
    try {
        return coding::Coder<T>::decode(v);
    } catch (const CodingError& e) {
        return std::unexpected(e);
    }
}
// Parses the bytes of a document first; a syntax error is `dataCorrupted`.
std::expected<QJsonValue, CodingError> parseJson(const QByteArray& bytes);
template <class T>
std::expected<T, CodingError> decodeDocument(const QByteArray& bytes) {
    auto v = parseJson(bytes);
    if (!v)
        return std::unexpected(v.error());
    return decode<T>(*v);
}
template <class T>
QJsonValue encode(const T& value) {
    return coding::Coder<T>::encode(value);
}
// Compact document bytes of an object or array.
QByteArray compactJson(const QJsonValue& v);

// The list wrapper through which broken elements of a JSON array are stepped over.
// Decode-only: documents store plain lists.
template <class T>
struct LenientList {
    std::vector<T> values;

    static LenientList fromJson(const QJsonValue& v) {
        if (!v.isArray())
            coding::fail(CodingError::Kind::typeMismatch,
                         QStringLiteral("Expected to decode Array but found %1 instead.").arg(coding::jsonTypeName(v)));
        LenientList out;
        const QJsonArray a = v.toArray();
        out.values.reserve(size_t(a.size()));
        for (const QJsonValue& e : a) {
            try {
                out.values.push_back(coding::Coder<T>::decode(e));
            } catch (const CodingError&) {
                // Skipped: any JSON value is stepped over without a word.
            }
        }
        return out;
    }
};

template <class T>
struct coding::Coder<LenientList<T>> {
    static LenientList<T> decode(const QJsonValue& v) { return LenientList<T>::fromJson(v); }
};

}  // namespace marovelle
