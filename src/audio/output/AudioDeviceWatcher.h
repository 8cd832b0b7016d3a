#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/output/AudioOutputDevice.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

// Keeps the output device list and the default output up to date for the whole program
// (main thread; the application owns the one watcher). A burst of hardware notifications leads to one refresh 0.35 s after the last.
class AudioDeviceWatcher : public QObject {
    Q_OBJECT

public:
    AudioDeviceWatcher(AudioHardware& hardware, Clock& clock, QObject* parent = nullptr);
    ~AudioDeviceWatcher() override;

    const std::vector<AudioOutputDevice>& outputs() const { return outputs_; }
    std::optional<std::uint32_t> defaultID() const { return defaultID_; }
    bool listening() const { return listening_; }

    // Refreshes now; the first call also starts listening to the hardware.
    void start();
    void refresh();
    void scheduleRefresh();

    static constexpr int debounceMilliseconds = 350;

signals:
    void outputsChanged();
    void defaultIDChanged();

private:
    AudioHardware& hardware_;
    std::vector<AudioOutputDevice> outputs_;
    std::optional<std::uint32_t> defaultID_;
    bool listening_ = false;
    ClockTimer pending_;
    std::vector<AudioHardware::ListenerToken> tokens_;
};

}  // namespace marovelle
