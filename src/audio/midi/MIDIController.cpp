#include "audio/midi/MIDIController.h"

#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/midi/ControllerUsage.h"
#include "audio/midi/FeedbackLights.h"
#include "audio/midi/MIDIInputBuffer.h"
#include "audio/midi/MIDILearn.h"
#include "audio/midi/MIDIMappingStore.h"
#include "library/settings/StoredValue.h"
#include "platform/midi/MidiClient.h"
#include "platform/midi/RealtimeWake.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "text/TextLookup.h"

#include <algorithm>

namespace marovelle {

namespace {
const QString kSelectedDevice = QStringLiteral("midiSelectedDevice");
const QString kSoftTakeover = QStringLiteral("djSoftTakeover");

// Shortest text that reads back as the same number, with ".0" on whole numbers.
QString valueText(double v) {
    QString t = QString::number(v, 'g', 17);
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(v, 'g', precision);
        if (candidate.toDouble() == v) {
            t = candidate;
            break;
        }
    }
    if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(QStringLiteral("inf")) && !t.contains(QStringLiteral("nan")))
        t += QStringLiteral(".0");
    return t;
}
}  // namespace

MIDIController::MIDIController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_monitor(m_services.clock), m_feedback(m_services.clock),
      m_deckLayerNotice(m_services.clock, layerNoticeSeconds) {
    if (!m_services.makeClient)
        m_services.makeClient = [] { return std::shared_ptr<MidiClient>(MidiClient::system(QStringLiteral("Marovelle"))); };
    if (!m_services.loadProfiles)
        m_services.loadProfiles = [] { return ControllerProfile::loadAll(); };
    auto defaults = stored::userDefaults();
    m_preferredDeviceID = stored::text(defaults.value(kSelectedDevice));
    m_router.softTakeoverEnabled = stored::boolean(defaults.value(kSoftTakeover)).value_or(true);
    m_events.reserve(1024);
    connect(&m_services.settings, &DJSettings::midiEnabledChanged, this, [this](bool on) {
        m_enabled = on;
        if (on)
            start();
        else
            disconnect(false);
    });
}

MIDIController::~MIDIController() {
    // The input port goes first: its MIDI threads end before the buffer they write to.
    m_port.reset();
}

void MIDIController::setSoftTakeover(bool on) {
    m_router.softTakeoverEnabled = on;
    stored::userDefaults().setValue(kSoftTakeover, on);
    emit stateChanged();
}

// MARK: start and scan

void MIDIController::start() {
    m_enabled = m_services.settings.midiEnabled();
    if (!m_enabled)
        return;
    if (m_started) {
        refresh();
        return;
    }
    if (m_starting)
        return;
    m_starting = true;
    if (m_profiles.empty()) {
        auto loaded = m_services.loadProfiles();
        m_profiles = std::move(loaded.profiles);
        m_profileIssues = loaded.problems;
        emit profileIssuesChanged();
    }
    m_services.work.run(BackgroundWork::Priority::normal, m_services.makeClient, this,
                        [this](std::shared_ptr<MidiClient> client) { clientReady(std::move(client)); });
}

void MIDIController::clientReady(std::shared_ptr<MidiClient> client) {
    m_starting = false;
    if (client) {
        m_wake = std::make_unique<RealtimeWake>();
        connect(m_wake.get(), &RealtimeWake::woken, this, &MIDIController::drainInput);
        m_inputBuffer = std::make_unique<MIDIInputBuffer>(m_wake.get());
        m_port = client->makeInputPort(localizedText(QStringLiteral("Marovelle Eingang")), *m_inputBuffer);
    }
    if (!client || !m_port) {
        m_inputBuffer.reset();
        m_wake.reset();
        m_connectionFailed = true;
        emit stateChanged();
        return;
    }
    m_client = std::move(client);
    m_outputPort = m_client->makeOutputPort(localizedText(QStringLiteral("Marovelle Ausgang")));
    m_feedback.setPort(m_outputPort.get());
    m_client->changed = [this] { refresh(); };
    m_client->watch(m_services.clock);
    m_connectionFailed = false;
    m_started = true;
    emit stateChanged();
    refresh();
}

void MIDIController::reloadProfiles() {
    auto loaded = m_services.loadProfiles();
    m_profiles = std::move(loaded.profiles);
    m_profileIssues = loaded.problems;
    emit profileIssuesChanged();
    disconnect(false);
    start();
}

void MIDIController::refresh() {
    if (!m_started)
        return;
    const auto list = MIDIControllerDevice::currentSources(*m_client);
    if (list != m_availableDevices) {
        m_availableDevices = list;
        QStringList names;
        for (const auto& d : list)
            names.push_back(d.name);
        m_devices = names;
        emit availableDevicesChanged();
    }
    if (!m_enabled || !m_services.settings.midiEnabled())
        return;

    std::optional<MIDIControllerDevice> chosen;
    if (m_preferredDeviceID) {
        const auto it = std::ranges::find_if(list, [&](const auto& d) { return d.id == *m_preferredDeviceID; });
        if (it != list.end())
            chosen = *it;
    } else {
        const auto it = std::ranges::find_if(list, [&](const auto& d) { return ControllerProfile::matching(d.name, m_profiles).has_value(); });
        if (it != list.end())
            chosen = *it;
        else if (!list.empty())
            chosen = list.front();
    }
    const auto stillListed = [&](std::uint32_t endpoint) {
        return std::ranges::any_of(list, [&](const auto& d) { return d.endpoint == endpoint; });
    };
    if (!chosen) {
        if (m_connectedSource)
            disconnect(!stillListed(*m_connectedSource));
        return;
    }
    const auto dest = destinations(chosen->name, chosen->endpoint);
    if (m_connectedSource && *m_connectedSource == chosen->endpoint) {
        if (dest == m_connectedDestinations)
            return;
        m_connectedDestinations = dest;
        m_feedback.configure(m_activeProfile, dest);
        emit stateChanged();
        resync();
        if (m_services.usage)
            m_services.usage->configurationChanged(mappingKind(), m_feedback.isEnabled());
        return;
    }
    connectTo(*chosen, m_connectedSource ? !stillListed(*m_connectedSource) : false);
}

void MIDIController::selectDevice(const QString& id) {
    if (std::ranges::none_of(m_availableDevices, [&](const auto& d) { return d.id == id; }))
        return;
    m_preferredDeviceID = id;
    refresh();
}

std::vector<std::uint32_t> MIDIController::destinations(const QString& name, std::uint32_t endpoint) {
    const auto sources = m_client->sources();
    const auto source = std::ranges::find_if(sources, [&](const auto& s) { return s.ref == endpoint; });
    const std::uint32_t entity = source != sources.end() ? source->entity : 0;
    std::vector<MidiEndpoint> all;
    for (const MidiEndpoint& d : m_client->destinations())
        if (d.ref != 0)
            all.push_back(d);
    const auto named = [&](const std::vector<MidiEndpoint>& among) {
        std::vector<std::uint32_t> out;
        for (const auto& d : among)
            if (d.name == name)
                out.push_back(d.ref);
        return out;
    };
    std::vector<MidiEndpoint> same;
    for (const auto& d : all)
        if (entity != 0 && d.entity == entity)
            same.push_back(d);
    // Without a device of its own among the destinations (a virtual port pair made by two
    // clients), the source's name must point at exactly one destination.
    if (same.empty()) {
        const auto byName = named(all);
        const auto sameNamedSources = std::ranges::count_if(sources, [&](const auto& s) { return s.name == name; });
        return byName.size() == 1 && sameNamedSources == 1 ? byName : std::vector<std::uint32_t>{};
    }
    if (same.size() == 1)
        return {same.front().ref};
    const auto byName = named(same);
    return byName.size() == 1 ? byName : std::vector<std::uint32_t>{};
}

void MIDIController::connectTo(const MIDIControllerDevice& device, bool lost) {
    disconnect(lost);
    m_preferredDeviceID = device.id;
    stored::userDefaults().setValue(kSelectedDevice, device.id);
    m_selectedDeviceID = device.id;
    m_activeDevice = device.name;
    m_activeProfile = ControllerProfile::matching(device.name, m_profiles);
    auto defaults = stored::userDefaults();
    m_mappings = MIDIMappingStore::loadMappings(device.id, defaults);
    rebuildRouter();
    m_inputBuffer->restart(m_generation);
    if (!m_port->connect(device.endpoint, m_generation)) {
        disconnect(false);
        m_connectionFailed = true;
        emit stateChanged();
        return;
    }
    m_connectionFailed = false;
    m_connectedSource = device.endpoint;
    m_connectedDestinations = destinations(device.name, device.endpoint);
    m_feedback.configure(m_activeProfile, m_connectedDestinations);
    m_connectionNotice = QUuid::createUuid();
    emit stateChanged();
    resync();
    reportConnection(device.name);
}

void MIDIController::disconnect(bool lost) {
    if (m_services.usage)
        m_services.usage->disconnected(lost);
    ++m_generation;
    if (m_inputBuffer)
        m_inputBuffer->restart(m_generation);
    if (m_connectedSource && m_port)
        m_port->disconnect(*m_connectedSource);
    m_connectedSource.reset();
    m_connectedDestinations.clear();
    releaseHeld();
    setLearning(std::nullopt);
    m_deckLayerNotice.clear();
    m_feedback.reset();
    m_activeProfile.reset();
    m_activeDevice.reset();
    m_selectedDeviceID.reset();
    m_mappings.clear();
    m_router.load(std::nullopt);
    emit stateChanged();
}

// MARK: input

void MIDIController::drainInput() {
    if (!m_inputBuffer)
        return;
    m_inputBuffer->drain([this](const std::vector<MIDIMessage>& batch, std::int64_t generation) { handle(batch, generation); });
}

void MIDIController::handle(const std::vector<MIDIMessage>& messages, std::int64_t generation) {
    if (!m_enabled || !m_services.settings.midiEnabled() || generation != m_generation || !m_connectedSource)
        return;
    if (m_learning) {
        learnStep(messages);
        return;
    }
    m_events.clear();
    int unrecognised = 0;
    const MIDIRouter::SoftwareValue* provider = softwareValue ? &softwareValue : nullptr;
    for (const MIDIMessage& m : messages) {
        const std::size_t before = m_events.size();
        m_router.handle(m, m_events, provider);
        const bool known = m_router.isKnown(m);
        m_monitor.record(m, m_events.size() > before ? std::optional(m_events[before].control) : std::nullopt, known);
        if (!known)
            ++unrecognised;
    }
    if (m_services.usage)
        m_services.usage->recordControls(m_events, unrecognised);
    if (std::ranges::any_of(m_events, [](const ControlEvent& e) { return djcontrol::isDeckLayer(e.control); }))
        m_feedback.forgetSent();
    m_delivery.process(m_events);
    for (const ControlEvent& e : m_events)
        deliver(e);
}

void MIDIController::deliver(const ControlEvent& event) {
    if (handler)
        handler(event);
}

void MIDIController::releaseHeld() {
    for (const ControlEvent& e : m_delivery.releaseAll())
        deliver(e);
}

void MIDIController::inject(DJControl control, double value) {
    m_monitor.showInjected(djcontrol::label(control) + QStringLiteral(" = ") + valueText(value));
    if (handler)
        handler(ControlEvent{control, value, djcontrol::defaultKind(control), std::nullopt, false});
}

// MARK: learn and bindings

void MIDIController::setLearning(std::optional<DJControl> control) {
    const auto old = m_learning;
    m_learning = control;
    if (control && control != old)
        releaseHeld();
    if (old != control)
        emit learningChanged();
}

void MIDIController::learnStep(const std::vector<MIDIMessage>& messages) {
    for (const MIDIMessage& m : messages) {
        m_monitor.record(m, std::nullopt, m_router.isKnown(m));
        const auto binding = MIDILearn::learnBinding(m.status, m.data1, m.data2, *m_learning, m_activeProfile);
        if (!binding)
            continue;
        std::erase_if(m_mappings, [&](const auto& entry) { return entry.second == *binding; });
        m_mappings[*m_learning] = *binding;
        setLearning(std::nullopt);
        saveMappings();
        if (m_services.usage && m_services.usage->enabled()) {
            m_services.usage->rollOver();
            m_services.usage->add(ControllerUsageMetric::mapping, 1);
        }
        if (m_services.confirmPulse)
            m_services.confirmPulse();
        return;
    }
}

void MIDIController::clearBinding(DJControl control) {
    m_mappings.erase(control);
    saveMappings();
}

void MIDIController::resetBindings() {
    m_mappings.clear();
    saveMappings();
}

void MIDIController::rebuildRouter() { m_router.load(MIDILearn::mergeBindings(m_activeProfile, m_mappings)); }

void MIDIController::saveMappings() {
    releaseHeld();
    rebuildRouter();
    emit stateChanged();
    if (!m_selectedDeviceID)
        return;
    auto defaults = stored::userDefaults();
    MIDIMappingStore::writeDevice(*m_selectedDeviceID, m_mappings, defaults);
    if (m_services.usage)
        m_services.usage->configurationChanged(mappingKind(), m_feedback.isEnabled());
}

// MARK: lights

double MIDIController::mediaTime() const { return double(m_services.clock.now()) / 1000.0; }

void MIDIController::attachEngine(DJEngine* engine) {
    if (m_engine)
        QObject::disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    if (engine)
        connect(engine, &DJEngine::ticked, this, &MIDIController::pushLights);
}

void MIDIController::pushLights() {
    if (!m_feedback.isEnabled() || !m_engine)
        return;
    const double now = mediaTime();
    m_feedback.push(FeedbackLights::gather(*m_engine, m_router.fxSides(), m_services.settings, m_services.crowd, now), now);
}

void MIDIController::resync() {
    m_feedback.sendSetup(m_activeProfile && m_activeProfile->setup ? *m_activeProfile->setup : std::vector<ProfileSetupMessage>{},
                         m_services.settings.jogVinylMode());
    if (!handler)
        return;
    pushLights();
    for (const Side side : {Side::a, Side::b}) {
        const auto layer = m_router.deckLayer(side);
        if (layer && *layer >= 3)
            deliver(ControlEvent{side == Side::a ? DJControl::deckLayerA : DJControl::deckLayerB, double(*layer),
                                 ControlEvent::Kind::button, std::nullopt, false});
    }
}

// MARK: statistics

ControllerUsageEvent::Mapping MIDIController::mappingKind() const {
    if (!m_mappings.empty())
        return ControllerUsageEvent::Mapping::custom;
    return m_activeProfile ? ControllerUsageEvent::Mapping::profile : ControllerUsageEvent::Mapping::unmapped;
}

void MIDIController::reportConnection(const QString& deviceName) {
    if (!m_services.usage)
        return;
    ControllerUsageEvent e;
    e.model = controllerusage::detect(deviceName);
    e.platform = ControllerUsageEvent::Platform::linux;
    e.osMajor = std::clamp(m_services.osMajor, 0, 99);
    e.appVersion = controllerusage::appVersion(m_services.appVersion);
    e.mapping = mappingKind();
    e.feedback = m_feedback.isEnabled();
    m_services.usage->connected(e);
}

}  // namespace marovelle
