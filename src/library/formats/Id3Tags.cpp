#include "library/formats/Id3Tags.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include "platform/crypto/Sha256.h"
#include "platform/files/FileHandle.h"
#include "text/TextLookup.h"

namespace marovelle::MP3Tags {

const TextFrameField textFrameFields[9] = {
    {"TIT2", &TrackTagValues::title}, {"TPE1", &TrackTagValues::artist}, {"TALB", &TrackTagValues::album},
    {"TPE2", &TrackTagValues::albumArtist}, {"TCON", &TrackTagValues::genre}, {"TRCK", &TrackTagValues::track},
    {"TPOS", &TrackTagValues::disc}, {"TBPM", &TrackTagValues::bpm}, {"TKEY", &TrackTagValues::key},
};

namespace {

constexpr qint64 pieceSize = 1048576;

TagEditFailure failure(const QString& message) { return TagEditFailure{message}; }

TagEditFailure invalidSize() { return failure(localizedText(QStringLiteral("Die ID3-Größenangabe ist ungültig."))); }

QString stripNuls(QString text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QChar(0))
        ++begin;
    while (end > begin && text[end - 1] == QChar(0))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool hasFrame(const QList<Frame>& frames, QLatin1StringView id) {
    return std::any_of(frames.begin(), frames.end(), [&](const Frame& f) { return f.id == id; });
}

const Frame* firstFrame(const QList<Frame>& frames, QLatin1StringView id) {
    for (const Frame& f : frames) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

QString yearFrameID(quint8 version) { return version == 4 ? QStringLiteral("TDRC") : QStringLiteral("TYER"); }

Frame madeFrame(const QString& id, QByteArray payload) {
    return Frame{.id = id, .flags = QByteArray(2, '\0'), .payload = std::move(payload)};
}

// Frames that an ID3v1 block adds for what the ID3v2 tag lacks.
void takeID3v1(QByteArrayView block, Document& doc) {
    const auto add = [&](const QString& id, const QString& text) {
        if (!text.isEmpty() && !hasFrame(doc.frames, QLatin1StringView(id.toLatin1())))
            doc.frames.append(madeFrame(id, encodeText(text, doc.version)));
    };
    add(QStringLiteral("TIT2"), readLatin1Field(block.sliced(3, 30)));
    add(QStringLiteral("TPE1"), readLatin1Field(block.sliced(33, 30)));
    add(QStringLiteral("TALB"), readLatin1Field(block.sliced(63, 30)));
    add(yearFrameID(doc.version), readLatin1Field(block.sliced(93, 4)));
    const auto byte = [&](qsizetype i) { return quint8(block[i]); };
    const bool hasTrackNumber = byte(125) == 0;
    if (hasTrackNumber && byte(126) != 0 && !hasFrame(doc.frames, QLatin1StringView("TRCK")))
        doc.frames.append(madeFrame(QStringLiteral("TRCK"), encodeText(QString::number(byte(126)), doc.version)));
    if (byte(127) != 255 && !hasFrame(doc.frames, QLatin1StringView("TCON")))
        doc.frames.append(madeFrame(QStringLiteral("TCON"),
                                    encodeText(QStringLiteral("(%1)").arg(byte(127)), doc.version)));
    const QString comment = readLatin1Field(block.sliced(97, hasTrackNumber ? 28 : 30));
    if (!comment.isEmpty() && !hasFrame(doc.frames, QLatin1StringView("COMM"))) {
        QByteArray payload("\0eng\0", 5);
        payload.append(comment.toLatin1());
        doc.frames.append(madeFrame(QStringLiteral("COMM"), payload));
    }
}

TrackTagValues valuesOf(const Document& doc) {
    TrackTagValues values;
    const auto textOf = [&](QLatin1StringView id) {
        const Frame* f = firstFrame(doc.frames, id);
        return f ? decodeText(f->payload).value_or(QString()) : QString();
    };
    for (const TextFrameField& row : textFrameFields)
        values.*row.field = textOf(QLatin1StringView(row.id));
    values.year = textOf(doc.version == 4 ? QLatin1StringView("TDRC") : QLatin1StringView("TYER"));
    for (const Frame& f : doc.frames) {
        if (f.id != QLatin1StringView("COMM"))
            continue;
        if (auto comment = decodeComment(f.payload)) {
            values.comment = *comment;
            break;
        }
    }
    return values;
}

std::optional<QByteArray> coverOf(const QList<Frame>& frames) {
    std::optional<QByteArray> first;
    for (const Frame& f : frames) {
        if (f.id != QLatin1StringView("APIC"))
            continue;
        auto picture = decodePicture(f.payload);
        if (!picture)
            continue;
        if (picture->first == 3)
            return picture->second;
        if (!first)
            first = picture->second;
    }
    return first;
}

// Walks the frames of a tag body; `version` decides how frame sizes are written.
std::expected<QList<Frame>, TagEditFailure> parseFrames(QByteArrayView body, quint8 version) {
    QList<Frame> frames;
    qsizetype pos = 0;
    while (pos < body.size()) {
        if (body[pos] == '\0') {
            for (qsizetype i = pos; i < body.size(); ++i) {
                if (body[i] != '\0')
                    return std::unexpected(failure(localizedText(QStringLiteral("Das ID3-Padding ist beschädigt."))));
            }
            break;
        }
        if (body.size() - pos < 10)
            return std::unexpected(failure(localizedText(QStringLiteral("Ein ID3-Frame ist unvollständig."))));
        const QByteArrayView header = body.sliced(pos, 10);
        if (!isValidFrameID(header.first(4)))
            return std::unexpected(failure(localizedText(QStringLiteral("Ein ID3-Frame hat eine ungültige Kennung."))));
        const auto size = decodeSize(header.sliced(4, 4), version == 4);
        if (!size)
            return std::unexpected(invalidSize());
        if (*size < 1 || qint64(*size) > body.size() - pos - 10)
            return std::unexpected(failure(localizedText(QStringLiteral("Ein ID3-Frame hat eine ungültige Länge."))));
        if (header[9] != '\0')
            return std::unexpected(failure(localizedText(QStringLiteral("Die Tags enthalten speziell kodierte Frames und können hier nicht sicher bearbeitet werden."))));
        frames.append(Frame{.id = QString::fromLatin1(header.first(4)),
                            .flags = header.sliced(8, 2).toByteArray(),
                            .payload = body.sliced(pos + 10, *size).toByteArray()});
        pos += 10 + qsizetype(*size);
    }
    return frames;
}

// Regular files only: a pipe or a device would block the reader or never end.
std::expected<FileHandle, TagEditFailure> openMP3(const QString& path) {
    auto file = FileHandle::openRegularFile(path);
    if (file)
        return std::move(*file);
    if (file.error().code == FileError::notRegularFile)
        return std::unexpected(
            failure(localizedText(QStringLiteral("Die MP3-Datei ist keine reguläre Datei und wird nicht gelesen."))));
    return std::unexpected(failure(file.error().description()));
}

}  // namespace

std::expected<QString, TagEditFailure> fingerprint(const QString& path) {
    auto file = openMP3(path);
    if (!file)
        return std::unexpected(file.error());
    Sha256 sha;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        const auto n = file->read(piece.data(), pieceSize);
        if (!n)
            return std::unexpected(failure(n.error().description()));
        if (*n == 0)
            break;
        sha.update(QByteArrayView(piece.constData(), *n));
    }
    auto hex = sha.finalizeHex();
    if (!hex)
        return std::unexpected(failure(Sha256::description(hex.error())));
    return *hex;
}

std::expected<Document, TagEditFailure> read(const QString& path) {
    if (QFileInfo(path).suffix().toLower() != u"mp3")
        return std::unexpected(failure(localizedText(QStringLiteral("Der Tag-Editor unterstützt MP3-Dateien."))));
    const auto before = fingerprint(path);
    if (!before)
        return std::unexpected(before.error());

    const auto handle = openMP3(path);
    if (!handle)
        return std::unexpected(handle.error());
    QFile file;
    if (!file.open(handle->descriptor(), QIODevice::ReadOnly))
        return std::unexpected(failure(file.errorString()));
    const QByteArray head = file.read(10);
    if (head.size() < 10)
        return std::unexpected(failure(localizedText(QStringLiteral("Die MP3-Datei ist unvollständig."))));

    Document doc;
    if (head.startsWith("ID3")) {
        if ((head[3] != 3 && head[3] != 4) || head[4] != 0 || head[5] != 0)
            return std::unexpected(failure(localizedText(QStringLiteral("Dieser Titel verwendet eine besondere ID3-Variante. Der Editor unterstützt ID3v2.3 und ID3v2.4 ohne erweiterte Header oder Unsynchronisierung; die Datei bleibt unverändert."))));
        doc.version = quint8(head[3]);
        const auto size = decodeSize(QByteArrayView(head).sliced(6, 4), true);
        if (!size)
            return std::unexpected(invalidSize());
        if (*size > maximumTagSize)
            return std::unexpected(
                failure(localizedText(QStringLiteral("Die eingebetteten Tags sind größer als 32 MB."))));
        const QByteArray body = file.read(*size);
        if (body.size() < qsizetype(*size))
            return std::unexpected(failure(localizedText(QStringLiteral("Der ID3-Header ist beschädigt."))));
        doc.audioOffset = qint64(*size) + 10;
        auto frames = parseFrames(body, doc.version);
        if (!frames)
            return std::unexpected(frames.error());
        doc.frames = std::move(*frames);
    }

    const qint64 fileSize = file.size();
    if (fileSize >= 128 && file.seek(fileSize - 128)) {
        const QByteArray block = file.read(128);
        if (block.size() == 128 && block.startsWith("TAG"))
            takeID3v1(block, doc);
    }

    doc.values = valuesOf(doc);
    doc.cover = coverOf(doc.frames);
    file.close();

    const auto after = fingerprint(path);
    if (!after)
        return std::unexpected(after.error());
    if (*after != *before)
        return std::unexpected(failure(
            localizedText(QStringLiteral("Die Datei wurde beim Lesen verändert. Bitte den Editor neu öffnen."))));
    doc.fingerprint = *after;
    return doc;
}

std::optional<QString> decodeText(QByteArrayView payload) {
    if (payload.isEmpty())
        return std::nullopt;
    const QByteArrayView rest = payload.sliced(1);
    std::optional<QString> text;
    switch (quint8(payload[0])) {
    case 0:
        text = QString::fromLatin1(rest);
        break;
    case 1:
        // Without a byte-order mark the decoder assumes the host order.
        if (rest.size() % 2 != 0)
            return std::nullopt;
        text = decodeWith(QStringConverter::Utf16, rest);
        break;
    case 2:
        if (rest.size() % 2 != 0)
            return std::nullopt;
        text = decodeWith(QStringConverter::Utf16BE, rest);
        break;
    case 3:
        text = decodeWith(QStringConverter::Utf8, rest);
        break;
    default:
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    return stripNuls(*text);
}

std::optional<qsizetype> terminatorEnd(QByteArrayView bytes, qsizetype start, quint8 encoding) {
    if (start < 0 || start >= bytes.size())
        return std::nullopt;
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0')
                return i + 2;
        }
        return std::nullopt;
    }
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            return i + 1;
    }
    return std::nullopt;
}

std::optional<QString> decodeComment(QByteArrayView payload) {
    if (payload.size() < 5)
        return std::nullopt;
    const char encoding = payload[0];
    const auto end = terminatorEnd(payload, 4, quint8(encoding));
    if (!end)
        return std::nullopt;
    QByteArray description(1, encoding);
    description.append(payload.sliced(4, *end - 4));
    if (const auto d = decodeText(description); d && !d->isEmpty())
        return std::nullopt;
    QByteArray text(1, encoding);
    text.append(payload.sliced(*end));
    return decodeText(text);
}

std::optional<std::pair<quint8, QByteArray>> decodePicture(QByteArrayView payload) {
    if (payload.size() < 5)
        return std::nullopt;
    const quint8 encoding = quint8(payload[0]);
    qsizetype mimeEnd = -1;
    for (qsizetype i = 1; i < payload.size() - 1; ++i) {
        if (payload[i] == '\0') {
            mimeEnd = i;
            break;
        }
    }
    if (mimeEnd < 0)
        return std::nullopt;
    const quint8 pictureType = quint8(payload[mimeEnd + 1]);
    const qsizetype descriptionStart = mimeEnd + 2;
    if (descriptionStart >= payload.size())
        return std::nullopt;
    const auto end = terminatorEnd(payload, descriptionStart, encoding);
    if (!end || *end >= payload.size())
        return std::nullopt;
    return std::pair{pictureType, payload.sliced(*end).toByteArray()};
}

QByteArray encodeText(const QString& text, quint8 version) {
    if (version == 4) {
        QByteArray out(1, '\3');
        out.append(text.toUtf8());
        return out;
    }
    QByteArray out("\1\xFF\xFE", 3);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

std::optional<quint32> decodeSize(QByteArrayView bytes, bool synchsafe) {
    quint32 value = 0;
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        if (synchsafe) {
            if (b >= 128)
                return std::nullopt;
            value = (value << 7) | b;
        } else {
            value = (value << 8) | b;
        }
    }
    return value;
}

bool isValidFrameID(QByteArrayView bytes) {
    if (bytes.size() != 4)
        return false;
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

QString readLatin1Field(QByteArrayView bytes) {
    const QString text = QString::fromLatin1(bytes);
    const auto trimmable = [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trimmable(text[begin]))
        ++begin;
    while (end > begin && trimmable(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace marovelle::MP3Tags
