#include "library/addins/SourceURL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <vector>

#include "text/TextLookup.h"
#include "library/formats/Id3Tags.h"
#include "library/formats/TagWriter.h"
#include "library/model/UnicodeText.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"

namespace marovelle {

namespace {

constexpr qsizetype kMaxSourceURLBytes = 2048;
constexpr QLatin1StringView kSourceURLDescription{"MAROVELLE_SOURCE_URL"};

struct Frame {
    QByteArray id;
    QByteArray payload;
};

quint32 bigEndian(const char* p, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

std::optional<quint32> syncSafe(const char* p) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        if (quint8(p[i]) & 0x80)
            return std::nullopt;
        v = (v << 7) | quint8(p[i]);
    }
    return v;
}

// Drops the zero byte that unsynchronisation puts after every 0xFF.
QByteArray resynchronised(const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        out.append(data[i]);
        if (quint8(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

// The frames of the file's ID3v2 tag in order; absent when the file starts without one.
std::expected<std::optional<std::vector<Frame>>, QString> readFrames(const QString& path) {
    // A pipe or a device would block here.
    const auto handle = FileHandle::openRegularFile(path);
    if (!handle)
        return std::unexpected(handle.error().description());
    QFile file;
    if (!file.open(handle->descriptor(), QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    const QByteArray header = file.read(10);
    if (header.size() < 10 || !header.startsWith("ID3"))
        return std::optional<std::vector<Frame>>();
    const int major = quint8(header[3]);
    const quint8 flags = quint8(header[5]);
    const auto size = syncSafe(header.constData() + 6);
    if (major < 2 || major > 4 || !size)
        return std::unexpected(QStringLiteral("malformed tag"));
    if (qint64(*size) > file.size() - 10)
        return std::unexpected(QStringLiteral("malformed tag"));
    QByteArray body = file.read(*size);
    if (body.size() != qsizetype(*size))
        return std::unexpected(file.errorString());

    std::vector<Frame> frames;
    if (major < 4 && (flags & 0x80))
        body = resynchronised(body);
    qsizetype pos = 0;
    if (flags & 0x40) {
        if (major == 2)  // compressed tag: no reader knows the scheme
            return std::optional<std::vector<Frame>>(frames);
        if (body.size() < 4)
            return std::unexpected(QStringLiteral("malformed tag"));
        if (major == 3) {
            pos = 4 + qsizetype(bigEndian(body.constData(), 4));
        } else {
            const auto extended = syncSafe(body.constData());
            if (!extended)
                return std::unexpected(QStringLiteral("malformed tag"));
            pos = qsizetype(*extended);
        }
    }

    const int idLength = major == 2 ? 3 : 4;
    const int headerLength = major == 2 ? 6 : 10;
    while (pos + headerLength <= body.size()) {
        const char* h = body.constData() + pos;
        if (h[0] == 0)
            break;  // padding
        qsizetype frameSize = 0;
        quint8 format = 0;
        if (major == 2) {
            frameSize = bigEndian(h + 3, 3);
        } else if (major == 3) {
            frameSize = bigEndian(h + 4, 4);
            format = quint8(h[9]);
        } else {
            const auto s = syncSafe(h + 4);
            if (!s)
                break;
            frameSize = *s;
            format = quint8(h[9]);
        }
        if (frameSize > body.size() - pos - headerLength)
            break;
        Frame frame{QByteArray(h, idLength), body.mid(pos + headerLength, frameSize)};
        pos += headerLength + frameSize;

        bool readable = true;
        if (major == 3) {
            if (format & 0xC0)  // compressed or encrypted
                readable = false;
            else if (format & 0x20)
                frame.payload.remove(0, 1);
        } else if (major == 4) {
            if (format & 0x0C)
                readable = false;
            else {
                if (format & 0x40)
                    frame.payload.remove(0, 1);
                if (format & 0x01)
                    frame.payload.remove(0, 4);
                if (format & 0x02)
                    frame.payload = resynchronised(frame.payload);
            }
        }
        if (readable)
            frames.push_back(std::move(frame));
    }
    return std::optional<std::vector<Frame>>(std::move(frames));
}

QString decodeText(quint8 encoding, const QByteArray& bytes) {
    switch (encoding) {
    case 0:
        return QString::fromLatin1(bytes);
    case 3:
        return QString::fromUtf8(bytes);
    case 1:
    case 2: {
        QByteArray data = bytes;
        QStringDecoder::Encoding e = QStringDecoder::Utf16BE;
        if (encoding == 1 && data.size() >= 2) {
            if (quint8(data[0]) == 0xFF && quint8(data[1]) == 0xFE) {
                e = QStringDecoder::Utf16LE;
                data.remove(0, 2);
            } else if (quint8(data[0]) == 0xFE && quint8(data[1]) == 0xFF) {
                data.remove(0, 2);
            }
        }
        QStringDecoder decoder(e);
        return decoder.decode(data);
    }
    default:
        return {};
    }
}

// Where the zero-terminated text at `from` ends, and the length of its terminator.
std::pair<qsizetype, qsizetype> terminator(quint8 encoding, const QByteArray& data, qsizetype from) {
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = from; i + 1 < data.size(); i += 2) {
            if (data[i] == 0 && data[i + 1] == 0)
                return {i, 2};
        }
        return {data.size(), 0};
    }
    const qsizetype i = data.indexOf('\0', from);
    return i < 0 ? std::pair<qsizetype, qsizetype>{data.size(), 0} : std::pair<qsizetype, qsizetype>{i, 1};
}

struct Comment {
    QString description;
    QString text;
};

std::optional<Comment> parseComment(const QByteArray& payload) {
    if (payload.size() < 4)
        return std::nullopt;
    const quint8 encoding = quint8(payload[0]);
    const auto [end, length] = terminator(encoding, payload, 4);
    QString text = decodeText(encoding, payload.mid(end + length));
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return Comment{decodeText(encoding, payload.mid(4, end - 4)), text};
}

}  // namespace

std::optional<QUrl> validatedSourceURL(const QString& text) {
    if (text.toUtf8().size() > kMaxSourceURLBytes || containsControlOrFormat(text))
        return std::nullopt;
    // QUrl lower-cases the scheme; only the exact spelling counts.
    if (!text.startsWith(QLatin1StringView("https://")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1StringView("https") || url.host().isEmpty() || url.hasFragment())
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    // An empty user name ("https://@host") is still a user name.
    for (const QChar c : QStringView(text).mid(8)) {
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'@')
            return std::nullopt;
    }
    return url;
}

std::expected<std::optional<QString>, QString> readSourceURL(const QString& path) {
    const auto frames = readFrames(path);
    if (!frames)
        return std::unexpected(frames.error());
    if (!*frames)
        return std::optional<QString>();

    const QByteArray prefix = QByteArray(1, '\0') + QByteArray(kSourceURLDescription.data(), kSourceURLDescription.size()) +
                              QByteArray(1, '\0');
    std::optional<Comment> comment;
    for (const Frame& frame : **frames) {
        if (frame.id == "WXXX" || frame.id == "WXX") {
            if (frame.payload.startsWith(prefix)) {
                const QString link = QString::fromLatin1(frame.payload.mid(prefix.size()));
                if (validatedSourceURL(link))
                    return std::optional<QString>(link);
            }
        } else if (frame.id == "COMM" || frame.id == "COM") {
            // The tag's comment is the one without a description; others are kept by players.
            const auto c = parseComment(frame.payload);
            if (c && (!comment || (!comment->description.isEmpty() && c->description.isEmpty())))
                comment = c;
        }
    }
    if (comment) {
        if (const auto url = validatedSourceURL(comment->text))
            return std::optional<QString>(url->toString());
    }
    return std::optional<QString>();
}

namespace {

QByteArray sourceLinkPrefix() {
    return QByteArray(1, '\0') + QByteArray(kSourceURLDescription.data(), kSourceURLDescription.size()) +
           QByteArray(1, '\0');
}

constexpr qint64 kCopyChunk = 1048576;

AddInFailure fileFailure(const QFileDevice& file) {
    return AddInFailure{file.errorString()};
}

// Deletes the hidden sibling at every end; after a successful swap it is gone already.
struct TemporaryFile {
    QString path;
    ~TemporaryFile() { QFile::remove(path); }
};

}  // namespace

std::optional<QString> sourceURLFromFrame(const MP3Tags::Frame& frame) {
    static const QByteArray prefix = sourceLinkPrefix();
    if (!frame.payload.startsWith(prefix))
        return std::nullopt;
    return QString::fromLatin1(frame.payload.mid(prefix.size()));
}

std::expected<void, AddInFailure> writeSourceURL(const QString& link, const QString& path) {
    const auto url = validatedSourceURL(link);
    const QString absolute = url ? url->toString() : QString();
    const bool latin1 = std::all_of(absolute.begin(), absolute.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (!url || !latin1)
        return std::unexpected(AddInFailure{localizedText(QStringLiteral("Die Quellenadresse ist ungültig."))});

    auto document = MP3Tags::read(path);
    if (!document)
        return std::unexpected(AddInFailure{document.error().message});
    document->frames.removeIf(
        [](const MP3Tags::Frame& f) { return f.id == u"WXXX" && sourceURLFromFrame(f).has_value(); });
    document->frames.append(
        MP3Tags::Frame{.id = QStringLiteral("WXXX"), .flags = QByteArray(2, '\0'),
                       .payload = sourceLinkPrefix() + absolute.toLatin1()});
    const auto tag = MP3Tags::buildTag(*document, document->values, std::nullopt, false);
    if (!tag)
        return std::unexpected(AddInFailure{tag.error().message});

    const QFileInfo info(path);
    const TemporaryFile temporary{
        info.dir().filePath(QStringLiteral(".source-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral(".mp3"))};
    {
        QFile writer(temporary.path);
        if (!writer.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::unexpected(fileFailure(writer));
        if (writer.write(*tag) != tag->size())
            return std::unexpected(fileFailure(writer));
        QFile reader(path);
        if (!reader.open(QIODevice::ReadOnly) || !reader.seek(document->audioOffset))
            return std::unexpected(fileFailure(reader));
        QByteArray chunk(kCopyChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 n = reader.read(chunk.data(), kCopyChunk);
            if (n < 0)
                return std::unexpected(fileFailure(reader));
            if (n == 0)
                break;
            if (writer.write(chunk.constData(), n) != n)
                return std::unexpected(fileFailure(writer));
        }
        if (!FileSystem::flushToDisk(writer))
            return std::unexpected(fileFailure(writer));
        writer.close();
        if (writer.error() != QFileDevice::NoError)
            return std::unexpected(fileFailure(writer));
    }

    if (internal::beforeSourceURLCheck)
        internal::beforeSourceURLCheck(path);
    const QString unsafe = localizedText(QStringLiteral("Die Quellenangabe konnte nicht sicher gespeichert werden."));
    const auto written = readSourceURL(temporary.path);
    if (!written)
        return std::unexpected(AddInFailure{written.error()});
    if (*written != absolute)
        return std::unexpected(AddInFailure{unsafe});
    const auto now = MP3Tags::fingerprint(path);
    if (!now)
        return std::unexpected(AddInFailure{now.error().message});
    if (*now != document->fingerprint)
        return std::unexpected(AddInFailure{unsafe});

    // The new file keeps the old one's permissions.
    if (const auto original = FileStatus::of(path))
        FileSystem::setPermissions(temporary.path, original->permissions);
    if (auto renamed = FileSystem::rename(temporary.path, path); !renamed)
        return std::unexpected(AddInFailure{renamed.error().description()});
    return {};
}

std::expected<void, AddInFailure> tagSourceURLs(const std::vector<std::pair<QString, std::optional<QString>>>& files) {
    for (const auto& [path, link] : files) {
        if (!link || QFileInfo(path).suffix().toLower() != u"mp3")
            continue;
        if (auto written = writeSourceURL(*link, path); !written)
            return written;
    }
    return {};
}

}  // namespace marovelle
