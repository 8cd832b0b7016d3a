#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <memory>

namespace marovelle {

// Writes interleaved float audio to an MPEG-4 audio file ("m4a"): AAC at a bit rate, or
// Apple Lossless at 24 bits. One thread at a time; errors come back as German-free system
// texts from the encoder.
class AudioFileEncoder {
public:
    struct Format {
        double sampleRate = 44100;
        int channels = 2;         // 1 or 2
        bool lossless = false;
        int bitrateKbps = 256;    // AAC only
    };

    static std::expected<std::unique_ptr<AudioFileEncoder>, QString> create(const QString& path, const Format& format);
    ~AudioFileEncoder();
    AudioFileEncoder(const AudioFileEncoder&) = delete;
    AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

    // `frames` frames of `channels` interleaved floats.
    std::expected<void, QString> write(const float* interleaved, int frames);
    // Flushes the encoder and closes the file; later writes fail.
    std::expected<void, QString> finish();
    std::int64_t framesWritten() const { return written_; }

private:
    struct State;
    explicit AudioFileEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::int64_t written_ = 0;
};

}  // namespace marovelle
