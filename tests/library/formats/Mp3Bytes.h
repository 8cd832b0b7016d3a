#pragma once

// MP3 files built byte by byte for the tag reader and writer tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>

#include "library/model/TrackTagValues.h"
#include "support/TestSupport.h"

namespace marovelle::mp3 {

inline TrackTagValues values(std::initializer_list<std::pair<QString TrackTagValues::*, QString>> fields) {
    TrackTagValues v;
    for (const auto& [field, text] : fields)
        v.*field = text;
    return v;
}

inline QByteArray be32(quint32 v, bool synchsafe) {
    QByteArray out(4, '\0');
    for (int i = 3; i >= 0; --i) {
        out[i] = char(v & (synchsafe ? 0x7F : 0xFF));
        v >>= synchsafe ? 7 : 8;
    }
    return out;
}

inline QByteArray latin1Text(const char* text) { return QByteArray(1, '\0') + QByteArray(text); }
inline QByteArray utf8Text(const QString& text) { return QByteArray(1, '\3') + text.toUtf8(); }
inline QByteArray utf16Text(const QString& text) {
    QByteArray out("\1\xFF\xFE", 3);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}
// A COMM payload in ISO-8859-1 with a language and a description.
inline QByteArray comment(const char* language, const char* description, const char* text) {
    return QByteArray(1, '\0') + QByteArray(language) + QByteArray(description) + QByteArray(1, '\0')
        + QByteArray(text);
}
inline QByteArray picture(quint8 type, const QByteArray& image) {
    return QByteArray(1, '\0') + QByteArray("image/png") + QByteArray(1, '\0') + QByteArray(1, char(type))
        + QByteArray("desc") + QByteArray(1, '\0') + image;
}

inline QByteArray frame(const char* id, const QByteArray& payload, int version, quint8 status = 0, quint8 format = 0) {
    return QByteArray(id) + be32(quint32(payload.size()), version == 4) + QByteArray(1, char(status))
        + QByteArray(1, char(format)) + payload;
}

inline QByteArray tag(int version, const QByteArray& frames, int padding = 0, quint8 flags = 0, int revision = 0) {
    const QByteArray body = frames + QByteArray(padding, '\0');
    return QByteArray("ID3") + char(version) + char(revision) + char(flags) + be32(quint32(body.size()), true) + body;
}

// A Xing/LAME info frame and a few MPEG frames of noise; bytes that look like tags on purpose.
inline QByteArray audio(int frames = 6) {
    QByteArray out;
    QByteArray info(417, '\0');
    info.replace(0, 4, QByteArray("\xFF\xFB\x90\x64", 4));
    info.replace(36, 8, QByteArray("Xing\0\0\0\x0F", 8));
    info.replace(156, 9, QByteArray("LAME3.100"));
    out.append(info);
    quint32 seed = 12345;
    for (int f = 0; f < frames; ++f) {
        QByteArray body(417, '\0');
        body.replace(0, 4, QByteArray("\xFF\xFB\x90\x64", 4));
        for (int i = 4; i < body.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            body[i] = char(seed >> 24);
        }
        body.replace(100, 3, QByteArray("ID3"));
        body.replace(200, 3, QByteArray("TAG"));
        out.append(body);
    }
    return out;
}

inline QByteArray id3v1(const char* title, const char* artist, const char* album, const char* year,
                        const char* comment, quint8 track, quint8 genre) {
    QByteArray block(128, '\0');
    block.replace(0, 3, "TAG");
    const auto put = [&](int at, int length, const char* text) {
        const QByteArray bytes = QByteArray(text).left(length);
        block.replace(at, bytes.size(), bytes);
    };
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    put(97, track ? 28 : 30, comment);
    block[125] = 0;
    block[126] = char(track);
    block[127] = char(genre);
    return block;
}

// A fresh folder per call, below the test program's temporary root.
inline QString freshFolder() {
    const QString folder = QDir(test::tempRoot()).filePath(QStringLiteral("mp3-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    return folder;
}

inline QString writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("track.mp3")) {
    const QString path = QDir(freshFolder()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QByteArray contents(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace marovelle::mp3
