#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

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

// The same bytes as the compact form of the whole. Nothing when the object has no long array.
std::optional<QByteArray> splitWrite(const QJsonObject& object, const SplitLimits& limits = {});

}  // namespace marovelle::coding
