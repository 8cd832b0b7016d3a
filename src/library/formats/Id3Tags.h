#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>
#include <utility>

#include "library/formats/TagEditFailure.h"
#include "library/model/TrackTagValues.h"

namespace marovelle::MP3Tags {

// Our own ID3v2.3/2.4 reader. Strict: it accepts only tags the writer can rewrite without
// losing anything; whatever it does not interpret is carried byte for byte.

struct Frame {
    QString id;          // four characters, A-Z and 0-9
    QByteArray flags;    // status byte, then format byte
    QByteArray payload;  // without the 10-byte frame header

    bool operator==(const Frame&) const = default;
};

struct Document {
    quint8 version = 3;  // 3 also when the file has no ID3v2 tag
    QList<Frame> frames;
    qint64 audioOffset = 0;
    TrackTagValues values;
    std::optional<QByteArray> cover;
    QString fingerprint;  // SHA-256 of the whole file when it was read

    bool operator==(const Document&) const = default;
};

struct TextFrameField {
    const char* id;
    QString TrackTagValues::* field;
};
// The text frames that map one-to-one to a field, in writing order.
extern const TextFrameField textFrameFields[9];

inline constexpr qint64 maximumTagSize = 33554432;  // 32 MiB

std::expected<Document, TagEditFailure> read(const QString& path);
// 64 lower-case hexadecimal digits of the SHA-256 of the whole file.
std::expected<QString, TagEditFailure> fingerprint(const QString& path);

std::optional<QString> decodeText(QByteArrayView payload);
// A text only from a comment without description.
std::optional<QString> decodeComment(QByteArrayView payload);
// (picture type, image bytes)
std::optional<std::pair<quint8, QByteArray>> decodePicture(QByteArrayView payload);
QByteArray encodeText(const QString& text, quint8 version);

// Position just after the zero terminator of a string starting at `start`.
std::optional<qsizetype> terminatorEnd(QByteArrayView bytes, qsizetype start, quint8 encoding);
// Nothing for a synchsafe size with a byte of 128 or more.
std::optional<quint32> decodeSize(QByteArrayView fourBytes, bool synchsafe);
bool isValidFrameID(QByteArrayView fourBytes);
// An ID3v1 field: ISO-8859-1 without control characters and blanks at both ends.
QString readLatin1Field(QByteArrayView bytes);

}  // namespace marovelle::MP3Tags
