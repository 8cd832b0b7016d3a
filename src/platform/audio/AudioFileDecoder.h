#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/audio/AudioFileReader.h"

namespace marovelle {

// Any audio file FFmpeg can read (WAV, AIFF, MP3, FLAC, Ogg, M4A, …), decoded in order into
// interleaved floats with the file's channels at the rate of its first decoded packets.
class AudioFileDecoder final : public AudioFileReader {
public:
    // Opens the file and its best sound track; nothing is decoded yet.
    static std::expected<std::unique_ptr<AudioFileDecoder>, AudioFileError> open(const QString& path);
    // The picture embedded in the file (its cover), as encoded image bytes; none when the file
    // has none or cannot be read.
    static std::optional<QByteArray> embeddedPicture(const QString& path);

    // What the container says of itself, without decoding: its length in seconds (0 when it
    // gives none) and its global tags in file order, keys lower-cased.
    struct ContainerInfo {
        double seconds = 0;
        std::vector<std::pair<QString, QString>> tags;
    };
    static std::optional<ContainerInfo> containerInfo(const QString& path);

    ~AudioFileDecoder() override;
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    double sampleRate() const override;
    int channelCount() const override;
    std::int64_t frameLength() const override;
    std::expected<std::int64_t, AudioFileError> read(std::span<float> out) override;

private:
    struct State;
    explicit AudioFileDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace marovelle
