#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <optional>

namespace marovelle::coding {

// Large documents (the library with its tens of thousands of tracks) are read and written
// on all cores by cutting the long arrays among the top-level members into pieces.
struct SplitLimits {
    qsizetype minDocumentBytes = qsizetype(4) << 20;  // reading only
    qsizetype minElements = 1024;
    qsizetype minPieceElements = 128;
};

// The same value as a parse of the whole. Nothing when the document is small, has no long
// array, or is not valid JSON: the caller then parses it as a whole, which also names the
// error.
std::optional<QJsonValue> splitParse(const QByteArray& bytes, const SplitLimits& limits = {});

// A long array's elements from `first` on, as one piece of it was parsed.
using SplitPiece = std::function<void(const QString& key, qsizetype first, const QJsonArray& elements)>;

// The same document as the parse of the whole, with each piece of each long array handed to
// `piece` as soon as it is parsed (on several threads at once) and then dropped: the whole
// tree never exists. What comes back is the top-level object with the long arrays left empty.
// Nothing in the cases `splitParse` gives nothing; pieces may have been handed over by then.
// `pieceElements` above 0 sets the size of the pieces.
std::optional<QJsonObject> splitParseEach(const QByteArray& bytes, const SplitPiece& piece,
                                          const SplitLimits& limits = {}, qsizetype pieceElements = 0);

// The same bytes as the compact form of the whole. Nothing when the object has no long array.
std::optional<QByteArray> splitWrite(const QJsonObject& object, const SplitLimits& limits = {});

// The elements of a long array, given piece by piece: [first, last).
struct ArraySource {
    qsizetype count = 0;
    std::function<QJsonArray(qsizetype first, qsizetype last)> elements;
};

// The compact text of `object` with each member named in `arrays` written from its source, in
// the place the member has among the others: pieces are encoded and written on all cores, a
// few at a time, so neither the whole tree nor all the pieces' texts exist at once.
QByteArray writeWithArrays(QJsonObject object, const QHash<QString, ArraySource>& arrays,
                           const SplitLimits& limits = {});

}  // namespace marovelle::coding
