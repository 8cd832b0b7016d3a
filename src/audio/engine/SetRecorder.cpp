#include "audio/engine/SetRecorder.h"

#include "audio/sets/RecordingFailure.h"
#include "platform/audio/AudioFileEncoder.h"
#include "text/TextLookup.h"

namespace marovelle {

SetRecorder::SetRecorder() : chunk_(std::size_t(kChunkFrames) * 2) {}

SetRecorder::~SetRecorder() { finish(); }

QString SetRecorder::lostText(double seconds) {
    return localizedText(QStringLiteral("Die Aufnahme hat %.1f Sekunden verloren, weil der Datenträger nicht nachkam."))
        .replace(QStringLiteral("%.1f"), QString::asprintf("%.1f", seconds));
}

std::expected<void, QString> SetRecorder::start(const QString& url, int bitrateKbps, double rate, int channels,
                                                bool lossless) {
    std::unique_lock lock(lock_);
    if (file_ || drainer_.joinable())
        return std::unexpected(description(RecordingFailure::alreadyRecording));
    if (!(rate > 0) || channels < 1)
        return std::unexpected(description(RecordingFailure::noAudio));
    auto file = AudioFileEncoder::create(url, {rate, std::min(channels, 2), lossless, bitrateKbps});
    if (!file)
        return std::unexpected(file.error());
    file_ = std::move(*file);
    url_ = url;
    failure_.reset();
    rate_ = rate;
    ring_.begin();
    lock.unlock();
    drainer_ = std::jthread([this](std::stop_token stop) {
        std::mutex idle;
        std::unique_lock wait(idle);
        while (!stop.stop_requested()) {
            wake_.wait_for(wait, stop, std::chrono::milliseconds(kDrainMs), [] { return false; });
            drain();
        }
    });
    return {};
}

void SetRecorder::drain() {
    // The frames count as taken even when the write fails; a broken file takes nothing more.
    for (;;) {
        const int n = ring_.take(chunk_.data(), kChunkFrames);
        if (n < 1)
            return;
        std::lock_guard lock(lock_);
        if (!file_)
            continue;
        if (const auto written = file_->write(chunk_.data(), n); !written) {
            failure_ = written.error();
            file_->finish();
            file_.reset();
        }
    }
}

SetRecorder::Progress SetRecorder::finish() {
    ring_.end();
    if (drainer_.joinable()) {
        drainer_.request_stop();
        drainer_.join();
    }
    drain();
    std::lock_guard lock(lock_);
    if (file_) {
        if (const auto closed = file_->finish(); !closed && !failure_)
            failure_ = closed.error();
        file_.reset();
    }
    Progress progress;
    progress.url = std::exchange(url_, std::nullopt);
    progress.seconds = double(ring_.captured()) / rate_;
    progress.error = std::exchange(failure_, std::nullopt);
    if (progress.url && ring_.dropped() > 0)
        progress.warning = lostText(double(ring_.dropped()) / rate_);
    return progress;
}

SetRecorder::Reading SetRecorder::read() const {
    std::lock_guard lock(lock_);
    return {url_, failure_, double(ring_.captured()) / rate_};
}

} // namespace marovelle
