#pragma once

#include "audio/output/AudioOutputDevice.h"
#include "audio/preview/CuePreviewAudio.h"
#include "audio/preview/PreviewAudio.h"
#include "platform/audio/AudioHardware.h"

#include <QString>

#include <expected>
#include <memory>

namespace marovelle {

class TrackAudio;

// A library preview on an output device of its own: a preview voice rendered by a stream on
// that device. The stream is stopped before anything it reads is released.
class DevicePreviewAudio final : public PreviewAudio {
public:
    static std::expected<std::unique_ptr<DevicePreviewAudio>, AudioStreamError> open(
        AudioHardware& hardware, const AudioOutputDevice& device, std::shared_ptr<TrackAudio> track);
    ~DevicePreviewAudio() override;

    std::optional<QString> currentDevice() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;
    void setVolume(float volume) override;
    bool isPlaying() const override;
    bool play() override;
    void pause() override;
    void stop() override;

private:
    struct Render;
    DevicePreviewAudio() = default;

    QString uid_;
    std::unique_ptr<Render> render_;
    std::unique_ptr<CuePreviewAudio> control_;
    std::unique_ptr<AudioOutputStream> stream_;
};

} // namespace marovelle
