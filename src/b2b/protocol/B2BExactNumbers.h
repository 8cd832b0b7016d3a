#pragma once

// Unsigned 64-bit numbers of a message, read from and written as their own digits.
//
// Qt's JSON parses every number as a double: beyond 2^53 integers round, 2^64 − 1 reads
// as 2^64, and "1.0000000000000000001" reads as the whole number 1. On writing, a value
// above the signed range becomes a double as well. So an unsigned field looks at the
// text of its number in the document, found by where the field stands (its path of
// member keys and list indices), and a written document gets the exact digits put in
// place of the rounded ones.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QLatin1StringView>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle {

class B2BExactNumbers {
public:
    // Without a document: numbers as the JSON tree holds them.
    B2BExactNumbers() = default;
    // Reading `document`, whose parsed tree the decoders walk.
    static B2BExactNumbers reading(QByteArray document);
    // Writing a document: values the tree cannot hold wait here until `finish`.
    static B2BExactNumbers writing();

    // The place of a member of the object, or of an element of the list, standing here.
    B2BExactNumbers member(QLatin1StringView key) const;
    B2BExactNumbers element(qsizetype index) const;

    // Member `key` of the object read by `r` as an unsigned 64-bit integer: a whole number
    // from 0 to 2^64 − 1. Throws CodingError like the other decoders.
    quint64 requiredUInt64(const coding::Reader& r, QLatin1StringView key) const;
    coding::Writer& putUInt64(coding::Writer& w, QLatin1StringView key, quint64 value) const;

    // The compact document written from the tree, with the exact digits of every value
    // that `putUInt64` could not put into the tree.
    QByteArray finish(QByteArray document) const;

    // The value of a JSON number text when it is a whole number within the unsigned
    // 64-bit range ("1e3" and "7.0" are; "1.5", "-1" and "18446744073709551616" are not).
    static std::optional<quint64> parseUInt64(QByteArrayView number);
    // Where the number standing at `path` is written in `document`: offset and length.
    struct Step {
        QByteArray key;        // UTF-8; used when `index` is negative
        qsizetype index = -1;
    };
    static std::optional<std::pair<qsizetype, qsizetype>> numberAt(QByteArrayView document,
                                                                   const std::vector<Step>& path);

private:
    struct Shared {
        QByteArray document;  // reading
        std::vector<std::pair<std::vector<Step>, quint64>> large;  // writing
    };

    quint64 decodeUInt64(const QJsonValue& v) const;

    std::shared_ptr<Shared> m_shared;
    std::vector<Step> m_path;
};

namespace b2bcoding {

// A list of records, each read or written at its own place in the document.
template <class T>
std::vector<T> decodeRecords(const QJsonValue& v, const B2BExactNumbers& at) {
    if (!v.isArray())
        coding::fail(CodingError::Kind::typeMismatch,
                     QStringLiteral("Expected to decode Array but found %1 instead.").arg(coding::jsonTypeName(v)));
    const QJsonArray a = v.toArray();
    std::vector<T> out;
    out.reserve(size_t(a.size()));
    for (qsizetype i = 0; i < a.size(); ++i)
        out.push_back(coding::nested(i, [&] { return T::fromJson(a.at(i), at.element(i)); }));
    return out;
}

template <class T>
QJsonArray encodeRecords(const std::vector<T>& list, const B2BExactNumbers& at) {
    QJsonArray a;
    for (size_t i = 0; i < list.size(); ++i)
        a.append(list[i].toJson(at.element(qsizetype(i))));
    return a;
}

}  // namespace b2bcoding

}  // namespace marovelle
