#include <gtest/gtest.h>

#include "library/analysis/FfmpegAnalysisPass.h"
#include "library/analysis/FfmpegEncodePass.h"
#include "platform/process/ToolDiscovery.h"
#include "support/TestSupport.h"
#include "platform/work/BackgroundWork.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <limits>
#include <mutex>

namespace marovelle {
namespace {

// The values that follow each occurrence of `option`.
QStringList valuesOf(const QStringList& arguments, const QString& option) {
    QStringList values;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option)
            values << arguments[i + 1];
    return values;
}

ProcessingOptions optionsFor(AudioFormat format) {
    ProcessingOptions options;
    options.format = format;
    return options;
}

TEST(FfmpegEncodePassTest, CodecArgumentsPerFormatAndQuality) {
    using F = AudioFormat;
    using Q = AudioQuality;
    EXPECT_EQ(codecArguments(F::mp3, Q::best),
              (QStringList{"-c:a", "libmp3lame", "-q:a", "0", "-id3v2_version", "3", "-write_id3v1", "1"}));
    EXPECT_EQ(codecArguments(F::mp3, Q::k192),
              (QStringList{"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3", "-write_id3v1", "1"}));
    EXPECT_EQ(codecArguments(F::m4a, Q::best), (QStringList{"-c:a", "aac", "-b:a", "320k", "-movflags", "+faststart"}));
    EXPECT_EQ(codecArguments(F::m4a, Q::k128), (QStringList{"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"}));
    EXPECT_EQ(codecArguments(F::opus, Q::best), (QStringList{"-c:a", "libopus", "-b:a", "256k"}));
    EXPECT_EQ(codecArguments(F::opus, Q::k320), (QStringList{"-c:a", "libopus", "-b:a", "256k"}));
    EXPECT_EQ(codecArguments(F::opus, Q::k256), (QStringList{"-c:a", "libopus", "-b:a", "256k"}));
    EXPECT_EQ(codecArguments(F::flac, Q::k128), (QStringList{"-c:a", "flac", "-compression_level", "8"}));
    EXPECT_EQ(codecArguments(F::wav, Q::k320), (QStringList{"-c:a", "pcm_s16le"}));
}

TEST(FfmpegEncodePassTest, FullArgumentListForAnMp3WithCoverCutsAndLimiter) {
    TrackTags tags{QStringLiteral("Titel"), QStringLiteral("Künstler"), QStringLiteral("Album"), QStringLiteral("2024"),
                   3, 12, QStringLiteral("Kommentar"), 127.5};
    const ProcessingPlan plan{0.97, 7.1, 3.3, true};
    EXPECT_EQ(encodeArguments(QStringLiteral("/in/a.ogg"), QStringLiteral("/in/cover.png"), QStringLiteral("/out/a.mp3"),
                              tags, plan, ProcessingOptions{}),
              (QStringList{"-y", "-hide_banner", "-nostats", "-loglevel", "error", "-progress", "pipe:1", "-i", "/in/a.ogg",
                           "-i", "/in/cover.png", "-map", "0:a:0", "-map", "1:v:0", "-c:v", "mjpeg", "-q:v", "2",
                           "-disposition:v:0", "attached_pic", "-vf", "crop='min(iw,ih)':'min(iw,ih)'",
                           "-metadata:s:v", "title=Album cover", "-metadata:s:v", "comment=Cover (front)", "-af",
                           "atrim=start=0.970:end=7.100,asetpts=PTS-STARTPTS,volume=3.300dB,"
                           "alimiter=limit=0.891:attack=5:release=100:level=false",
                           "-c:a", "libmp3lame", "-b:a", "320k", "-id3v2_version", "3", "-write_id3v1", "1", "-ar",
                           "44100", "-map_metadata", "-1", "-metadata", "title=Titel", "-metadata",
                           QStringLiteral("artist=Künstler"), "-metadata", "album=Album", "-metadata", "date=2024",
                           "-metadata", "track=3/12", "-metadata", "comment=Kommentar", "-metadata", "TBPM=128",
                           "-metadata", "encoded_by=Marovelle", "/out/a.mp3"}));
}

TEST(FfmpegEncodePassTest, CoverOnlyWhereTheFormatAndSettingsAllowIt) {
    const QString cover = QStringLiteral("/c.jpg");
    for (const AudioFormat format : {AudioFormat::wav, AudioFormat::opus}) {
        const QStringList a = encodeArguments("/i", cover, "/o", {}, {}, optionsFor(format));
        EXPECT_EQ(valuesOf(a, "-map"), QStringList{"0:a:0"});
        EXPECT_FALSE(a.contains(cover));
    }
    ProcessingOptions noThumbnail;
    noThumbnail.embedThumbnail = false;
    EXPECT_EQ(valuesOf(encodeArguments("/i", cover, "/o", {}, {}, noThumbnail), "-map"), QStringList{"0:a:0"});
    EXPECT_EQ(valuesOf(encodeArguments("/i", std::nullopt, "/o", {}, {}, ProcessingOptions{}), "-map"),
              QStringList{"0:a:0"});

    const QStringList m4a = encodeArguments("/i", cover, "/o", {}, {}, optionsFor(AudioFormat::m4a));
    EXPECT_EQ(valuesOf(m4a, "-map"), (QStringList{"0:a:0", "1:v:0"}));
    EXPECT_EQ(valuesOf(m4a, "-vf"), QStringList{"crop='min(iw,ih)':'min(iw,ih)'"});
    EXPECT_TRUE(valuesOf(m4a, "-metadata:s:v").isEmpty());

    ProcessingOptions unsquared = optionsFor(AudioFormat::flac);
    unsquared.squareCover = false;
    EXPECT_TRUE(valuesOf(encodeArguments("/i", cover, "/o", {}, {}, unsquared), "-vf").isEmpty());
}

TEST(FfmpegEncodePassTest, FiltersFollowThePlan) {
    const auto filters = [](const ProcessingPlan& plan) {
        return valuesOf(encodeArguments("/i", std::nullopt, "/o", {}, plan, ProcessingOptions{}), "-af");
    };
    EXPECT_EQ(filters({0, 8.1, 0, false}), QStringList{"atrim=start=0.000:end=8.100,asetpts=PTS-STARTPTS"});
    EXPECT_EQ(filters({0.5, std::nullopt, 0, false}), QStringList{"atrim=start=0.500,asetpts=PTS-STARTPTS"});
    EXPECT_EQ(filters({0, std::nullopt, 0.04, false}), QStringList{});
    EXPECT_EQ(filters({0, std::nullopt, -0.05, false}), QStringList{"volume=-0.050dB"});
    EXPECT_EQ(filters({0, std::nullopt, 0, true}), QStringList{"alimiter=limit=0.891:attack=5:release=100:level=false"});
    EXPECT_FALSE(encodeArguments("/i", std::nullopt, "/o", {}, {}, ProcessingOptions{}).contains("-af"));

    ProcessingOptions opus = optionsFor(AudioFormat::opus);
    EXPECT_TRUE(valuesOf(encodeArguments("/i", std::nullopt, "/o", {}, {}, opus), "-ar").isEmpty());
    ProcessingOptions native;
    native.resample44k = false;
    EXPECT_TRUE(valuesOf(encodeArguments("/i", std::nullopt, "/o", {}, {}, native), "-ar").isEmpty());
}

TEST(FfmpegEncodePassTest, TagsBecomeMetadataEntries) {
    const auto metadata = [](const TrackTags& tags, AudioFormat format = AudioFormat::mp3) {
        QStringList entries = valuesOf(encodeArguments("/i", std::nullopt, "/o", tags, {}, optionsFor(format)), "-metadata");
        EXPECT_EQ(entries.takeLast(), QStringLiteral("encoded_by=Marovelle"));
        return entries;
    };
    EXPECT_EQ(metadata({}), QStringList{"title="});
    EXPECT_EQ(metadata({"T", QString(), QString(), QString(), 3, std::nullopt, QString(), std::nullopt}),
              (QStringList{"title=T", "track=3"}));
    EXPECT_EQ(metadata({"T", "a=b", std::nullopt, std::nullopt, 3, 12, std::nullopt, std::nullopt}),
              (QStringList{"title=T", "artist=a=b", "track=3/12"}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TempoCase {
        AudioFormat format;
        double bpm;
        QStringList expected;
    };
    const TempoCase tempi[] = {
        {AudioFormat::mp3, 127.5, {"title=", "TBPM=128"}},  {AudioFormat::opus, 127.5, {"title=", "BPM=128"}},
        {AudioFormat::flac, 127.5, {"title=", "BPM=128"}},  {AudioFormat::m4a, 127.5, {"title="}},
        {AudioFormat::wav, 127.5, {"title="}},              {AudioFormat::mp3, -0.5, {"title=", "TBPM=-1"}},
        {AudioFormat::mp3, nan, {"title="}},                {AudioFormat::mp3, 1e19, {"title="}},
    };
    for (const TempoCase& c : tempi) {
        TrackTags tags;
        tags.bpm = c.bpm;
        EXPECT_EQ(metadata(tags, c.format), c.expected) << c.format.rawValue().toStdString() << " " << c.bpm;
    }
}

TEST(FfmpegEncodePassTest, ProgressLinesBecomeFractions) {
    std::vector<double> seen;
    const EncodeProgress record = [&seen](double f) { seen.push_back(f); };
    for (const char* line : {"out_time_us=2000000", "out_time_us=N/A", "out_time_us=-5", "out_time_us=9000000",
                             "progress=continue", "frame=12", "Error while decoding", "progress=end"})
        progressFromLine(QString::fromLatin1(line), 4.0, record);
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.0, 1.0, 1.0}));

    EXPECT_DOUBLE_EQ(encodeProgressDuration({1, 7.1, 0, false}, 100), 6.1);
    EXPECT_DOUBLE_EQ(encodeProgressDuration({1, std::nullopt, 0, false}, 100), 99);
    EXPECT_DOUBLE_EQ(encodeProgressDuration({2, std::nullopt, 0, false}, 2.05), 0.1);
    EXPECT_DOUBLE_EQ(encodeProgressDuration({}, std::numeric_limits<double>::quiet_NaN()), 0.1);

    // The progress the installed ffmpeg printed while encoding 6.13 s of audio.
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/ffmpeg/encode-progress.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    seen.clear();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        progressFromLine(line, encodeProgressDuration({0.97, 7.1, 0, false}, 9), record);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0], 0.0);
    EXPECT_NEAR(seen[1], 4.076168 / 6.13, 1e-6);
    EXPECT_NEAR(seen[2], 6.139841 / 6.13 > 1 ? 1.0 : 6.139841 / 6.13, 1e-6);
    EXPECT_EQ(seen[3], 1.0);
}

class FfmpegEncodeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_TRUE(found) << "ffmpeg is needed (scripts/setup installs it)";
        ffmpeg = *found;
        folder = test::tempRoot() + QStringLiteral("/ffmpeg-encode");
        QDir().mkpath(folder);
    }

    void run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess p;
        p.start(program, arguments);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        if (output)
            *output = p.readAllStandardOutput();
    }

    QString ffmpeg;
    QString folder;
    BackgroundWork work;
};

TEST_F(FfmpegEncodeRunTest, ConvertsWithCutsGainTagsAndCover) {
    // 1 s silence, 6 s of a sine at -20 dBFS, 2 s silence; a 300 × 200 cover.
    const QString source = folder + QStringLiteral("/source.ogg");
    run(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "sine=f=440:d=6:sample_rate=44100,volume=-20dB:precision=double,adelay=1000,apad=pad_dur=2", "-filter:a",
                 "pan=stereo|c0=c0|c1=c0", "-c:a", "libvorbis", "-q:a", "8", source});
    const QString cover = folder + QStringLiteral("/cover.png");
    run(ffmpeg, {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=300x200", "-frames:v", "1", cover});

    const AnalysisPassResult pass = runAnalysisPass(ffmpeg, source, -45.0, ProcessStreamer::create(work)).result();
    ASSERT_TRUE(pass.measurement) << pass.result.errorText.toStdString();
    const auto [plan, analysis] = pass.measurement->processingPlan(ProcessingOptions{});
    ASSERT_TRUE(plan.trimEnd);
    ASSERT_GT(plan.gain, 5);

    std::mutex lock;
    std::vector<double> fractions;
    const QString output = folder + QStringLiteral("/out.mp3");
    TrackTags tags{QStringLiteral("Prüfton"), QStringLiteral("Marovelle"), std::nullopt, QStringLiteral("2026"), 1, 2,
                   std::nullopt, 120.4};
    const ProcessResult result = encodeTrack(ffmpeg, source, cover, output, tags, plan, pass.measurement->duration,
                                             ProcessingOptions{}, ProcessStreamer::create(work),
                                             [&](double f) {
                                                 std::lock_guard guard(lock);
                                                 fractions.push_back(f);
                                             })
                                     .result();
    ASSERT_EQ(result.status, 0) << result.errorText.toStdString();
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);

    const AnalysisPassResult encoded = runAnalysisPass(ffmpeg, output, -45.0, ProcessStreamer::create(work)).result();
    ASSERT_TRUE(encoded.measurement);
    EXPECT_NEAR(encoded.measurement->duration, *plan.trimEnd - plan.trimStart, 0.06);
    ASSERT_TRUE(encoded.measurement->loudness);
    EXPECT_NEAR(*encoded.measurement->loudness, -11.0, 0.5);

    QByteArray probe;
    run(*findExecutable(QStringLiteral("ffprobe")),
        {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", output}, &probe);
    const QJsonObject info = QJsonDocument::fromJson(probe).object();
    const QJsonObject format = info.value("format").toObject().value("tags").toObject();
    EXPECT_EQ(format.value("title").toString(), QStringLiteral("Prüfton"));
    EXPECT_EQ(format.value("artist").toString(), QStringLiteral("Marovelle"));
    EXPECT_EQ(format.value("track").toString(), QStringLiteral("1/2"));
    EXPECT_EQ(format.value("TBPM").toString(), QStringLiteral("120"));
    EXPECT_EQ(format.value("encoded_by").toString(), QStringLiteral("Marovelle"));
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject picture = streams[1].toObject();
    EXPECT_EQ(picture.value("codec_name").toString(), QStringLiteral("mjpeg"));
    EXPECT_EQ(picture.value("width").toInt(), 200);
    EXPECT_EQ(picture.value("height").toInt(), 200);
}

TEST_F(FfmpegEncodeRunTest, AFailedRunReturnsTheToolsStatusAndText) {
    const ProcessResult result =
        encodeTrack(ffmpeg, folder + QStringLiteral("/missing.wav"), std::nullopt, folder + QStringLiteral("/x.mp3"), {}, {},
                    10, ProcessingOptions{}, ProcessStreamer::create(work), {})
            .result();
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("No such file"))) << result.errorText.toStdString();
}

}  // namespace
}  // namespace marovelle
