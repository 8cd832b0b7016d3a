#include "audio/midi/MIDIMonitorRun.h"

#include "platform/midi/MidiClient.h"
#include "platform/midi/RealtimeWake.h"
#include "platform/work/Clock.h"

#include <algorithm>
#include <set>

namespace marovelle {

namespace {
const QString kRule = QString(78, QChar(0x2500));
QString hex(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

void MIDIMonitorRun::Inputs::received(const std::uint8_t* bytes, std::size_t count, std::uint64_t hostTime,
                                      std::int64_t reference) noexcept {
    if (reference <= 0)
        return;
    if (MIDIInputBuffer* buffer = buffers[std::size_t(reference) % buffers.size()].load(std::memory_order_acquire))
        buffer->received(bytes, count, hostTime, reference);
}

MIDIMonitorRun::MIDIMonitorRun(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    if (!m_services.loadProfiles)
        m_services.loadProfiles = [] { return ControllerProfile::loadAll(); };
    if (!m_services.makeClient)
        m_services.makeClient = [] { return MidiClient::system(QStringLiteral("Marovelle Monitor")); };
    m_started = m_services.clock.now();
}

MIDIMonitorRun::~MIDIMonitorRun() {
    // The port goes first: its MIDI threads end before the buffers they write to.
    m_port.reset();
}

double MIDIMonitorRun::elapsed() const { return double(m_services.clock.now() - m_started) / 1000.0; }

bool MIDIMonitorRun::start() {
    m_started = m_services.clock.now();
    m_services.print(QStringLiteral("Marovelle MIDI-Mitschnitt — Beenden mit Strg-C"));
    m_services.print(kRule);
    m_services.print(QStringLiteral("  Zeit  │ Eingang │ Bytes       │ Deutung"));
    m_client = m_services.makeClient();
    if (!m_client) {
        m_services.print(QStringLiteral("CoreMIDI ließ sich nicht starten."));
        return false;
    }
    m_wake = std::make_unique<RealtimeWake>();
    connect(m_wake.get(), &RealtimeWake::woken, this, &MIDIMonitorRun::drain);
    m_port = m_client->makeInputPort(QStringLiteral("Monitor"), m_inputs);
    if (!m_port) {
        m_services.print(QStringLiteral("CoreMIDI-Eingang ließ sich nicht öffnen: ") + QString::number(-1));
        return false;
    }
    m_client->changed = [this] { rescan(); };
    m_client->watch(m_services.clock);
    rescan();
    return true;
}

void MIDIMonitorRun::remove(int token) {
    const auto it = m_sources.find(token);
    if (it == m_sources.end())
        return;
    m_port->disconnect(it->second.endpoint);
    auto& slot = m_inputs.buffers[std::size_t(token) % m_inputs.buffers.size()];
    if (slot.load() == it->second.buffer.get())
        slot.store(nullptr, std::memory_order_release);
    it->second.buffer->restart(-1);
    m_sources.erase(it);
}

void MIDIMonitorRun::rescan() {
    if (!m_port)
        return;
    std::vector<MidiEndpoint> current = m_client->sources();
    std::ranges::sort(current, {}, &MidiEndpoint::ref);
    std::set<std::uint32_t> present;
    for (const auto& e : current)
        present.insert(e.ref);
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const auto next = std::next(it);
        if (!present.contains(it->second.endpoint)) {
            const QString name = it->second.name;
            remove(it->first);
            m_services.print(QStringLiteral("Getrennt: ") + name);
        }
        it = next;
    }
    std::set<std::uint32_t> connected;
    for (const auto& [token, source] : m_sources)
        connected.insert(source.endpoint);
    const auto profiles = m_services.loadProfiles().profiles;
    for (const MidiEndpoint& e : current) {
        if (connected.contains(e.ref))
            continue;
        const QString name = e.name.isEmpty() ? QStringLiteral("MIDI %1").arg(e.ref) : e.name;
        const auto profile = ControllerProfile::matching(name, profiles);
        const int token = m_nextToken++;
        auto buffer = std::make_unique<MIDIInputBuffer>(m_wake.get(), 1024);
        buffer->restart(token);
        m_inputs.buffers[std::size_t(token) % m_inputs.buffers.size()].store(buffer.get(), std::memory_order_release);
        Source source{e.ref, name, MIDIRouter(profile), std::move(buffer)};
        source.router.softTakeoverEnabled = false;
        m_sources.emplace(token, std::move(source));
        if (!m_port->connect(e.ref, token)) {
            auto& slot = m_inputs.buffers[std::size_t(token) % m_inputs.buffers.size()];
            slot.store(nullptr, std::memory_order_release);
            m_sources.erase(token);
            m_services.print(QStringLiteral("Eingang nicht verbunden: ") + name + QStringLiteral(" (-1)"));
            continue;
        }
        m_services.print(QStringLiteral("Eingang [%1]: ").arg(token) + name + QStringLiteral(" → ") +
                         (profile ? profile->name : QStringLiteral("kein Profil")));
        if (profile && !profile->verified.value_or(false))
            m_services.print(QStringLiteral("         Vorläufiges Profil; dieser Mitschnitt dient der Geräteprüfung."));
    }
    if (m_sources.empty())
        m_services.print(QStringLiteral("Kein MIDI-Eingang gefunden. Warte auf ein angeschlossenes Gerät."));
}

void MIDIMonitorRun::drain() {
    for (auto& [token, source] : m_sources) {
        const int t = token;
        source.buffer->drain([this, t](const std::vector<MIDIMessage>& batch, std::int64_t generation) {
            if (generation == t)
                handle(batch, t);
        });
    }
}

void MIDIMonitorRun::handle(const std::vector<MIDIMessage>& messages, int token) {
    const auto it = m_sources.find(token);
    if (it == m_sources.end() || messages.empty())
        return;
    std::vector<ControlEvent> events;
    for (const MIDIMessage& m : messages) {
        events.clear();
        it->second.router.handle(m, events);
        const QString bytes = hex(m.status) + u' ' + hex(m.data1) + u' ' + hex(m.data2);
        const QString time = QString::asprintf("%6.2f", elapsed());
        const QString key = QStringLiteral("[%1] ").arg(token) + hex(m.status) + u' ' + QString::number(m.data1);
        QString meaning;
        if (!events.empty()) {
            QStringList parts;
            for (const ControlEvent& e : events) {
                QString value;
                switch (e.kind) {
                case ControlEvent::Kind::absolute: value = QString::asprintf("%.4f", e.value); break;
                case ControlEvent::Kind::relative: value = QString::asprintf("%+.0f Schritte", e.value); break;
                case ControlEvent::Kind::button:
                    value = e.value > 0 ? QStringLiteral("gedrückt") : QStringLiteral("losgelassen");
                    break;
                }
                parts.push_back(djcontrol::rawValue(e.control) + QStringLiteral("  ") + value);
            }
            meaning = parts.join(QStringLiteral(", "));
            ++m_known[key];
        } else if (it->second.router.isKnown(m)) {
            meaning = QStringLiteral("(bekannt, meldet hier nichts — halbe Zahl oder Loslassen)");
            ++m_known[key];
        } else {
            meaning = QStringLiteral("UNBEKANNT");
            ++m_unknown[key];
        }
        if (m_lines < maxLines) {
            m_services.print(time + QStringLiteral(" │ [%1] │ ").arg(token) + bytes + QStringLiteral(" │ ") + meaning);
            if (++m_lines == maxLines)
                m_services.print(QStringLiteral("… ab hier wird nur noch gezählt."));
        }
    }
}

void MIDIMonitorRun::summary() {
    drain();
    m_services.print(kRule);
    m_services.print(QStringLiteral("Zusammenfassung nach ") + QString::asprintf("%.0f", elapsed()) + QStringLiteral(" s"));
    m_services.print(QStringLiteral("Vom Profil gedeutet: %1 verschiedene Nachrichten").arg(m_known.size()));
    if (m_unknown.empty()) {
        m_services.print(QStringLiteral("Ohne Zuordnung: keine."));
        return;
    }
    m_services.print(QStringLiteral("Ohne Zuordnung (%1) — das ist die Liste, die ein Profil noch braucht:").arg(m_unknown.size()));
    std::vector<std::pair<QString, int>> sorted(m_unknown.begin(), m_unknown.end());
    std::ranges::stable_sort(sorted, [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, count] : sorted)
        m_services.print(QStringLiteral("  ") + key + QStringLiteral("  ×%1").arg(count));
}

}  // namespace marovelle
