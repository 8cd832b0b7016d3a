#include "platform/audio/PortAudioHardware.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace marovelle {
namespace {

// A JACK server of this test alone, with the dummy driver (no sound hardware needed).
// It is always ended, also when the test fails half-way.
class JackServer {
public:
    explicit JackServer(const QString& name) : name_(name) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("jackd"), {QStringLiteral("-n"), name, QStringLiteral("-d"),
                                                 QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                                                 QStringLiteral("-p"), QStringLiteral("256")});
    }
    ~JackServer() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool started() { return process_.waitForStarted(5000); }
    bool running() const { return process_.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(process_.readAll()); }

private:
    QString name_;
    QProcess process_;
};

// The ctest entry "platform_jack_output" runs this test alone with MAROVELLE_JACK_TEST set:
// the dummy driver counts a late cycle as an xrun, so it must not share the processor.
TEST(JackOutputTest, PlaysThroughJackWithoutDropouts) {
    if (qEnvironmentVariableIsEmpty("MAROVELLE_JACK_TEST"))
        GTEST_SKIP() << "runs as its own ctest entry (platform_jack_output)";

    const QString name = QStringLiteral("marovelle-test-%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
    JackServer server(name);
    ASSERT_TRUE(server.started()) << "jackd not found";

    PortAudioHardware hardware;
    // The server needs a moment before clients can connect.
    std::optional<std::uint32_t> device;
    for (int attempt = 0; attempt < 50 && !device && server.running(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(hardware.rescan());
        for (const std::uint32_t id : hardware.deviceIDs().value_or(std::vector<std::uint32_t>{}))
            if (hardware.stringProperty(id, AudioHardware::StringProperty::uid).value_or(QString()).startsWith(
                    QStringLiteral("jack:")) &&
                !hardware.outputStreamChannels(id).value_or(std::vector<int>{}).empty())
                device = id;
    }
    ASSERT_TRUE(device) << "no JACK output appeared: " << server.output().toStdString();
    EXPECT_EQ(hardware.transportType(*device), AudioHardware::transportCode("virt"));
    EXPECT_EQ(hardware.nominalSampleRate(*device), 48000.0);
    // JACK sets the period for every client; the device refuses other sizes.
    EXPECT_FALSE(hardware.setBufferFrameSize(*device, 512));

    std::atomic<int> overloads{0};
    const auto listener = hardware.addOverloadListener(*device, [&overloads] { ++overloads; });
    ASSERT_TRUE(listener);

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
    QElapsedTimer playing;
    playing.start();
    ASSERT_TRUE((*stream)->start());
    // The server may report a late cycle while it takes the new client into its graph, and
    // the dummy driver counts any cycle our unprivileged thread misses on a busy machine.
    // Steady playback must give one clean window of three seconds: three windows at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool cleanWindow = false;
    for (int window = 0; window < 3 && !cleanWindow; ++window) {
        const auto xrunsBefore = (*stream)->xrunCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the notifier's poll
        const int overloadsBefore = overloads.load();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cleanWindow = (*stream)->xrunCount() == xrunsBefore && overloads.load() == overloadsBefore;
    }
    EXPECT_TRUE(cleanWindow) << "dropouts in every window: " << (*stream)->xrunCount();
    EXPECT_TRUE((*stream)->isRunning());
    EXPECT_EQ(hardware.frameProperty(*device, AudioHardware::FrameProperty::bufferFrameSize), 256u);
    EXPECT_EQ(hardware.bufferFrameSizeRange(*device), (std::pair{256.0, 256.0}));
    (*stream)->stop();
    const double seconds = double(playing.elapsed()) / 1000.0;

    const double expected = seconds * 48000.0 / 256.0;
    const auto callbacks = (*stream)->callbackCount();
    EXPECT_GT(double(callbacks), expected * 0.8) << callbacks;
    EXPECT_LT(double(callbacks), expected * 1.2) << callbacks;
    EXPECT_EQ(smallest.load(), 256u);
    EXPECT_EQ(largest.load(), 256u);
    EXPECT_GT((*stream)->outputLatency(), 0.0);
    hardware.removeListener(*listener);
    stream->reset();
    // Leave PortAudio without the test's server while that still runs.
    qunsetenv("JACK_DEFAULT_SERVER");
    EXPECT_TRUE(hardware.rescan());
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
