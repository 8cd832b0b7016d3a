#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "platform/audio/AudioFileError.h"

namespace marovelle {

// A source of an audio file's frames as interleaved floats at the file's own rate, read in order.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    virtual double sampleRate() const = 0;
    // At least 1.
    virtual int channelCount() const = 0;
    // Length in frames as the file states it (may be an estimate for some formats); 0 when unknown.
    virtual std::int64_t frameLength() const = 0;

    // Fills `out` (a whole number of frames of channelCount() floats) from the current position.
    // Returns the frames written; fewer than asked only at the end, 0 once the end is reached.
    virtual std::expected<std::int64_t, AudioFileError> read(std::span<float> out) = 0;
};

}  // namespace marovelle
