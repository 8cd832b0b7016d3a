#include "audio/midi/MIDIController.h"

namespace marovelle {

void MIDIController::setAvailableDevices(std::vector<MIDIControllerDevice> devices) {
    m_availableDevices = std::move(devices);
    emit availableDevicesChanged();
}

void MIDIController::setProfileIssues(const QStringList& issues) {
    m_profileIssues = issues;
    emit profileIssuesChanged();
}

}  // namespace marovelle
