#include "platform/midi/RtMidiClient.h"

#include "platform/work/Clock.h"

#include <rtmidi/RtMidi.h>

#include <QRegularExpression>

#include <unistd.h>

#include <chrono>
#include <map>

namespace marovelle {

namespace {

RtMidi::Api rtApi(RtMidiClient::Api api) { return api == RtMidiClient::Api::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK; }

std::uint32_t fnv1a(const QByteArray& bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) {
        h ^= std::uint8_t(c);
        h *= 16777619u;
    }
    return h == 0 ? 1 : h;
}

// RtMidi's errors go here instead of standard error or exceptions; the last one is kept.
struct ErrorSink {
    bool failed = false;
    bool warned = false;
    static void record(RtMidiError::Type type, const std::string&, void* user) {
        auto* sink = static_cast<ErrorSink*>(user);
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
            sink->warned = true;
        else
            sink->failed = true;
    }
};

struct Named {
    QString raw;
    MidiEndpoint endpoint;
    bool own = false;
};

// "client:port 24:0" (ALSA) or "client:port" (JACK) into the endpoint the program sees.
Named describe(const std::string& rawName, RtMidiClient::Api api) {
    Named n;
    n.raw = QString::fromStdString(rawName);
    QString text = n.raw;
    std::uint32_t entity = 0;
    if (api == RtMidiClient::Api::alsa) {
        static const QRegularExpression address(QStringLiteral("\\s+(\\d+):(\\d+)$"));
        if (const auto m = address.match(text); m.hasMatch()) {
            entity = m.captured(1).toUInt() + 1;
            text = text.left(m.capturedStart());
        }
    }
    const qsizetype colon = text.indexOf(u':');
    const QString client = colon >= 0 ? text.left(colon) : QString();
    QString port = colon >= 0 ? text.mid(colon + 1) : text;
    // The program's own ports, and the sequencer's system client (timer and announcements).
    n.own = client.startsWith(QStringLiteral("Marovelle")) || (api == RtMidiClient::Api::alsa && entity == 1);
    if (api == RtMidiClient::Api::jack) {
        // Each JACK client has one direction only; a device's two sides share their port name
        // (a bridge marks them "(capture)" and "(playback)"), so the name pairs them.
        static const QRegularExpression direction(QStringLiteral(" \\((capture|playback)\\)"));
        port.remove(direction);
        n.endpoint.name = port;
    } else {
        n.endpoint.name = client.isEmpty() || port.contains(client) ? port : client + u' ' + port;
    }
    n.endpoint.ref = fnv1a(n.raw.toUtf8());
    n.endpoint.uniqueID = std::int32_t(fnv1a(n.endpoint.name.toUtf8()));
    n.endpoint.entity = entity;
    return n;
}

template <class Port>
std::vector<Named> list(Port& port, RtMidiClient::Api api) {
    std::vector<Named> out;
    const unsigned count = port.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = port.getPortName(i);
        if (!name.empty())
            out.push_back(describe(name, api));
    }
    return out;
}

std::vector<MidiEndpoint> others(const std::vector<Named>& named) {
    std::vector<MidiEndpoint> out;
    for (const Named& n : named)
        if (!n.own)
            out.push_back(n.endpoint);
    return out;
}

template <class Port>
std::optional<unsigned> indexOf(Port& port, RtMidiClient::Api api, std::uint32_t ref) {
    const auto named = list(port, api);
    for (std::size_t i = 0; i < named.size(); ++i)
        if (named[i].endpoint.ref == ref)
            return unsigned(i);
    return std::nullopt;
}

std::uint64_t steadyNanos() {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

template <class Port>
std::unique_ptr<Port> make(RtMidiClient::Api api, const QString& clientName, ErrorSink& sink) {
    try {
        auto port = std::make_unique<Port>(rtApi(api), clientName.toStdString());
        port->setErrorCallback(&ErrorSink::record, &sink);
        return port;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

class RtInputPort final : public MidiInputPort {
public:
    RtInputPort(RtMidiClient::Api api, QString clientName, QString portName, MidiReceiver& receiver)
        : m_api(api), m_client(std::move(clientName)), m_port(std::move(portName)), m_receiver(receiver) {}
    ~RtInputPort() override {
        while (!m_connections.empty())
            disconnect(m_connections.begin()->first);
    }

    bool connect(std::uint32_t source, std::int64_t reference) override {
        disconnect(source);
        auto c = std::make_unique<Connection>();
        c->receiver = &m_receiver;
        c->reference = reference;
        c->in = make<RtMidiIn>(m_api, m_client, c->errors);
        if (!c->in)
            return false;
        const auto index = indexOf(*c->in, m_api, source);
        if (!index)
            return false;
        c->in->setCallback(&Connection::deliver, c.get());
        c->in->openPort(*index, m_port.toStdString());
        if (c->errors.failed || !c->in->isPortOpen())
            return false;
        m_connections.emplace(source, std::move(c));
        return true;
    }

    void disconnect(std::uint32_t source) override {
        const auto it = m_connections.find(source);
        if (it == m_connections.end())
            return;
        // Closing joins RtMidi's input thread; nothing of the source arrives afterwards.
        it->second->in->closePort();
        m_connections.erase(it);
    }

private:
    struct Connection {
        std::unique_ptr<RtMidiIn> in;
        ErrorSink errors;
        MidiReceiver* receiver = nullptr;
        std::int64_t reference = 0;
        static void deliver(double, std::vector<unsigned char>* message, void* user) {
            auto* self = static_cast<Connection*>(user);
            if (message && !message->empty())
                self->receiver->received(message->data(), message->size(), steadyNanos(), self->reference);
        }
    };
    RtMidiClient::Api m_api;
    QString m_client;
    QString m_port;
    MidiReceiver& m_receiver;
    std::map<std::uint32_t, std::unique_ptr<Connection>> m_connections;
};

class RtOutputPort final : public MidiOutputPort {
public:
    RtOutputPort(RtMidiClient::Api api, const QString& clientName, QString portName) : m_api(api), m_port(std::move(portName)) {
        m_out = make<RtMidiOut>(api, clientName, m_errors);
    }
    bool valid() const { return m_out != nullptr; }

    bool send(std::uint32_t destination, std::span<const std::uint8_t> bytes) override {
        if (!m_out || bytes.empty())
            return false;
        m_errors.failed = false;
        if (m_open != destination) {
            if (m_out->isPortOpen())
                m_out->closePort();
            m_open = 0;
            const auto index = indexOf(*m_out, m_api, destination);
            if (!index)
                return false;
            m_out->openPort(*index, m_port.toStdString());
            if (m_errors.failed || !m_out->isPortOpen())
                return false;
            m_open = destination;
        }
        m_out->sendMessage(bytes.data(), bytes.size());
        if (m_errors.failed) {
            m_out->closePort();
            m_open = 0;
            return false;
        }
        return true;
    }

private:
    RtMidiClient::Api m_api;
    QString m_port;
    ErrorSink m_errors;
    std::unique_ptr<RtMidiOut> m_out;
    std::uint32_t m_open = 0;
};

}  // namespace

struct RtMidiClient::State {
    Api api = Api::alsa;
    QString clientName;
    Clock* clock = nullptr;
    Clock::Handle watch = 0;
    ErrorSink inErrors, outErrors;
    std::unique_ptr<RtMidiIn> scanIn;
    std::unique_ptr<RtMidiOut> scanOut;
    std::vector<MidiEndpoint> lastSources, lastDestinations;
};

std::unique_ptr<RtMidiClient> RtMidiClient::open(Api api, const QString& clientName) {
    auto state = std::make_unique<State>();
    state->api = api;
    state->clientName = clientName;
    state->scanIn = make<RtMidiIn>(api, clientName, state->inErrors);
    state->scanOut = make<RtMidiOut>(api, clientName, state->outErrors);
    if (!state->scanIn || !state->scanOut)
        return nullptr;
    // JACK answers without a server too, with a warning and no ports; only a reachable server counts.
    if (api == Api::jack) {
        state->scanIn->getPortCount();
        if (state->inErrors.warned || state->inErrors.failed)
            return nullptr;
    }
    return std::unique_ptr<RtMidiClient>(new RtMidiClient(std::move(state)));
}

void RtMidiClient::watch(Clock& clock) {
    State* s = m_state.get();
    if (s->watch)
        return;
    s->clock = &clock;
    s->lastSources = sources();
    s->lastDestinations = destinations();
    s->watch = clock.every(1000, [this, s] {
        auto now = sources();
        auto destinationsNow = destinations();
        if (now == s->lastSources && destinationsNow == s->lastDestinations)
            return;
        s->lastSources = std::move(now);
        s->lastDestinations = std::move(destinationsNow);
        if (changed)
            changed();
    });
}

RtMidiClient::RtMidiClient(std::unique_ptr<State> state) : m_state(std::move(state)) {}

RtMidiClient::~RtMidiClient() {
    if (m_state->watch && m_state->clock)
        m_state->clock->cancel(m_state->watch);
}

std::vector<MidiEndpoint> RtMidiClient::sources() { return others(list(*m_state->scanIn, m_state->api)); }

std::vector<MidiEndpoint> RtMidiClient::destinations() { return others(list(*m_state->scanOut, m_state->api)); }

std::unique_ptr<MidiInputPort> RtMidiClient::makeInputPort(const QString& name, MidiReceiver& receiver) {
    return std::make_unique<RtInputPort>(m_state->api, m_state->clientName, name, receiver);
}

std::unique_ptr<MidiOutputPort> RtMidiClient::makeOutputPort(const QString& name) {
    auto port = std::make_unique<RtOutputPort>(m_state->api, m_state->clientName, name);
    if (!port->valid())
        return nullptr;
    return port;
}

std::unique_ptr<MidiClient> MidiClient::system(const QString& clientName) {
    const QByteArray chosen = qgetenv("MAROVELLE_MIDI_API");
    std::vector<RtMidiClient::Api> order;
    if (chosen == "jack")
        order = {RtMidiClient::Api::jack};
    else if (chosen == "alsa")
        order = {RtMidiClient::Api::alsa};
    else if (::access("/dev/snd/seq", R_OK | W_OK) == 0)
        order = {RtMidiClient::Api::alsa, RtMidiClient::Api::jack};
    else
        order = {RtMidiClient::Api::jack};
    for (const auto api : order)
        if (auto client = RtMidiClient::open(api, clientName))
            return client;
    return nullptr;
}

}  // namespace marovelle
