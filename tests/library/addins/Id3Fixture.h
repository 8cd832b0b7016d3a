#pragma once

// Small ID3v2 tags built byte by byte, for the readers of add-in source links.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace marovelle::test {

inline QByteArray syncSafe(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i) {
        b[i] = char(n & 0x7F);
        n >>= 7;
    }
    return b;
}

inline QByteArray bigEndian32(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i) {
        b[i] = char(n & 0xFF);
        n >>= 8;
    }
    return b;
}

struct Id3Frame {
    QByteArray id;
    QByteArray payload;
};

// Payload of a WXXX frame: Latin-1 description and link.
inline QByteArray userLink(const QByteArray& description, const QByteArray& link) {
    return QByteArray(1, '\0') + description + QByteArray(1, '\0') + link;
}

// Payload of a Latin-1 COMM frame.
inline QByteArray comment(const QByteArray& description, const QByteArray& text) {
    return QByteArray(1, '\0') + QByteArray("eng") + description + QByteArray(1, '\0') + text;
}

// A tag of version 2.3 or 2.4 with some padding, followed by a little non-tag data.
inline QByteArray id3Tag(int major, const std::vector<Id3Frame>& frames) {
    QByteArray body;
    for (const Id3Frame& f : frames) {
        body += f.id;
        body += major == 4 ? syncSafe(quint32(f.payload.size())) : bigEndian32(quint32(f.payload.size()));
        body += QByteArray(2, '\0');
        body += f.payload;
    }
    body += QByteArray(16, '\0');
    return QByteArray("ID3") + char(major) + char(0) + char(0) + syncSafe(quint32(body.size())) + body +
           QByteArray("\xFF\xFB\x90\x00", 4);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace marovelle::test
