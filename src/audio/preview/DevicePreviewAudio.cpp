#include "audio/preview/DevicePreviewAudio.h"

#include "audio/core/TrackAudio.h"

#include <algorithm>

namespace marovelle {

struct DevicePreviewAudio::Render {
    static constexpr int kChunk = 4096;
    std::shared_ptr<CuePreviewVoice> voice = std::make_shared<CuePreviewVoice>();
    std::unique_ptr<float[]> left{new float[kChunk]};
    std::unique_ptr<float[]> right{new float[kChunk]};
    double rate = 0;

    void operator()(float* out, int channels, std::uint32_t frames) {
        std::fill(out, out + static_cast<std::size_t>(channels) * frames, 0.0f);
        voice->applyCommands();
        for (std::uint32_t done = 0; done < frames;) {
            const int n = static_cast<int>(std::min<std::uint32_t>(frames - done, kChunk));
            std::fill(left.get(), left.get() + n, 0.0f);
            std::fill(right.get(), right.get() + n, 0.0f);
            voice->renderPreview(left.get(), right.get(), n, rate);
            for (int k = 0; k < n; ++k) {
                float* frame = out + static_cast<std::size_t>(done + k) * channels;
                frame[0] = left[k];
                if (channels > 1)
                    frame[1] = right[k];
            }
            done += static_cast<std::uint32_t>(n);
        }
        voice->publishState();
    }
};

std::expected<std::unique_ptr<DevicePreviewAudio>, AudioStreamError> DevicePreviewAudio::open(
    AudioHardware& hardware, const AudioOutputDevice& device, std::shared_ptr<TrackAudio> track) {
    std::unique_ptr<DevicePreviewAudio> audio(new DevicePreviewAudio());
    audio->uid_ = device.uid;
    audio->render_ = std::make_unique<Render>();
    Render* render = audio->render_.get();
    auto stream = hardware.openOutputStream(device.id, AudioStreamFormat{},
                                            [render](float* out, int channels, std::uint32_t frames) {
                                                (*render)(out, channels, frames);
                                            });
    if (!stream)
        return std::unexpected(stream.error());
    render->rate = (*stream)->sampleRate();
    audio->stream_ = std::move(*stream);
    audio->control_ = std::make_unique<CuePreviewAudio>(render->voice, std::move(track));
    audio->control_->setVolume(0);
    if (!audio->control_->load(0))
        return std::unexpected(AudioStreamError::startFailed);
    return audio;
}

DevicePreviewAudio::~DevicePreviewAudio() { stop(); }

std::optional<QString> DevicePreviewAudio::currentDevice() const { return uid_; }
double DevicePreviewAudio::currentTime() const { return control_->currentTime(); }
void DevicePreviewAudio::setCurrentTime(double seconds) { control_->setCurrentTime(seconds); }
double DevicePreviewAudio::duration() const { return control_->duration(); }
void DevicePreviewAudio::setVolume(float volume) { control_->setVolume(volume); }
bool DevicePreviewAudio::isPlaying() const { return control_->isPlaying(); }

bool DevicePreviewAudio::play() {
    if (control_->isStopped() || !stream_)
        return false;
    if (!stream_->isRunning() && !stream_->start())
        return false;
    return control_->play();
}

void DevicePreviewAudio::pause() { control_->pause(); }

void DevicePreviewAudio::stop() {
    if (!stream_)
        return;
    // Once the stream stopped nothing reads the track any more.
    stream_->stop();
    stream_.reset();
    control_->stop();
}

} // namespace marovelle
