#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

#include "audio/midi/ControllerAudio.h"

namespace marovelle {

class AudioDeviceWatcher;
class DJSettings;
class MIDIController;

// Publishes the one piece of controller sound-card advice the audio settings show, and follows
// MIDI devices, output devices and the DJ settings once watching. Main thread.
class ControllerAudioAdvisor : public QObject {
    Q_OBJECT

public:
    ControllerAudioAdvisor(DJSettings& settings, MIDIController& midi, AudioDeviceWatcher& watcher,
                           QObject* parent = nullptr);

    const std::optional<ControllerAudio::Advice>& advice() const { return m_advice; }
    bool isWatching() const { return m_watching; }

    void startWatching();
    void evaluate();
    // Sets the controller's sound card up as its profile lays it out (only for `adopt` advice).
    void adopt();
    // Remembers the advice's key as dismissed; the next candidate, if any, is advised instead.
    void dismiss();
    // The MIDI controller's loaded profiles, else the profiles loaded once from disk.
    std::vector<ControllerProfile> profiles();

    // Injected for tests: the profile loader, and the haptic pulse after an adoption.
    std::function<ControllerProfile::Loaded()> loadProfiles = [] { return ControllerProfile::loadAll(); };
    std::function<void()> confirmPulse;

signals:
    void adviceChanged();

private:
    void scheduleEvaluation();

    DJSettings& m_settings;
    MIDIController& m_midi;
    AudioDeviceWatcher& m_watcher;
    std::optional<ControllerAudio::Advice> m_advice;
    bool m_watching = false;
    bool m_scheduled = false;
    std::optional<std::vector<ControllerProfile>> m_diskProfiles;
};

}  // namespace marovelle
