#include "audio/midi/ControllerAudioAdvisor.h"

#include "audio/djsettings/DJSettings.h"
#include "audio/midi/MIDIController.h"
#include "audio/output/AudioDeviceWatcher.h"

#include <QTimer>

namespace marovelle {

ControllerAudioAdvisor::ControllerAudioAdvisor(DJSettings& settings, MIDIController& midi, AudioDeviceWatcher& watcher,
                                               QObject* parent)
    : QObject(parent), m_settings(settings), m_midi(midi), m_watcher(watcher) {}

void ControllerAudioAdvisor::startWatching() {
    if (!m_watching) {
        m_watching = true;
        m_watcher.start();
        connect(&m_midi, &MIDIController::availableDevicesChanged, this, &ControllerAudioAdvisor::scheduleEvaluation);
        connect(&m_midi, &MIDIController::profileIssuesChanged, this, &ControllerAudioAdvisor::scheduleEvaluation);
        connect(&m_watcher, &AudioDeviceWatcher::outputsChanged, this, &ControllerAudioAdvisor::scheduleEvaluation);
        connect(&m_watcher, &AudioDeviceWatcher::defaultIDChanged, this, &ControllerAudioAdvisor::scheduleEvaluation);
        connect(&m_settings, &DJSettings::changed, this, &ControllerAudioAdvisor::scheduleEvaluation);
    }
    evaluate();
}

// Any number of changes within one turn of the event loop lead to one evaluation.
void ControllerAudioAdvisor::scheduleEvaluation() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        evaluate();
    });
}

std::vector<ControllerProfile> ControllerAudioAdvisor::profiles() {
    if (!m_midi.profiles().empty())
        return m_midi.profiles();
    if (!m_diskProfiles)
        m_diskProfiles = loadProfiles ? loadProfiles().profiles : std::vector<ControllerProfile>{};
    return *m_diskProfiles;
}

void ControllerAudioAdvisor::evaluate() {
    ControllerAudio::Selection selection;
    selection.outputUID = m_settings.outputDeviceUID();
    selection.masterChannel = m_settings.masterChannel();
    selection.routing = m_settings.headphoneRouting();
    selection.headphoneChannel = m_settings.headphoneChannel();
    selection.headphoneDeviceUID = m_settings.headphoneDeviceUID();
    if (const auto id = m_watcher.defaultID()) {
        for (const AudioOutputDevice& d : m_watcher.outputs())
            if (d.id == *id) {
                selection.systemOutputUID = d.uid;
                break;
            }
    }
    QStringList midiNames;
    for (const MIDIControllerDevice& d : m_midi.availableDevices())
        midiNames.push_back(d.name);
    const std::set<QString> dismissed(m_settings.dismissedAudioAdvice().begin(), m_settings.dismissedAudioAdvice().end());
    // There is no macOS here, so no profile's "unsupported from macOS" mark applies.
    auto advice = ControllerAudio::advise(midiNames, profiles(), m_watcher.outputs(), selection, dismissed, std::nullopt);
    if (advice != m_advice) {
        m_advice = std::move(advice);
        emit adviceChanged();
    }
}

void ControllerAudioAdvisor::adopt() {
    if (!m_advice)
        return;
    const auto* adopt = std::get_if<ControllerAudio::Adopt>(&m_advice->kind);
    if (!adopt)
        return;
    const ControllerAudio::Adopt chosen = *adopt;
    m_settings.batchingOutput = true;
    m_settings.setOutputDeviceUID(chosen.output.uid);
    m_settings.setMasterChannel(chosen.layout.master.empty() ? 0 : chosen.layout.master.front() - 1);
    m_settings.setHeadphoneChannel(chosen.layout.headphones.empty() ? 2 : chosen.layout.headphones.front() - 1);
    m_settings.setHeadphoneRouting(HeadphoneRouting::channels);
    m_settings.endOutputBatch();
    if (confirmPulse)
        confirmPulse();
    evaluate();
}

void ControllerAudioAdvisor::dismiss() {
    if (!m_advice)
        return;
    m_settings.dismissAudioAdvice(m_advice->key());
    evaluate();
}

}  // namespace marovelle
