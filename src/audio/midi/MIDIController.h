#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/midi/ControlEvent.h"
#include "audio/midi/ControllerUsageEvent.h"
#include "audio/midi/ControllerProfile.h"
#include "audio/midi/DeckLayerNotice.h"
#include "audio/midi/MIDIBinding.h"
#include "audio/midi/MIDIControllerDevice.h"
#include "audio/midi/MIDIEventDelivery.h"
#include "audio/midi/MIDIFeedback.h"
#include "audio/midi/MIDIMonitor.h"
#include "audio/midi/MIDIRouter.h"

namespace marovelle {

class BackgroundWork;
class Clock;
class ControllerUsage;
class CrowdControllerSignal;
class DJEngine;
class DJSettings;
class MIDIInputBuffer;
class MidiClient;
class MidiInputPort;
class MidiOutputPort;
class RealtimeWake;

// The program's one connection to a hardware DJ controller (the application owns it; main
// thread). It picks a device (the one chosen last, else the first a profile knows, else the
// first), connects its source, routes what arrives through the device's profile with the user's
// bindings laid over it, and hands the resulting control events to `handler`. Along the way it
// feeds the activity monitor, the usage statistics and the controller's lights.
class MIDIController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList devices READ devices NOTIFY availableDevicesChanged)
    Q_PROPERTY(QString activeDevice READ activeDeviceName NOTIFY stateChanged)
    Q_PROPERTY(bool connectionFailed READ connectionFailed NOTIFY stateChanged)
    Q_PROPERTY(bool softTakeover READ softTakeover WRITE setSoftTakeover NOTIFY stateChanged)

public:
    struct Services {
        DJSettings& settings;
        Clock& clock;
        BackgroundWork& work;
        ControllerUsage* usage = nullptr;
        CrowdControllerSignal* crowd = nullptr;
        // Makes the MIDI client off the main thread; the system's by default.
        std::function<std::shared_ptr<MidiClient>()> makeClient;
        std::function<ControllerProfile::Loaded()> loadProfiles;
        // The haptic pulse of a completed learn.
        std::function<void()> confirmPulse;
        QString appVersion;  // the application's version text
        int osMajor = 0;
    };

    explicit MIDIController(Services services, QObject* parent = nullptr);
    ~MIDIController() override;

    QStringList devices() const { return m_devices; }
    const std::vector<MIDIControllerDevice>& availableDevices() const { return m_availableDevices; }
    const std::optional<ControllerProfile>& activeProfile() const { return m_activeProfile; }
    const std::optional<QString>& activeDevice() const { return m_activeDevice; }
    QString activeDeviceName() const { return m_activeDevice.value_or(QString()); }
    const std::optional<QString>& selectedDeviceID() const { return m_selectedDeviceID; }
    const MIDIBindings& mappings() const { return m_mappings; }
    const QStringList& profileIssues() const { return m_profileIssues; }
    bool connectionFailed() const { return m_connectionFailed; }
    const std::optional<QUuid>& connectionNotice() const { return m_connectionNotice; }
    // Empty until loaded.
    const std::vector<ControllerProfile>& profiles() const { return m_profiles; }
    bool isStarted() const { return m_started; }
    bool isConnected() const { return m_connectedSource.has_value(); }
    // What the router runs: the active profile with the user's bindings laid over it.
    const std::optional<ControllerProfile>& routedProfile() const { return m_router.profile(); }

    MIDIMonitor& monitor() { return m_monitor; }
    MIDIFeedback& feedback() { return m_feedback; }
    DeckLayerNotice& deckLayerNotice() { return m_deckLayerNotice; }
    const MIDIRouter& router() const { return m_router; }

    // Follows the setting; loads the profiles once and makes the client when there is none yet.
    void start();
    void refresh();
    void selectDevice(const QString& id);
    void disconnect(bool lost);
    void reloadProfiles();
    bool softTakeover() const { return m_router.softTakeoverEnabled; }
    void setSoftTakeover(bool on);

    // Receivers of the control events and the software's values for soft takeover; the DJ
    // console installs both while it is shown and then asks for a resync.
    std::function<void(const ControlEvent&)> handler;
    std::function<std::optional<double>(DJControl)> softwareValue;
    void resync();
    // Drives a control without MIDI: no routing, no takeover, not counted.
    void inject(DJControl control, double value);

    // Learn mode and bindings.
    const std::optional<DJControl>& learning() const { return m_learning; }
    void setLearning(std::optional<DJControl> control);
    void clearBinding(DJControl control);
    void resetBindings();

    // The engine whose decks the lights show; its ticks push them.
    void attachEngine(DJEngine* engine);
    void pushLights();

    // Main thread: routes the batches the MIDI thread has parsed since the last call.
    void drainInput();
    void handle(const std::vector<MIDIMessage>& messages, std::int64_t generation);

    static constexpr double layerNoticeSeconds = 6.0;

signals:
    void availableDevicesChanged();
    void profileIssuesChanged();
    void stateChanged();
    void learningChanged();

private:
    void clientReady(std::shared_ptr<MidiClient> client);
    void connectTo(const MIDIControllerDevice& device, bool lost);
    std::vector<std::uint32_t> destinations(const QString& name, std::uint32_t endpoint);
    void releaseHeld();
    void saveMappings();
    void rebuildRouter();
    void learnStep(const std::vector<MIDIMessage>& messages);
    ControllerUsageEvent::Mapping mappingKind() const;
    void reportConnection(const QString& deviceName);
    void deliver(const ControlEvent& event);
    double mediaTime() const;

    Services m_services;
    QStringList m_devices;
    std::vector<MIDIControllerDevice> m_availableDevices;
    std::optional<ControllerProfile> m_activeProfile;
    std::optional<QString> m_activeDevice;
    std::optional<DJControl> m_learning;
    std::optional<QString> m_selectedDeviceID;
    MIDIBindings m_mappings;
    QStringList m_profileIssues;
    bool m_connectionFailed = false;
    std::optional<QUuid> m_connectionNotice;
    MIDIMonitor m_monitor;
    MIDIFeedback m_feedback;
    DeckLayerNotice m_deckLayerNotice;
    MIDIRouter m_router;
    std::vector<ControllerProfile> m_profiles;
    std::shared_ptr<MidiClient> m_client;
    std::unique_ptr<RealtimeWake> m_wake;
    std::unique_ptr<MIDIInputBuffer> m_inputBuffer;
    std::unique_ptr<MidiInputPort> m_port;
    std::unique_ptr<MidiOutputPort> m_outputPort;
    bool m_started = false;
    bool m_starting = false;
    std::optional<std::uint32_t> m_connectedSource;
    std::vector<std::uint32_t> m_connectedDestinations;
    std::int64_t m_generation = 0;
    MIDIEventDelivery m_delivery;
    std::optional<QString> m_preferredDeviceID;
    bool m_enabled = false;
    std::vector<ControlEvent> m_events;
    QPointer<DJEngine> m_engine;
};

}  // namespace marovelle
