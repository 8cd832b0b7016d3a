#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// A playing library preview, on a device of its own or on the DJ headphone path.
class PreviewAudio {
public:
    virtual ~PreviewAudio() = default;

    // Identifier of the output the audio plays on.
    virtual std::optional<QString> currentDevice() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual double duration() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool isPlaying() const = 0;
    // Starts or resumes; false when it cannot.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // For good.
    virtual void stop() = 0;
};

} // namespace marovelle
