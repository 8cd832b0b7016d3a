#include <QFile>

#include <gtest/gtest.h>

#include "library/formats/RekordboxTimeShift.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

// One Layer III frame head: header, empty side information, then an optional
// Xing/Info header with a LAME extension recording `delay`.
QByteArray frame(QByteArray header, int sideInfo, const char* tag = nullptr, int delay = 0, uchar flags = 0,
                 char encoder = 'L') {
    QByteArray bytes = header + QByteArray(sideInfo, '\0');
    if (tag) {
        bytes += QByteArray(tag, 4) + QByteArray("\0\0\0", 3) + char(flags);
        const int fields = (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
        bytes += QByteArray(fields, '\x01');
        QByteArray lame(24, '\0');
        lame.replace(0, 9, QByteArray("LAME3.100"));
        lame[0] = encoder;
        lame[21] = char(delay >> 4);
        lame[22] = char((delay & 15) << 4 | 0x0A);  // low nibble: the end padding, not read
        bytes += lame;
    }
    return bytes + QByteArray(64, '\0');
}

const QByteArray mpeg1At44k("\xFF\xFB\x90\x64", 4);
const QByteArray mpeg1At48k("\xFF\xFB\x94\x64", 4);
const QByteArray mpeg1Mono("\xFF\xFB\x90\xC4", 4);
const QByteArray mpeg2At22k("\xFF\xF3\x80\x64", 4);
const QByteArray layer2("\xFF\xFD\x90\x64", 4);

QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = test::tempRoot() + QStringLiteral("/timeshift-") + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray id3Tag(int size, uchar flags, const QByteArray& body) {
    QByteArray tag("ID3\x04\x00", 5);
    tag += char(flags);
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7F);
    return tag + body;
}

}  // namespace

TEST(RekordboxTimeShift, FrameScan) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"no LAME header, 44.1 kHz", frame(mpeg1At44k, 32), 529 / 44100.0},
        {"no LAME header, 48 kHz", frame(mpeg1At48k, 32), 529 / 48000.0},
        {"MPEG-2, 22.05 kHz", frame(mpeg2At22k, 17), 529 / 22050.0},
        {"LAME delay 576", frame(mpeg1At44k, 32, "Info", 576), 1105 / 44100.0},
        {"LAME delay behind every optional field", frame(mpeg1At44k, 32, "Xing", 576, 0x0F), 1105 / 44100.0},
        {"mono side information", frame(mpeg1Mono, 17, "Xing", 1000), 1529 / 44100.0},
        {"encoder name starts with a digit", frame(mpeg1At44k, 32, "Info", 576, 0, '3'), 529 / 44100.0},
        {"encoder name starts with a blank", frame(mpeg1At44k, 32, "Info", 576, 0, ' '), 529 / 44100.0},
        {"Layer II is passed over", QByteArray("\0\0", 2) + layer2 + frame(mpeg1At48k, 32), 529 / 48000.0},
        {"no sync", QByteArray(16384, '\x55'), std::nullopt},
        {"too short", QByteArray("\xFF\xFB\x90", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto shift = mpegFrameTimeShift(c.bytes);
        ASSERT_EQ(shift.has_value(), c.expected.has_value()) << c.name;
        if (shift) {
            EXPECT_NEAR(*shift, *c.expected, 1e-12) << c.name;
        }
    }
    EXPECT_NEAR(*mpegFrameTimeShift(frame(mpeg1At44k, 32, "Info", 576)), 0.0250567, 1e-7);
}

TEST(RekordboxTimeShift, FileHead) {
    const QByteArray audio = frame(mpeg1At44k, 32, "Info", 576);
    // A fake 48 kHz frame inside the tag must be skipped.
    const QByteArray tagBody = frame(mpeg1At48k, 32).left(20);
    EXPECT_NEAR(mp3TimeShift(writeFile(QStringLiteral("tagged.MP3"), id3Tag(20, 0, tagBody) + audio)), 1105 / 44100.0,
                1e-12);
    EXPECT_NEAR(mp3TimeShift(writeFile(QStringLiteral("footer.mp3"),
                                       id3Tag(20, 0x10, tagBody) + QByteArray("3DI\x04\x00\x10\0\0\0\x14", 10) + audio)),
                1105 / 44100.0, 1e-12);
    EXPECT_EQ(mp3TimeShift(writeFile(QStringLiteral("beyond.mp3"), id3Tag(100000, 0, tagBody) + audio)), 0);
    EXPECT_EQ(mp3TimeShift(writeFile(QStringLiteral("short.mp3"), QByteArray("\xFF\xFB\x90\x64", 4))), 0);
    EXPECT_EQ(mp3TimeShift(writeFile(QStringLiteral("a.mp3.bak"), audio)), 0);
    EXPECT_EQ(mp3TimeShift(writeFile(QStringLiteral("a.m4a"), audio)), 0);
    EXPECT_EQ(mp3TimeShift(test::tempRoot() + QStringLiteral("/missing.mp3")), 0);
}
