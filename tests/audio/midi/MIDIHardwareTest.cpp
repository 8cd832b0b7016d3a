#include "audio/midi/MIDIController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <algorithm>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/midi/ControllerActions.h"
#include "audio/midi/RouterFixtures.h"
#include "library/settings/StoredValue.h"
#include "platform/midi/VirtualMidiDevice.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/JackTestServer.h"

namespace marovelle {
namespace {

using enum DJControl;

// Turns the event loop until `done` or five seconds have passed (the MIDI system's own threads
// deliver; nothing here waits for a timer of ours).
bool until(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// The whole road on the system's real MIDI: the ALSA sequencer where the kernel offers it,
// else JACK MIDI on a dummy server of the test's own. A virtual controller's fader reaches a
// deck, and the controller's lights come back out to it.
TEST(MIDIHardwareTest, AFaderReachesTheDeckAndALightComesBack) {
    stored::userDefaults().clear();
    std::optional<test::JackTestServer> jack;
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) {
        jack.emplace();
        ASSERT_TRUE(jack->started()) << "jackd not found";
        qputenv("JACK_DEFAULT_SERVER", jack->name().toUtf8());
    }
    // A name of its own, in case the system's sequencer is shared with other tests.
    const QString name = QStringLiteral("Testcontroller %1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<VirtualMidiDevice> device;
    ASSERT_TRUE(until([&] { return (device = VirtualMidiDevice::open(name)) != nullptr; }))
        << (jack ? jack->output().toStdString() : std::string());

    auto p = test::profile({test::control(0xB0, 0, 0x13, MIDIEncoding::absolute7, {volumeA}),
                            test::control(0xB0, 0, 0x14, MIDIEncoding::absolute7, {cueMix})});
    p.outputs = std::vector<ProfileOutput>{{std::nullopt, masterCue, 0x90, 0, 0x0C}};
    {
        BackgroundWork work;
        ManualClock clock;
        DJSettings settings;
        DJEngine::Options options;
        options.offline = true;
        options.settings = &settings;
        DJEngine engine(work, clock, options);
        MIDIController midi(MIDIController::Services{settings, clock, work, nullptr, nullptr, {},
                                                     [&] { return ControllerProfile::Loaded{{p}, {}}; }});
        ControllerActions actions(engine, settings, midi.deckLayerNotice());
        midi.attachEngine(&engine);
        midi.handler = [&](const ControlEvent& e) { actions.perform(e); };
        midi.softwareValue = [&](DJControl c) { return actions.softwareValue(c); };
        midi.start();
        ASSERT_TRUE(until([&] { return midi.isStarted(); }));
        // Other devices of a shared sequencer may be there too: ours is chosen once it shows.
        ASSERT_TRUE(until([&] {
            midi.refresh();
            const auto& devices = midi.availableDevices();
            const auto ours = std::ranges::find_if(devices, [&](const auto& d) { return d.name == name; });
            if (ours != devices.end() && midi.activeDevice() != name)
                midi.selectDevice(ours->id);
            return midi.isConnected() && midi.activeDevice() == name;
        })) << "devices: " << midi.devices().join(u',').toStdString();
        EXPECT_EQ(midi.activeDevice(), name);
        ASSERT_TRUE(midi.feedback().isEnabled());

        // The deck's fader sits at 1: the hardware picks it up there and pulls it down.
        // A busy machine may subscribe the port a moment after it shows: a sweep whose first
        // message was lost is sent again (its 127 then crosses the software value).
        engine.deckA()->controls()->setVolume(1);
        bool landed = false;
        for (int attempt = 0; attempt < 3 && !landed; ++attempt) {
            for (const std::uint8_t v : {std::uint8_t(127), std::uint8_t(100), std::uint8_t(64)}) {
                const std::uint8_t fader[] = {0xB0, 0x13, v};
                ASSERT_TRUE(device->send(fader));
            }
            landed = until([&] { return engine.deckA()->controls()->volume() == 64 / 127.0; });
        }
        EXPECT_TRUE(landed) << engine.deckA()->controls()->volume();

        // The cue/master blend sits in the middle: picked up there, pushed to the master end.
        for (const std::uint8_t v : {std::uint8_t(64), std::uint8_t(127)}) {
            const std::uint8_t blend[] = {0xB0, 0x14, v};
            device->send(blend);
        }
        ASSERT_TRUE(until([&] { return engine.mix()->cueMix() == 1.0; }));
        midi.pushLights();
        std::vector<std::vector<std::uint8_t>> lights;
        EXPECT_TRUE(until([&] {
            for (auto& m : device->received())
                lights.push_back(m);
            return !lights.empty() && lights.back() == std::vector<std::uint8_t>{0x90, 0x0C, 0x7F};
        })) << lights.size() << " light messages";
    }
    device.reset();
    qunsetenv("JACK_DEFAULT_SERVER");
    stored::userDefaults().clear();
}

}  // namespace
}  // namespace marovelle
