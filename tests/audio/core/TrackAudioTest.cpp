#include "audio/core/TrackAudio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioFileReader.h"
#include "platform/audio/GeneratedAudio.h"

namespace marovelle {
namespace {

// Serves prepared frames. With a gate, every read waits for a permit from the test; a read can
// be made to fail.
class ScriptedReader : public AudioFileReader {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int permits = 0;
        int entered = 0;

        void allow(int reads = 1) {
            std::lock_guard lock(mutex);
            permits += reads;
            changed.notify_all();
        }
        bool waitEntered(int reads) {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= reads; });
        }
    };

    ScriptedReader(std::vector<float> frames, int channels, std::int64_t statedLength, double rate = 44100)
        : frames_(std::move(frames)), channels_(channels), length_(statedLength), rate_(rate) {}

    double sampleRate() const override { return rate_; }
    int channelCount() const override { return channels_; }
    std::int64_t frameLength() const override { return length_; }

    std::expected<std::int64_t, AudioFileError> read(std::span<float> out) override {
        ++reads_;
        if (gate) {
            std::unique_lock lock(gate->mutex);
            ++gate->entered;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->permits > 0; });
            --gate->permits;
        }
        if (failOnRead == reads_)
            return std::unexpected(AudioFileError::readFailed);
        const size_t count = std::min(out.size(), frames_.size() - position_);
        std::copy_n(frames_.begin() + std::ptrdiff_t(position_), count, out.begin());
        position_ += count;
        return std::int64_t(count / size_t(channels_));
    }

    std::shared_ptr<Gate> gate;
    int failOnRead = 0;

private:
    std::vector<float> frames_;
    int channels_;
    std::int64_t length_;
    double rate_;
    size_t position_ = 0;
    int reads_ = 0;
};

// Stereo frames whose left sample tells its frame number (in steps of 1/65536, a quiet ramp).
std::vector<float> numberedFrames(std::int64_t count) {
    std::vector<float> frames(size_t(count) * 2);
    for (std::int64_t i = 0; i < count; ++i) {
        frames[size_t(i) * 2] = float(i % 1000) / 1000.0f;
        frames[size_t(i) * 2 + 1] = -float(i % 1000) / 1000.0f;
    }
    return frames;
}

std::shared_ptr<TrackAudio> openScripted(std::unique_ptr<ScriptedReader> reader) {
    auto audio = TrackAudio::open(QStringLiteral("/music/scripted.wav"), std::move(reader));
    EXPECT_TRUE(audio.has_value());
    return audio ? *audio : nullptr;
}

std::int64_t decodedFrames(const TrackAudio& audio) {
    return audio.decoded()->load(std::memory_order_acquire);
}

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// After decoding ended: the frames read match the numbered ramp and 4 zero frames follow.
void expectEndedAt(const TrackAudio& audio, std::int64_t frames) {
    EXPECT_TRUE(audio.isComplete());
    ASSERT_EQ(decodedFrames(audio), frames);
    const std::int16_t* s = audio.samples();
    for (std::int64_t i : {std::int64_t(0), frames / 2, frames - 1})
        if (i >= 0 && i < frames) {
            EXPECT_EQ(s[i * 2], TrackAudio::sampleFromFloat(float(i % 1000) / 1000.0f)) << i;
            EXPECT_EQ(s[i * 2 + 1], TrackAudio::sampleFromFloat(-float(i % 1000) / 1000.0f)) << i;
        }
    for (std::int64_t i = frames * 2; i < (frames + TrackAudio::guardFrames) * 2; ++i)
        EXPECT_EQ(s[i], 0) << i;
}

TEST(TrackAudio, SampleScaleRoundsAndLimits) {
    const struct {
        float in;
        std::int16_t out;
    } cases[] = {
        {1.0f, 29195},
        {-1.0f, -29195},
        {1.2f, 32767},
        {-1.2f, -32768},
        {0.5f, 14598},  // 14597.698… rounds up
        {1.0f / 58390.79f, 1},  // exactly half a step rounds away from zero
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    std::vector<float> frames;
    for (const auto& c : cases) {
        EXPECT_EQ(TrackAudio::sampleFromFloat(c.in), c.out) << c.in;
        frames.push_back(c.in);
    }
    // The same numbers through a decode of a mono file: both sides carry the one channel.
    const auto audio = openScripted(std::make_unique<ScriptedReader>(frames, 1, std::int64_t(frames.size())));
    audio->decode();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(audio->samples()[i * 2], cases[i].out) << i;
        EXPECT_EQ(audio->samples()[i * 2 + 1], cases[i].out) << i;
    }
}

TEST(TrackAudio, PublishesEachChunkAsItIsDecodedAndStopsAfterTheCurrentOneWhenCancelled) {
    const std::int64_t total = 3 * TrackAudio::chunkFrames + 100;
    auto reader = std::make_unique<ScriptedReader>(numberedFrames(total), 2, total);
    auto gate = std::make_shared<ScriptedReader::Gate>();
    reader->gate = gate;
    const auto audio = openScripted(std::move(reader));
    EXPECT_EQ(audio->frameCapacity(), total);
    std::thread decoder([&] { audio->decode(); });

    ASSERT_TRUE(gate->waitEntered(1));
    EXPECT_EQ(decodedFrames(*audio), 0);
    gate->allow();
    ASSERT_TRUE(waitUntil([&] { return decodedFrames(*audio) == TrackAudio::chunkFrames; }));
    EXPECT_FALSE(audio->isComplete());
    EXPECT_EQ(audio->samples()[(TrackAudio::chunkFrames - 1) * 2],
              TrackAudio::sampleFromFloat(float((TrackAudio::chunkFrames - 1) % 1000) / 1000.0f));

    // The decoder waits inside the second read: cancelling lets that chunk finish, no more.
    ASSERT_TRUE(gate->waitEntered(2));
    audio->cancel();
    gate->allow(5);
    decoder.join();
    expectEndedAt(*audio, 2 * TrackAudio::chunkFrames);

    int reports = 0;
    audio->decode([&] { ++reports; });  // ended: nothing more happens but the report
    EXPECT_EQ(decodedFrames(*audio), 2 * TrackAudio::chunkFrames);
    EXPECT_EQ(reports, 1);
}

TEST(TrackAudio, EndsEarlyButCompleteOnReadErrorsAndShortFiles) {
    const std::int64_t total = 2 * TrackAudio::chunkFrames + 10;
    const struct {
        const char* name;
        std::int64_t available;  // frames the reader really has
        std::int64_t stated;     // frames the file claims
        int failOnRead;
        std::int64_t expected;
    } cases[] = {
        {"whole file", total, total, 0, total},
        {"read error in the second chunk", total, total, 2, TrackAudio::chunkFrames},
        {"read error at once", total, total, 1, 0},
        {"file shorter than stated", 1000, total, 0, 1000},
        {"file longer than stated", total, 5000, 0, 5000},
        {"no length", total, 0, 0, 0},
        {"negative length", total, -7, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = std::make_unique<ScriptedReader>(numberedFrames(c.available), 2, c.stated);
        reader->failOnRead = c.failOnRead;
        const auto audio = openScripted(std::move(reader));
        EXPECT_EQ(audio->frameCapacity(), std::max<std::int64_t>(c.stated, 0));
        std::vector<std::pair<std::int64_t, bool>> reports;
        audio->decode([&] { reports.emplace_back(decodedFrames(*audio), audio->isComplete()); });
        expectEndedAt(*audio, c.expected);
        // Whoever waits for the decode hears of its end exactly once, after the last chunk.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), std::make_pair(c.expected, true));
        EXPECT_EQ(std::ranges::count(reports, true, &std::pair<std::int64_t, bool>::second), 1);
    }
}

TEST(TrackAudio, DecodesRealFilesToStereoAtTheFileRate) {
    const struct {
        QString path;
        double rate;
        std::int64_t frames;
        std::int16_t leftPeak, rightPeak;
    } cases[] = {
        {test::stereoSine(QStringLiteral("wav")), 44100, 88200, 14598, 7299},
        {test::generateAudio(QStringLiteral("mono-48k.flac"), QStringLiteral("0.5*sin(2*PI*440*t)"), 48000, 1.0),
         48000, 48000, 14598, 14598},
        // Channels beyond the second are ignored.
        {test::generateAudio(QStringLiteral("three-22k.wav"), QStringLiteral("0.1|0.2|0.3"), 22050, 0.5), 22050, 11025,
         2920, 5839},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto audio = TrackAudio::open(c.path);
        ASSERT_TRUE(audio.has_value());
        const TrackAudio& a = **audio;
        EXPECT_EQ(a.url(), c.path);
        EXPECT_EQ(a.sampleRate(), c.rate);
        EXPECT_EQ(a.frameCapacity(), c.frames);
        EXPECT_EQ(decodedFrames(a), 0);
        (*audio)->decode();
        EXPECT_TRUE(a.isComplete());
        ASSERT_EQ(decodedFrames(a), c.frames);
        std::int16_t left = 0, right = 0;
        bool sidesEqual = true;
        for (std::int64_t i = 0; i < c.frames; ++i) {
            left = std::max(left, a.samples()[i * 2]);
            right = std::max(right, a.samples()[i * 2 + 1]);
            sidesEqual = sidesEqual && a.samples()[i * 2] == a.samples()[i * 2 + 1];
        }
        EXPECT_NEAR(left, c.leftPeak, 2);
        EXPECT_NEAR(right, c.rightPeak, 2);
        EXPECT_EQ(sidesEqual, c.leftPeak == c.rightPeak);
    }
}

TEST(TrackAudio, ATruncatedFileDecodesWhatIsThere) {
    const QString cut = test::truncatedCopy(test::stereoSine(QStringLiteral("wav")), 0.5);
    const auto audio = TrackAudio::open(cut);
    ASSERT_TRUE(audio.has_value());
    (*audio)->decode();
    EXPECT_TRUE((*audio)->isComplete());
    EXPECT_NEAR(double(decodedFrames(**audio)), 44100.0, 100.0);
}

TEST(TrackAudio, RefusesFilesWithoutAudio) {
    const QString text = QDir(test::tempRoot()).filePath(QStringLiteral("not-audio.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF? Nein, nur Text.\n");
    file.close();
    for (const QString& path : {text, QDir(test::tempRoot()).filePath(QStringLiteral("gone.flac"))}) {
        const auto audio = TrackAudio::open(path);
        ASSERT_FALSE(audio.has_value());
        EXPECT_EQ(audio.error(), AudioFileError::cannotOpen);
    }
}

TEST(TrackAudio, WaveformBinsFollowTheRate) {
    const struct {
        double rate, binsPerSecond;
        std::int64_t size;
    } cases[] = {{44100, 100, 441}, {48000, 100, 480}, {8000, 100, 80}, {5000, 100, 64}, {44100, 0, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(TrackAudio::waveformBinSize(c.rate, c.binsPerSecond), c.size) << c.rate << " " << c.binsPerSecond;

    const auto twoSeconds = TrackAudio::open(test::stereoSine(QStringLiteral("wav")));
    ASSERT_TRUE(twoSeconds.has_value());
    EXPECT_FALSE((*twoSeconds)->makeWaveform(100, true).waveform) << "nothing decoded yet";
    (*twoSeconds)->decode();
    const auto result = (*twoSeconds)->makeWaveform(100, false);
    ASSERT_TRUE(result.waveform);
    EXPECT_FALSE(result.estimatedBPM);
    const Waveform& w = *result.waveform;
    ASSERT_EQ(w.amplitude.size(), 200u);
    EXPECT_EQ(w.low.size(), 200u);
    EXPECT_FALSE(w.loudness);
    // A steady 1 kHz tone: full level throughout, its energy in the mid band.
    EXPECT_NEAR(w.amplitude[100], 1.0f, 0.01f);
    EXPECT_GT(w.mid[100], 0.5f);
    EXPECT_NEAR(w.low[100] + w.mid[100] + w.high[100], 1.0f, 1e-4f);

    const auto oneSecond = TrackAudio::open(
        test::generateAudio(QStringLiteral("one-second.wav"), QStringLiteral("0.5*sin(2*PI*440*t)"), 44100, 1.0));
    ASSERT_TRUE(oneSecond.has_value());
    (*oneSecond)->decode();
    ASSERT_EQ(decodedFrames(**oneSecond), 44100);
    const auto none = (*oneSecond)->makeWaveform(100, true);
    EXPECT_FALSE(none.waveform);
    EXPECT_FALSE(none.estimatedBPM);

    (*twoSeconds)->cancel();
    EXPECT_FALSE((*twoSeconds)->makeWaveform(100, true).waveform);
}

TEST(TrackAudio, AWaveformPassFollowingTheDecodingEqualsOneAfterIt) {
    // Five chunks and a piece, let through one read at a time while the pass follows.
    const std::int64_t frames = TrackAudio::chunkFrames * 5 + 1000;
    auto gated = std::make_unique<ScriptedReader>(numberedFrames(frames), 2, frames);
    const auto gate = std::make_shared<ScriptedReader::Gate>();
    gated->gate = gate;
    const auto following = openScripted(std::move(gated));
    const auto after = openScripted(std::make_unique<ScriptedReader>(numberedFrames(frames), 2, frames));
    ASSERT_TRUE(following && after);

    TrackAudio::WaveformResult followed;
    std::optional<double> tempo;
    std::optional<BeatGrid::Result> grid;
    std::optional<TrackAudio::WaveformHalf> lower, upper;
    std::thread pass([&] { followed = following->makeWaveform(100, false, true); });
    std::thread halves([&] {
        lower = following->makeWaveformHalf(100, false, true);
        upper = following->makeWaveformHalf(100, true, true);
    });
    std::optional<BeatGrid::Onsets> onsets;
    std::thread tempoPass([&] {
        tempo = following->estimateTempo(100, true);
        grid = following->detectBeatGrid(120, true);
        onsets = following->measureOnsets(true);
    });
    std::thread decoding([&] { following->decode(); });
    for (int read = 1; read <= 6; ++read) {
        ASSERT_TRUE(gate->waitEntered(read));
        gate->allow();
    }
    decoding.join();
    pass.join();
    halves.join();
    tempoPass.join();

    after->decode();
    const auto expected = after->makeWaveform(100, true);
    ASSERT_TRUE(followed.waveform && expected.waveform);
    EXPECT_EQ(followed.waveform->amplitude.size(), size_t(frames / 441));
    Waveform same = *followed.waveform;
    same.id = expected.waveform->id;  // every pass names its waveform anew
    EXPECT_EQ(same, *expected.waveform);
    ASSERT_TRUE(lower && upper);
    auto joined = TrackAudio::joinWaveform(*lower, *upper);
    ASSERT_TRUE(joined) << "two halves make the whole";
    joined->id = expected.waveform->id;
    EXPECT_EQ(*joined, *expected.waveform);
    EXPECT_EQ(tempo, expected.estimatedBPM);
    EXPECT_EQ(grid.has_value(), after->detectBeatGrid(120).has_value());
    EXPECT_EQ(onsets.has_value(), after->measureOnsets().has_value());
}

TEST(TrackAudio, ACancelEndsAPassWaitingForTheDecoding) {
    const std::int64_t frames = TrackAudio::chunkFrames * 4;
    auto gated = std::make_unique<ScriptedReader>(numberedFrames(frames), 2, frames);
    const auto gate = std::make_shared<ScriptedReader::Gate>();
    gated->gate = gate;
    const auto audio = openScripted(std::move(gated));
    ASSERT_TRUE(audio);
    std::thread decoding([&] { audio->decode(); });
    gate->allow(2);
    ASSERT_TRUE(gate->waitEntered(3));
    std::optional<TrackAudio::WaveformResult> result;
    std::thread pass([&] { result = audio->makeWaveform(100, true, true); });
    audio->cancel();
    pass.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->waveform);
    gate->allow(1);
    decoding.join();
}

TEST(TrackAudio, FindsTempoAndGridOfAKickTrack) {
    // Half a minute of kicks at 120 BPM.
    const auto audio = TrackAudio::open(test::generateAudio(
        QStringLiteral("kicks-120.flac"),
        QStringLiteral("if(lt(mod(t\\,0.5)\\,0.05)\\,0.9*sin(2*PI*60*t)*exp(-mod(t\\,0.5)*40)\\,0)"), 44100, 30.0));
    ASSERT_TRUE(audio.has_value());
    EXPECT_FALSE((*audio)->detectBeatGrid(120)) << "nothing decoded yet";
    (*audio)->decode();
    const auto result = (*audio)->makeWaveform(100, true);
    ASSERT_TRUE(result.waveform);
    EXPECT_EQ(result.waveform->amplitude.size(), 3000u);
    ASSERT_TRUE(result.estimatedBPM);
    EXPECT_NEAR(*result.estimatedBPM, 120.0, 1.0);
    EXPECT_EQ((*audio)->estimateTempo(100), result.estimatedBPM) << "the estimate alone is the same";
    auto joined = TrackAudio::joinWaveform(*(*audio)->makeWaveformHalf(100, false), *(*audio)->makeWaveformHalf(100, true));
    ASSERT_TRUE(joined);
    joined->id = result.waveform->id;
    EXPECT_EQ(*joined, *result.waveform) << "so is the waveform made in halves";
    const auto grid = (*audio)->detectBeatGrid(120);
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->bpm, 120.0, 0.5);
    // Measured first and fitted to the tempo later, the grid is the same.
    const auto onsets = (*audio)->measureOnsets();
    ASSERT_TRUE(onsets);
    const auto fitted = BeatGrid::detectInOnsets(*onsets, 120);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->result, *grid);
}

}  // namespace
}  // namespace marovelle
