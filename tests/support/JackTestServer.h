#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/PortAudioHardware.h"

namespace marovelle::test {

// A JACK server of its own for a test or benchmark, on the dummy driver (no sound hardware
// needed): 48 kHz, 256-frame periods. Clients reach it while JACK_DEFAULT_SERVER names it.
// It is always ended, also when the caller fails half-way.
class JackTestServer {
public:
    // `realtime` false: the server and its clients' threads run with normal scheduling.
    explicit JackTestServer(bool realtime = true)
        : m_name(QStringLiteral("marovelle-test-%1").arg(QCoreApplication::applicationPid())) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("jackd"),
                        {QStringLiteral("-n"), m_name, realtime ? QStringLiteral("-R") : QStringLiteral("-r"),
                         QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                         QStringLiteral("-p"), QStringLiteral("256")});
    }
    ~JackTestServer() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    const QString& name() const { return m_name; }

    // The server's output device as `hardware` lists it, once the server takes clients.
    std::optional<std::uint32_t> waitForDevice(PortAudioHardware& hardware) {
        for (int attempt = 0; attempt < 50 && running(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!hardware.rescan())
                return std::nullopt;
            for (const std::uint32_t id : hardware.deviceIDs().value_or(std::vector<std::uint32_t>{})) {
                const QString uid = hardware.stringProperty(id, AudioHardware::StringProperty::uid).value_or(QString());
                if (uid.startsWith(QStringLiteral("jack:")) &&
                    !hardware.outputStreamChannels(id).value_or(std::vector<int>{}).empty())
                    return id;
            }
        }
        return std::nullopt;
    }
    bool started() { return m_process.waitForStarted(5000); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QString m_name;
    QProcess m_process;
};

}  // namespace marovelle::test
