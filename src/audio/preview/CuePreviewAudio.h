#pragma once

#include "audio/core/CuePreviewVoice.h"
#include "audio/output/CuePreviewPath.h"
#include "audio/preview/PreviewAudio.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace marovelle {

class TrackAudio;

// One library track played on the DJ headphone path through a cue preview voice. Single use:
// after stop every call is ignored.
class CuePreviewAudio final : public PreviewAudio {
public:
    static constexpr int kReapDelayMs = 250;

    CuePreviewAudio(std::shared_ptr<CuePreviewVoice> voice, std::shared_ptr<TrackAudio> audio);
    ~CuePreviewAudio() override = default;

    std::optional<QString> currentDevice() const override { return kCuePreviewOutputID; }
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    double duration() const override;
    void setVolume(float volume) override;
    bool isPlaying() const override;
    bool play() override;
    void pause() override;
    void stop() override;

    // Sends the load at `seconds`; false when the voice's queue refused it.
    bool load(double seconds = 0);

    // What stop does again 0.25 s later: a refused unload is sent once more (only while the voice
    // still reads this track), then retired tracks the render let go of are freed.
    static void finishStop(CuePreviewVoice& voice, const std::weak_ptr<TrackAudio>& audio);

    const std::shared_ptr<CuePreviewVoice>& voice() const { return voice_; }
    bool isStopped() const { return stopped_; }

private:
    std::shared_ptr<CuePreviewVoice> voice_;
    std::shared_ptr<TrackAudio> audio_;
    bool requested_ = false;
    std::uint64_t playSerial_ = 0;
    bool stopped_ = false;
};

} // namespace marovelle
