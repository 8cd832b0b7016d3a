#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "audio/midi/ControllerProfile.h"
#include "audio/midi/MIDIInputBuffer.h"
#include "audio/midi/MIDIRouter.h"
#include "platform/midi/MidiReceiver.h"

namespace marovelle {

class Clock;
class MidiClient;
class MidiInputPort;
class RealtimeWake;

// The terminal MIDI monitor for checking a controller and writing its profile: it listens to
// every source at once, prints one line per message with the raw bytes and what the matching
// profile makes of them, counts distinct messages the profile knows and does not know, and
// ends with a summary whose last block lists what a profile still has to cover. Main thread.
class MIDIMonitorRun : public QObject {
    Q_OBJECT
public:
    struct Services {
        Clock& clock;
        // Prints one line to standard output.
        std::function<void(const QString&)> print;
        std::function<std::unique_ptr<MidiClient>()> makeClient;
        std::function<ControllerProfile::Loaded()> loadProfiles;
    };
    static constexpr int maxLines = 2000;

    explicit MIDIMonitorRun(Services services, QObject* parent = nullptr);
    ~MIDIMonitorRun() override;

    // Banner, client, port and the sources; false when MIDI could not be reached.
    bool start();
    void rescan();
    void drain();
    void handle(const std::vector<MIDIMessage>& messages, int token);
    // Prints the summary; the caller ends the process.
    void summary();

private:
    // The MIDI thread's way to each source's buffer, by token; no lock.
    class Inputs final : public MidiReceiver {
    public:
        void received(const std::uint8_t* bytes, std::size_t count, std::uint64_t hostTime,
                      std::int64_t reference) noexcept override;
        std::array<std::atomic<MIDIInputBuffer*>, 64> buffers{};
    };
    struct Source {
        std::uint32_t endpoint;
        QString name;
        MIDIRouter router;
        std::unique_ptr<MIDIInputBuffer> buffer;
    };
    double elapsed() const;
    void remove(int token);

    Services m_services;
    std::map<QString, int> m_unknown;
    std::map<QString, int> m_known;
    qint64 m_started = 0;
    int m_lines = 0;
    int m_nextToken = 1;
    std::unique_ptr<RealtimeWake> m_wake;
    Inputs m_inputs;
    std::unique_ptr<MidiClient> m_client;
    std::unique_ptr<MidiInputPort> m_port;
    std::map<int, Source> m_sources;
};

}  // namespace marovelle
