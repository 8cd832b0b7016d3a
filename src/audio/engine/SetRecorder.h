#pragma once

#include "audio/core/RecorderRing.h"

#include <QString>

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace marovelle {

class AudioFileEncoder;

// Records the limited master to a file: the render thread fills the ring, a thread of the
// recorder's own empties it into the encoder every 20 ms in chunks of at most 8192 frames.
// Start, finish and read run on the main thread.
class SetRecorder {
public:
    static constexpr int kChunkFrames = 8192;
    static constexpr int kDrainMs = 20;

    struct Progress {
        std::optional<QString> url;
        double seconds = 0;
        std::optional<QString> error;    // the file could not be written
        std::optional<QString> warning;  // audio was lost while the disk lagged; the file is good otherwise
    };

    SetRecorder();
    ~SetRecorder();
    SetRecorder(const SetRecorder&) = delete;
    SetRecorder& operator=(const SetRecorder&) = delete;

    RecorderRing& ring() { return ring_; }

    // Opens the file and starts capturing; an error text when it cannot.
    std::expected<void, QString> start(const QString& url, int bitrateKbps, double rate, int channels, bool lossless);
    // Stops capturing, writes out what was captured and closes the file.
    Progress finish();

    struct Reading {
        std::optional<QString> url;
        std::optional<QString> failure;
        double seconds = 0;
    };
    Reading read() const;

    // The text for audio lost while the disk lagged.
    static QString lostText(double seconds);

private:
    void drain();

    RecorderRing ring_;
    mutable std::mutex lock_;
    std::unique_ptr<AudioFileEncoder> file_;
    std::optional<QString> url_;
    std::optional<QString> failure_;
    double rate_ = 44100;
    std::vector<float> chunk_;
    std::condition_variable_any wake_;
    std::jthread drainer_;
};

} // namespace marovelle
