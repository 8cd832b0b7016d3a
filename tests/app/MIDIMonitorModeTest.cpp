#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <optional>
#include <unistd.h>

#include "platform/midi/VirtualMidiDevice.h"
#include "support/JackTestServer.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// "-midiMonitor" in a terminal: it finds a device, prints a line per message and, on SIGINT
// or SIGTERM, the summary, then ends with status 0.
TEST(MIDIMonitorMode, PrintsMessagesAndASummaryAndEndsOnTheSignals) {
    std::optional<test::JackTestServer> jack;
    auto env = QProcessEnvironment::systemEnvironment();
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
        jack.emplace();
        ASSERT_TRUE(jack->started()) << "jackd not found";
        qputenv("JACK_DEFAULT_SERVER", jack->name().toUtf8());
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jack->name());
    }
    // A name of its own, in case the system's sequencer is shared with other tests.
    const QString name = QStringLiteral("Testcontroller %1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<VirtualMidiDevice> device;
    for (int i = 0; i < 50 && !device; ++i) {
        device = VirtualMidiDevice::open(name);
        if (!device)
            QThread::msleep(100);
    }
    ASSERT_TRUE(device);
    // A profile for the device: its fader is known, everything else not.
    const QString controllers = qEnvironmentVariable("MAROVELLE_DATA_DIR") + QStringLiteral("/Controller");
    QDir().mkpath(controllers);
    QFile profile(controllers + QStringLiteral("/test.json"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(R"({"id":"maker.test","name":"Maker Test","vendor":"Maker","match":["testcontroller"],
        "controls":[{"label":"Fader","kind":176,"channel":0,"number":19,"encoding":"absolute7","controls":["volumeA"]}]})");
    profile.close();

    for (const int signal : {SIGINT, SIGTERM}) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(MAROVELLE_PROGRAM), {QStringLiteral("-midiMonitor")});
        ASSERT_TRUE(program.waitForStarted(10000));
        QString out;
        const auto readUntil = [&](const QString& text, qint64 limit = 10000) {
            QElapsedTimer t;
            t.start();
            while (!out.contains(text) && t.elapsed() < limit) {
                program.waitForReadyRead(100);
                out += QString::fromUtf8(program.readAllStandardOutput());
            }
            return out.contains(text);
        };
        ASSERT_TRUE(readUntil(QStringLiteral("]: ") + name + QStringLiteral(" → Maker Test"))) << out.toStdString();
        EXPECT_TRUE(readUntil(QStringLiteral("Vorläufiges Profil"))) << out.toStdString();
        // The token the monitor gave the device.
        const QRegularExpression line(QStringLiteral("Eingang \\[(\\d+)\\]: ") + QRegularExpression::escape(name));
        const QString token = line.match(out).captured(1);
        ASSERT_FALSE(token.isEmpty());
        const std::uint8_t fader[] = {0xB0, 0x13, 0x7F};
        const std::uint8_t pad[] = {0x90, 0x3C, 0x7F};
        // A JACK server under load can drop a client's first messages: send again until one
        // pair arrives, and count the pad's lines, not the sends.
        for (int i = 0; i < 5 && !out.contains(QStringLiteral("UNBEKANNT")); ++i) {
            device->send(fader);
            device->send(pad);
            readUntil(QStringLiteral("UNBEKANNT"), 2000);
        }
        ASSERT_TRUE(out.contains(QStringLiteral("UNBEKANNT"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("│ [%1] │ B0 13 7F │ volumeA  1.0000").arg(token))) << out.toStdString();
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        out += QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(out.contains(QStringLiteral("Vom Profil gedeutet: 1 verschiedene Nachrichten"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("  \\[%1\\] 90 60  ×\\d+").arg(token))))
            << out.toStdString();
    }
    device.reset();
    qunsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
}  // namespace marovelle
