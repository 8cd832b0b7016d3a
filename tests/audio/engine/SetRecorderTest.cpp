#include "audio/engine/SetRecorder.h"

#include "audio/sets/RecordingFailure.h"
#include "platform/audio/AudioFileDecoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace marovelle {
namespace {

TEST(SetRecorderTest, WritesWhatTheRingTookAndKeepsARecordingThatLostAudioWithAWarning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Mix.m4a"));
    SetRecorder recorder;
    ASSERT_TRUE(recorder.start(path, 256, 44100, 2, true));
    EXPECT_EQ(recorder.start(path, 256, 44100, 2, true).error(), description(RecordingFailure::alreadyRecording));

    // Faster than the 20 ms drain can keep up with: the ring overflows.
    std::vector<float> left(44100, 0.5f), right(44100, -0.5f);
    for (int round = 0; round < 100 && recorder.ring().dropped() == 0; ++round)
        recorder.ring().capture(left.data(), right.data(), 44100);
    ASSERT_GT(recorder.ring().dropped(), 0);
    const std::int64_t dropped = recorder.ring().dropped();
    const SetRecorder::Progress progress = recorder.finish();
    EXPECT_EQ(progress.url, std::optional(path));
    EXPECT_FALSE(progress.error);
    ASSERT_TRUE(progress.warning);
    EXPECT_EQ(*progress.warning, SetRecorder::lostText(double(dropped) / 44100));
    EXPECT_TRUE(progress.warning->contains(QString::asprintf("%.1f", double(dropped) / 44100)));

    auto file = AudioFileDecoder::open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)->frameLength(), std::int64_t(progress.seconds * 44100)) << "every captured frame is in the file";

    EXPECT_EQ(recorder.finish().url, std::nullopt) << "nothing runs any more";
    EXPECT_EQ(recorder.start(path, 256, 0, 2, false).error(), description(RecordingFailure::noAudio));
    EXPECT_FALSE(recorder.start(dir.filePath(QStringLiteral("missing/Mix.m4a")), 256, 44100, 2, false));
}

} // namespace
} // namespace marovelle
