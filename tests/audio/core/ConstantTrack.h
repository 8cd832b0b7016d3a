#pragma once

#include "audio/core/CuePreviewVoice.h"
#include "audio/core/TrackAudio.h"
#include "platform/audio/AudioFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace marovelle::test {

// A mono file of constant level.
class ConstantReader : public AudioFileReader {
public:
    ConstantReader(std::int64_t frames, double rate) : frames_(frames), rate_(rate) {}
    double sampleRate() const override { return rate_; }
    int channelCount() const override { return 1; }
    std::int64_t frameLength() const override { return frames_; }
    std::expected<std::int64_t, AudioFileError> read(std::span<float> out) override {
        const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(out.size()), frames_ - position_);
        std::fill_n(out.begin(), count, 0.5f);
        position_ += count;
        return count;
    }

private:
    std::int64_t frames_;
    double rate_;
    std::int64_t position_ = 0;
};

// Fully decoded.
inline std::shared_ptr<TrackAudio> constantTrack(std::int64_t frames = 48000, double rate = 48000) {
    auto track = TrackAudio::open(QStringLiteral("constant.wav"), std::make_unique<ConstantReader>(frames, rate));
    EXPECT_TRUE(track.has_value());
    (*track)->decode();
    return *track;
}

// One render callback of the voice alone.
inline void renderVoice(CuePreviewVoice& voice, int frames, double rate = 48000) {
    std::vector<float> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
    voice.applyCommands();
    voice.renderPreview(l.data(), r.data(), frames, rate);
    voice.publishState();
}

} // namespace marovelle::test
