#include "platform/audio/PortAudioHardware.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "support/JackTestServer.h"

namespace marovelle {
namespace {

// A second client of the test's server with one input port: what arrives there has reached
// the server.
class JackListener {
public:
    explicit JackListener(const QString& server) {
        jack_status_t status{};
        m_client = jack_client_open("listener", jack_options_t(JackNoStartServer | JackServerName), &status,
                                    server.toUtf8().constData());
        if (!m_client)
            return;
        m_input = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &JackListener::process, this);
        if (!m_input || jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~JackListener() {
        if (m_client)
            jack_client_close(m_client);
    }
    bool ready() const { return m_client != nullptr; }
    // Connects the first output port of the client `source` to the listener.
    bool listenTo(const char* source) {
        const char** ports = jack_get_ports(m_client, source, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!ports)
            return false;
        const bool connected = jack_connect(m_client, ports[0], jack_port_name(m_input)) == 0;
        jack_free(ports);
        return connected;
    }
    float peak() const { return m_peak.load(); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* listener = static_cast<JackListener*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(listener->m_input, frames));
        float peak = listener->m_peak.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(in[i]));
        listener->m_peak.store(peak, std::memory_order_relaxed);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_input = nullptr;
    std::atomic<float> m_peak{0};
};

// The real JACK output path: the callbacks run at the server's period and the sound reaches
// the server. How many cycles a loaded machine misses is for bench/jack_bench, not a test.
TEST(JackOutputTest, PlaysThroughJack) {
    test::JackTestServer server;
    ASSERT_TRUE(server.started()) << "jackd not found";
    qputenv("JACK_DEFAULT_SERVER", server.name().toUtf8());

    PortAudioHardware hardware;
    const auto device = server.waitForDevice(hardware);
    ASSERT_TRUE(device) << "no JACK output appeared: " << server.output().toStdString();
    EXPECT_EQ(hardware.transportType(*device), AudioHardware::transportCode("virt"));
    EXPECT_EQ(hardware.nominalSampleRate(*device), 48000.0);
    // JACK sets the period for every client; the device refuses other sizes.
    EXPECT_FALSE(hardware.setBufferFrameSize(*device, 512));

    std::atomic<std::uint32_t> smallest{~0u}, largest{0};
    double phase = 0;
    auto stream = hardware.openOutputStream(
        *device, {48000, 2, 0}, [&](float* out, int channels, std::uint32_t frames) {
            for (std::uint32_t f = 0; f < frames; ++f) {
                const float v = 0.25f * float(std::sin(phase));
                phase = std::fmod(phase + 2 * std::numbers::pi * 440.0 / 48000.0, 2 * std::numbers::pi);
                for (int ch = 0; ch < channels; ++ch)
                    out[f * std::uint32_t(channels) + std::uint32_t(ch)] = v;
            }
            if (frames < smallest.load(std::memory_order_relaxed))
                smallest.store(frames, std::memory_order_relaxed);
            if (frames > largest.load(std::memory_order_relaxed))
                largest.store(frames, std::memory_order_relaxed);
        });
    ASSERT_TRUE(stream.has_value()) << audioStreamErrorDescription(stream.error()).toStdString();
    JackListener listener(server.name());
    ASSERT_TRUE(listener.ready());
    ASSERT_TRUE((*stream)->start());
    ASSERT_TRUE(listener.listenTo("Marovelle"));

    // Waits for the server's work, however slowly a busy machine does it.
    for (int wait = 0; wait < 300 && ((*stream)->callbackCount() < 100 || listener.peak() < 0.2f); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE((*stream)->callbackCount(), 100u);
    EXPECT_NEAR(listener.peak(), 0.25f, 0.01f);
    EXPECT_TRUE((*stream)->isRunning());
    EXPECT_EQ(smallest.load(), 256u);
    EXPECT_EQ(largest.load(), 256u);
    EXPECT_EQ(hardware.frameProperty(*device, AudioHardware::FrameProperty::bufferFrameSize), 256u);
    EXPECT_EQ(hardware.bufferFrameSizeRange(*device), (std::pair{256.0, 256.0}));
    EXPECT_GT((*stream)->outputLatency(), 0.0);
    // JACK's own thread, real-time when the server is; else this program asks for it.
    const RenderPriority priority = (*stream)->raiseRenderPriority();
    EXPECT_NE(priority, RenderPriority::unknown);
    EXPECT_EQ((*stream)->raiseRenderPriority(), priority) << "asked once";
    (*stream)->stop();
    stream->reset();
    // Leave PortAudio without the test's server while that still runs.
    qunsetenv("JACK_DEFAULT_SERVER");
    EXPECT_TRUE(hardware.rescan());
}

// Without a server, probing for JACK at every scan says nothing on the terminal.
TEST(PortAudioHardwareTest, ProbingWithoutAJackServerIsQuiet) {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("marovelle-nobody-%1").arg(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PortAudioHardwareTest.ToleratesMachinesWithoutSoundCards")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    const QString said = QString::fromUtf8(child.readAllStandardError());
    EXPECT_FALSE(said.contains(QStringLiteral("jack"), Qt::CaseInsensitive)) << said.toStdString();
}

TEST(PortAudioHardwareTest, ToleratesMachinesWithoutSoundCards) {
    PortAudioHardware hardware;
    const auto ids = hardware.deviceIDs();
    ASSERT_TRUE(ids.has_value());
    for (const std::uint32_t id : *ids) {
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(hardware.stringProperty(id, AudioHardware::StringProperty::uid));
        EXPECT_TRUE(hardware.outputStreamChannels(id));
    }
    const auto missing = hardware.openOutputStream(0, {}, [](float*, int, std::uint32_t) {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), AudioStreamError::deviceMissing);
    EXPECT_FALSE(hardware.stringProperty(0, AudioHardware::StringProperty::name));
    EXPECT_FALSE(hardware.createLinkDevice({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("nope"),
                                            QStringLiteral("none")}));
}

}  // namespace
}  // namespace marovelle
