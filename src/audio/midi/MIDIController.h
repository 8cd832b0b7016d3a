#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "audio/midi/ControllerProfile.h"

namespace marovelle {

// A MIDI source the controller can connect to.
struct MIDIControllerDevice {
    QString id;
    QString name;
    std::uint32_t endpoint = 0;
    bool operator==(const MIDIControllerDevice&) const = default;
};

// The program's MIDI client (main thread; the application owns the one instance): the
// connected MIDI devices and the loaded profiles.
class MIDIController : public QObject {
    Q_OBJECT

public:
    explicit MIDIController(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<MIDIControllerDevice>& availableDevices() const { return m_availableDevices; }
    void setAvailableDevices(std::vector<MIDIControllerDevice> devices);
    const QStringList& profileIssues() const { return m_profileIssues; }
    void setProfileIssues(const QStringList& issues);
    // Empty until loaded.
    const std::vector<ControllerProfile>& profiles() const { return m_profiles; }
    void setProfiles(std::vector<ControllerProfile> profiles) { m_profiles = std::move(profiles); }

signals:
    void availableDevicesChanged();
    void profileIssuesChanged();

private:
    std::vector<MIDIControllerDevice> m_availableDevices;
    QStringList m_profileIssues;
    std::vector<ControllerProfile> m_profiles;
};

}  // namespace marovelle
