#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include "library/analysis/AudioIdentityComputation.h"

namespace marovelle {
namespace {

using Failure = AudioIdentity::Failure;
using Result = std::expected<AudioIdentity, AudioIdentity::ComputeError>;

// One Layer III frame header, as the indices of the standard's tables.
struct Header {
    int version = 3;     // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int bitrate = 9;     // 128 kbit/s for MPEG-1
    int sampleRate = 0;  // 44100 Hz for MPEG-1
    bool padding = false;
    int layer = 1;       // Layer III
    unsigned char fourth = 0x44;  // joint stereo
};

int sampleRateOf(const Header& h) {
    const int base[] = {44100, 48000, 32000};
    return base[h.sampleRate] / (h.version == 3 ? 1 : h.version == 2 ? 2 : 4);
}

int frameLength(const Header& h) {
    const int mpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const int mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const int kbps = h.version == 3 ? mpeg1[h.bitrate] : mpeg2[h.bitrate];
    return (h.version == 3 ? 144000 : 72000) * kbps / sampleRateOf(h) + (h.padding ? 1 : 0);
}

double frameSeconds(const Header& h) { return (h.version == 3 ? 1152.0 : 576.0) / sampleRateOf(h); }

// A frame filled with a counting pattern from `seed`: every frame differs, and the payload
// can never spell "TAG", "ID3" or "APETAGEX".
QByteArray frame(const Header& h, int seed, int length = -1) {
    QByteArray f(length < 0 ? frameLength(h) : length, Qt::Uninitialized);
    f[0] = char(0xFF);
    f[1] = char(0xE0 | h.version << 3 | h.layer << 1 | 1);
    f[2] = char(h.bitrate << 4 | h.sampleRate << 2 | (h.padding ? 2 : 0));
    f[3] = char(h.fourth);
    for (qsizetype i = 4; i < f.size(); ++i)
        f[i] = char(seed * 37 + i);
    return f;
}

QList<QByteArray> frames(int count, const Header& h = {}) {
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list.append(frame(h, i));
    return list;
}

QByteArray synchsafe(quint32 size) {
    const char bytes[] = {char(size >> 21 & 0x7F), char(size >> 14 & 0x7F), char(size >> 7 & 0x7F), char(size & 0x7F)};
    return QByteArray(bytes, 4);
}

QByteArray id3v2(int major, quint32 size, unsigned char flags = 0) {
    QByteArray tag = QByteArray("ID3") + char(major) + char(0) + char(flags) + synchsafe(size);
    tag += QByteArray(size, 'p');
    if (major == 4 && (flags & 0x10))
        tag += QByteArray("3DI") + char(4) + char(0) + char(flags) + synchsafe(size);
    return tag;
}

QByteArray id3v1() { return QByteArray("TAG") + QByteArray(125, 'v'); }

QByteArray le32(quint32 v) {
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

QByteArray apeBlock(quint32 version, quint32 tagSize, quint32 flags) {
    return QByteArray("APETAGEX") + le32(version) + le32(tagSize) + le32(1) + le32(flags) + QByteArray(8, 0);
}

// An APE tag of one item; `tagSize` in the footer covers items and footer, as the format has it.
QByteArray ape(quint32 version, bool withHeader, qsizetype itemBytes = 40) {
    const quint32 tagSize = quint32(itemBytes + 32);
    const quint32 flags = withHeader ? 0x80000000u : 0;
    QByteArray tag;
    if (withHeader)
        tag += apeBlock(version, tagSize, flags | 0x20000000u);
    tag += QByteArray(itemBytes, 'i');
    tag += apeBlock(version, tagSize, flags);
    return tag;
}

QString expectedDigest(const QList<QByteArray>& list) {
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(QByteArrayView("mp3-frames-v1\0", 14));
    for (const QByteArray& f : list)
        sha.addData(f);
    return QString::fromLatin1(sha.result().toHex());
}

std::optional<Failure> failureOf(const Result& r) {
    if (r || !std::holds_alternative<Failure>(r.error()))
        return std::nullopt;
    return std::get<Failure>(r.error());
}

class AudioIdentityComputeTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("track.mp3")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(AudioIdentityComputeTest, HashesExactlyTheFramesBetweenTheTags) {
    const Header mpeg2{.version = 2, .bitrate = 8, .sampleRate = 0};     // 64 kbit/s, 22050 Hz
    const Header mpeg25{.version = 0, .bitrate = 1, .sampleRate = 2};    // 8 kbit/s, 8000 Hz
    QList<QByteArray> xing = frames(4);
    xing[0].replace(36, 4, "Xing");
    QList<QByteArray> info = frames(4);
    info[0].replace(36, 4, "Info");
    QList<QByteArray> vbr{frame({.bitrate = 9}, 0), frame({.bitrate = 14, .fourth = 0x04}, 1),
                          frame({.bitrate = 1, .padding = true, .fourth = 0xC0}, 2), frame({.bitrate = 5}, 3)};
    const QList<QByteArray> plain = frames(5);

    const struct {
        const char* name;
        QByteArray leading;
        QList<QByteArray> frames;
        QByteArray trailing;
    } cases[] = {
        {"no tags", {}, plain, {}},
        {"ID3v2.3", id3v2(3, 300), plain, {}},
        {"ID3v2.3 ignores the footer flag", id3v2(3, 300, 0x10), plain, {}},
        {"ID3v2.4", id3v2(4, 1000), plain, {}},
        {"ID3v2.4 with footer", id3v2(4, 1000, 0x10), plain, {}},
        {"ID3v2.2", id3v2(2, 20), plain, {}},
        {"empty ID3v2", id3v2(3, 0), plain, {}},
        {"stacked ID3v2", id3v2(3, 50) + id3v2(4, 70, 0x10), plain, {}},
        {"four ID3v2", id3v2(3, 1) + id3v2(3, 2) + id3v2(4, 3) + id3v2(4, 4, 0x10), plain, {}},
        {"ID3v1", {}, plain, id3v1()},
        {"APEv2 with header", {}, plain, ape(2000, true)},
        {"APEv1 without header", {}, plain, ape(1000, false)},
        {"APE then ID3v1", id3v2(4, 64), plain, ape(2000, true) + id3v1()},
        {"empty APE", {}, plain, ape(2000, false, 0)},
        {"Xing frame", id3v2(3, 10), xing, {}},
        {"Info frame", {}, info, id3v1()},
        {"MPEG-2", {}, frames(3, mpeg2), {}},
        {"MPEG-2.5", id3v2(4, 5), frames(3, mpeg25), id3v1()},
        {"MPEG-1 48 kHz", {}, frames(3, {.bitrate = 14, .sampleRate = 1, .padding = true}), {}},
        {"MPEG-1 32 kHz", {}, frames(3, {.bitrate = 1, .sampleRate = 2}), {}},
        {"bit rate and channel mode change", {}, vbr, {}},
        {"two frames", {}, frames(2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = computeAudioIdentity(write(c.leading + c.frames.join() + c.trailing));
        ASSERT_TRUE(r.has_value());
        double duration = 0;
        for (const QByteArray& f : c.frames) {
            Header h{.version = (uchar(f[1]) >> 3) & 3, .sampleRate = (uchar(f[2]) >> 2) & 3};
            duration += frameSeconds(h);
        }
        EXPECT_EQ(*r, (AudioIdentity{.version = QStringLiteral("mp3-frames-v1"),
                                     .sha256 = expectedDigest(c.frames),
                                     .audioBytes = c.frames.join().size(),
                                     .frames = c.frames.size(),
                                     .duration = duration}));
        EXPECT_TRUE(r->isValid());
    }
}

TEST_F(AudioIdentityComputeTest, FrameSizesAndTimesOfTheStandard) {
    // MPEG-1 Layer III, 128 kbit/s, 44100 Hz: 417 bytes, 418 with padding, 1152 samples each.
    const QList<QByteArray> mpeg1{frame({}, 0), frame({.padding = true}, 1), frame({}, 2)};
    auto r = computeAudioIdentity(write(mpeg1.join()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->audioBytes, 417 + 418 + 417);
    EXPECT_EQ(r->frames, 3);
    EXPECT_EQ(r->duration, 1152.0 / 44100 + 1152.0 / 44100 + 1152.0 / 44100);

    // MPEG-2.5 Layer III, 8 kbit/s, 8000 Hz: 72 bytes and 0.072 s each.
    r = computeAudioIdentity(write(frames(4, {.version = 0, .bitrate = 1, .sampleRate = 2}).join()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->audioBytes, 4 * 72);
    EXPECT_EQ(r->duration, 0.072 + 0.072 + 0.072 + 0.072);
}

TEST_F(AudioIdentityComputeTest, MalformedStreamsAndTagsAreInvalid) {
    const QByteArray audio = frames(3).join();
    QByteArray nonAudioApe = ape(2000, true);
    nonAudioApe.replace(0, 8, "APETAGEZ");  // header flag set but no header before the items

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"one frame", frame({}, 0)},
        {"garbage between frames", frame({}, 0) + char(0) + frame({}, 1)},
        {"broken sync", frame({}, 0) + frame({}, 1).replace(1, 1, "\xD0", 1)},
        {"truncated last frame", audio.chopped(10)},
        {"trailing zero byte", audio + char(0)},
        {"three trailing bytes", audio + QByteArray(3, 'x')},
        {"leading zero byte", char(0) + audio},
        {"Layer II", frame({.layer = 2}, 0) + frame({.layer = 2}, 1)},
        {"Layer I", frame({.layer = 3}, 0, 384) + frame({.layer = 3}, 1, 384)},
        {"reserved version", frame({.version = 1}, 0, 417) + frame({.version = 1}, 1, 417)},
        {"free format", frame({}, 0) + frame({.bitrate = 0}, 1, 417)},
        {"bit rate index 15", frame({}, 0) + frame({.bitrate = 15}, 1, 417)},
        {"sample rate index 3", frame({}, 0) + frame({.sampleRate = 3}, 1, 417)},
        {"sample rate change", frame({}, 0) + frame({.sampleRate = 1}, 1)},
        {"MPEG-1 to MPEG-2", frame({}, 0) + frame({.version = 2}, 1)},
        {"ID3v2 size byte 0x80", id3v2(3, 10).replace(9, 1, "\x80", 1) + audio},
        {"ID3v2 major version 5", id3v2(3, 10).replace(3, 1, "\x05", 1) + audio},
        {"ID3v2 revision 0xFF", id3v2(3, 10).replace(4, 1, "\xFF", 1) + audio},
        {"ID3v2 larger than 32 MiB", QByteArray("ID3\x03\x00\x00", 6) + synchsafe(32 * 1024 * 1024 + 1) + audio},
        {"ID3v2 past the end", id3v2(3, 5000).chopped(4000) + audio.left(400)},
        {"ID3v2 footer past the end", id3v2(4, 10, 0x10).chopped(10)},
        {"fifth ID3v2", id3v2(3, 1) + id3v2(3, 1) + id3v2(3, 1) + id3v2(3, 1) + id3v2(3, 1) + audio},
        {"fewer than 10 bytes after a tag", id3v2(3, 0) + audio.left(9)},
        {"APE version 3000", audio + ape(3000, false)},
        {"APE size 31", audio + apeBlock(2000, 31, 0)},
        {"APE larger than the audio", frame({}, 0) + apeBlock(2000, 500, 0)},
        {"APE larger than 32 MiB", audio + apeBlock(2000, 32 * 1024 * 1024 + 1, 0)},
        {"APE header missing", audio + nonAudioApe},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(computeAudioIdentity(write(c.bytes))), Failure::invalid) << c.name;
}

TEST_F(AudioIdentityComputeTest, OneChangedAudioByteChangesTheDigest) {
    QByteArray bytes = id3v2(4, 100) + frames(4).join() + id3v1();
    const auto before = computeAudioIdentity(write(bytes));
    bytes[110 + 417 + 200] = char(bytes[110 + 417 + 200] ^ 1);
    const auto after = computeAudioIdentity(write(bytes));
    ASSERT_TRUE(before && after);
    EXPECT_NE(before->sha256, after->sha256);
    EXPECT_EQ(before->audioBytes, after->audioBytes);
}

TEST_F(AudioIdentityComputeTest, OnlyRegularMp3FilesOfBoundedSizeAreCandidates) {
    const QByteArray audio = frames(2).join();
    EXPECT_TRUE(computeAudioIdentity(write(audio, QStringLiteral("LOUD.MP3"))));
    EXPECT_EQ(failureOf(computeAudioIdentity(write(audio, QStringLiteral("track.mp4")))), Failure::unsupported);
    EXPECT_EQ(failureOf(computeAudioIdentity(write(audio, QStringLiteral("track")))), Failure::unsupported);

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mp3")));
    EXPECT_EQ(failureOf(computeAudioIdentity(dir.filePath(QStringLiteral("folder.mp3")))), Failure::unsupported);
    const QString target = write(audio, QStringLiteral("target.mp3"));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("link.mp3"))));
    EXPECT_EQ(failureOf(computeAudioIdentity(dir.filePath(QStringLiteral("link.mp3")))), Failure::unsupported);

    EXPECT_EQ(failureOf(computeAudioIdentity(write(QByteArray(7, 'x')))), Failure::unsupported);
    EXPECT_EQ(failureOf(computeAudioIdentity(write(QByteArray(8, 'x')))), Failure::invalid);
    EXPECT_EQ(failureOf(computeAudioIdentity(write(QByteArray(9, 'x')))), Failure::invalid);

    // A sparse file at the cap is read (and is no MP3); one byte more is not.
    const QString big = write({}, QStringLiteral("big.mp3"));
    ASSERT_TRUE(QFile::resize(big, 512LL * 1024 * 1024));
    EXPECT_EQ(failureOf(computeAudioIdentity(big)), Failure::invalid);
    ASSERT_TRUE(QFile::resize(big, 512LL * 1024 * 1024 + 1));
    EXPECT_EQ(failureOf(computeAudioIdentity(big)), Failure::unsupported);

    const Result missing = computeAudioIdentity(dir.filePath(QStringLiteral("missing.mp3")));
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<AudioIdentity::SystemError>(missing.error()));
    EXPECT_FALSE(std::get<AudioIdentity::SystemError>(missing.error()).description.isEmpty());
}

TEST_F(AudioIdentityComputeTest, AsksForCancellationEvery256Frames) {
    const QString path = write(frames(600).join());
    int asked = 0;
    EXPECT_TRUE(computeAudioIdentity(path, [&] { return ++asked < 0; }));
    EXPECT_EQ(asked, 3);  // before frames 1, 257 and 513

    asked = 0;
    const Result r = computeAudioIdentity(path, [&] { return ++asked == 2; });
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<AudioIdentity::Cancelled>(r.error()));
}

TEST_F(AudioIdentityComputeTest, AFileChangedWhileReadIsInvalid) {
    const QString path = write(frames(600).join());
    int asked = 0;
    const Result r = computeAudioIdentity(path, [&] {
        if (++asked == 2) {
            QFile f(path);
            if (f.open(QIODevice::Append))
                f.write("x");
        }
        return false;
    });
    EXPECT_EQ(failureOf(r), Failure::invalid);
}

// Real encoder output: the same audio under other tags keeps its identity.
TEST_F(AudioIdentityComputeTest, EncodedMp3HasAStableIdentityUnderAnyTags) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed (scripts/setup installs it)";
    const auto encode = [&](const QString& name, const QStringList& muxerOptions) {
        const QString out = dir.filePath(name);
        QProcess p;
        p.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:a"),
                                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                                    QStringLiteral("-fflags"), QStringLiteral("+bitexact"),
                                    QStringLiteral("-flags:a"), QStringLiteral("+bitexact")} +
                            muxerOptions + QStringList{out});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return out;
    };

    const Result plain = computeAudioIdentity(encode(QStringLiteral("plain.mp3"), {}));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->isValid());
    EXPECT_NEAR(plain->duration, 3.0, 0.1);
    EXPECT_EQ(computeAudioIdentity(dir.filePath(QStringLiteral("plain.mp3"))), plain);

    const QString retagged = encode(QStringLiteral("retagged.mp3"),
                                    {QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-metadata"),
                                     QStringLiteral("title=Anderer Titel"), QStringLiteral("-write_id3v1"),
                                     QStringLiteral("1")});
    EXPECT_EQ(computeAudioIdentity(retagged), plain);
    const QString untagged = encode(QStringLiteral("untagged.mp3"), {QStringLiteral("-id3v2_version"), QStringLiteral("0")});
    EXPECT_EQ(computeAudioIdentity(untagged), plain);

    // The encoder's Info frame is an ordinary frame to the identity.
    const Result noInfo = computeAudioIdentity(
        encode(QStringLiteral("noinfo.mp3"), {QStringLiteral("-write_xing"), QStringLiteral("0")}));
    ASSERT_TRUE(noInfo);
    EXPECT_EQ(noInfo->frames, plain->frames - 1);
}

}  // namespace
}  // namespace marovelle
