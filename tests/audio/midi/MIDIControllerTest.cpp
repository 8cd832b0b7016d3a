#include "audio/midi/MIDIController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "audio/djsettings/DJSettings.h"
#include "audio/midi/ControllerUsage.h"
#include "audio/midi/FakeMidiClient.h"
#include "audio/midi/MIDIMappingStore.h"
#include "audio/midi/RouterFixtures.h"
#include "library/settings/StoredValue.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using enum DJControl;
using test::control;

// A controller on a fake MIDI system: "Generic Keys" (source 1) and "Testcontroller" (source 2,
// known to the profile, with its own destination), plus the events its handler received.
class MIDIControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        stored::userDefaults().clear();
        client->sourceList = {{1, QStringLiteral("Generic Keys"), 101, 1}, {2, QStringLiteral("Testcontroller"), 102, 2}};
        client->destinationList = {{21, QStringLiteral("Testcontroller"), 202, 2}};
        auto cue = control(0x90, 0, 0x0C, MIDIEncoding::button, {cueA});
        auto fader = control(0xB0, 0, 0x13, MIDIEncoding::absolute7, {volumeA});
        auto layer = control(0x90, 0, 0x0B, MIDIEncoding::button, {playA});
        profile = test::profile({cue, fader, layer});
        profile.outputs = std::vector<ProfileOutput>{{std::nullopt, playA, 0x90, 0, 0x0B}};
        profile.deckLayers = std::vector<ProfileDeckLayer>{{0x90, 1, 0x40, QStringLiteral("a"), 3}};
    }
    void TearDown() override {
        midi.reset();
        stored::userDefaults().clear();
    }
    void make() {
        midi = std::make_unique<MIDIController>(MIDIController::Services{
            settings, clock, work, &usage, nullptr, [c = client] { return c; },
            [this] { return ControllerProfile::Loaded{{profile}, {}}; }, [this] { ++pulses; }, QStringLiteral("2.14.3"), 6});
        midi->handler = [this](const ControlEvent& e) { events.push_back(e); };
        midi->start();
        for (int i = 0; i < 500 && !midi->isStarted(); ++i)
            QTest::qWait(2);
        ASSERT_TRUE(midi->isStarted());
    }
    void arrive(std::uint32_t source, std::vector<std::uint8_t> bytes) {
        client->arrive(source, std::move(bytes));
        midi->drainInput();
    }

    std::shared_ptr<test::FakeMidiClient> client = std::make_shared<test::FakeMidiClient>();
    ControllerProfile profile;
    DJSettings settings;
    ManualClock clock;
    BackgroundWork work;
    ControllerUsage usage{[] { return QDateTime::fromSecsSinceEpoch(qint64(86400) * 20000, Qt::UTC); }, clock, {}, false};
    std::unique_ptr<MIDIController> midi;
    std::vector<ControlEvent> events;
    int pulses = 0;
};

TEST_F(MIDIControllerTest, ChoosesTheProfiledDeviceAndKeepsTheChoice) {
    make();
    EXPECT_EQ(midi->devices(), (QStringList{QStringLiteral("Generic Keys"), QStringLiteral("Testcontroller")}));
    EXPECT_EQ(midi->activeDevice(), QStringLiteral("Testcontroller"));
    EXPECT_EQ(midi->selectedDeviceID(), QStringLiteral("102"));
    EXPECT_TRUE(midi->feedback().isEnabled()) << "its destination shares the device";
    EXPECT_EQ(stored::userDefaults().value(QStringLiteral("midiSelectedDevice")).toString(), QStringLiteral("102"));

    const auto notice = midi->connectionNotice();
    midi->selectDevice(QStringLiteral("102"));
    EXPECT_EQ(midi->connectionNotice(), notice) << "the connected device again changes nothing";
    midi->selectDevice(QStringLiteral("999"));
    EXPECT_EQ(midi->activeDevice(), QStringLiteral("Testcontroller"));
    midi->selectDevice(QStringLiteral("101"));
    EXPECT_EQ(midi->activeDevice(), QStringLiteral("Generic Keys"));
    EXPECT_FALSE(midi->activeProfile());

    // The next run takes the stored device, and waits for it while it is away.
    make();
    EXPECT_EQ(midi->activeDevice(), QStringLiteral("Generic Keys"));
    client->sourceList.erase(client->sourceList.begin());
    make();
    EXPECT_FALSE(midi->isConnected());
    EXPECT_EQ(midi->availableDevices().size(), 1u);
}

TEST_F(MIDIControllerTest, RoutesBatchesAndReleasesWhatIsHeldWhenTheDeviceGoes) {
    make();
    arrive(2, {0x90, 0x0C, 0x7F, 0xB0, 0x13, 0x40, 0xB0, 0x13, 0x7F, 0x90, 0x55, 0x7F});
    ASSERT_EQ(events.size(), 2u) << "the two fader values of one batch arrive as the newest";
    EXPECT_EQ(events[1], (ControlEvent{volumeA, 1.0, ControlEvent::Kind::absolute, std::nullopt, false}));
    clock.advance(100);
    EXPECT_EQ(midi->monitor().activity(), 4);
    EXPECT_FALSE(midi->monitor().lastWasKnown());

    // A batch of the old connection, handled after a reconnect, is dropped.
    const std::int64_t old = 1;
    midi->selectDevice(QStringLiteral("101"));
    events.clear();
    midi->selectDevice(QStringLiteral("102"));
    midi->handle({{0x90, 0x0C, 0x7F, 0}}, old);
    EXPECT_TRUE(events.empty());

    arrive(2, {0x90, 0x0C, 0x7F});
    events.clear();
    client->sourceList.pop_back();
    client->change();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ControlEvent{cueA, 0, ControlEvent::Kind::button, std::nullopt, true}));
    EXPECT_FALSE(midi->isConnected());
    EXPECT_FALSE(midi->activeProfile());
    EXPECT_EQ(client->output->sent.back(), (std::pair<std::uint32_t, std::vector<std::uint8_t>>{21, {0x90, 0x0B, 0x00}}))
        << "the lights rest when the device goes";
}

TEST_F(MIDIControllerTest, SettingOffDropsQueuedInputAndDisconnects) {
    make();
    client->arrive(2, {0x90, 0x0C, 0x7F});
    settings.setMidiEnabled(false);
    midi->drainInput();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(midi->isConnected());
    settings.setMidiEnabled(true);
    EXPECT_TRUE(midi->isConnected());
}

TEST_F(MIDIControllerTest, LearningBindsTheFirstSuitableMessageAndStoresIt) {
    make();
    arrive(2, {0x90, 0x0C, 0x7F});  // cue held
    events.clear();
    midi->setLearning(playA);
    ASSERT_EQ(events.size(), 1u) << "starting to learn releases what is held";
    EXPECT_TRUE(events[0].cancelled);
    events.clear();
    arrive(2, {0xE0, 0x00, 0x40, 0x90, 0x21, 0x7F, 0x90, 0x0C, 0x7F});
    EXPECT_TRUE(events.empty()) << "nothing is routed while learning, nor after the learn in the same batch";
    EXPECT_FALSE(midi->learning());
    EXPECT_EQ(midi->mappings(), (MIDIBindings{{playA, {MIDIBinding::Kind::note, 0, 0x21}}}));
    EXPECT_EQ(pulses, 1);
    clock.advance(100);
    EXPECT_EQ(midi->monitor().activity(), 3) << "the held cue, then the two messages up to the learn";
    arrive(2, {0x90, 0x21, 0x7F});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].control, playA);

    // Learning the cue button for play takes it from cue; both are stored at once.
    midi->setLearning(cueA);
    arrive(2, {0x90, 0x21, 0x7F});
    EXPECT_EQ(midi->mappings(), (MIDIBindings{{cueA, {MIDIBinding::Kind::note, 0, 0x21}}}));
    auto defaults = stored::userDefaults();
    EXPECT_EQ(MIDIMappingStore::loadMappings(QStringLiteral("102"), defaults), midi->mappings());
    midi->resetBindings();
    EXPECT_TRUE(MIDIMappingStore::loadMappings(QStringLiteral("102"), defaults).empty());
}

TEST_F(MIDIControllerTest, InjectedValuesAndDeckLayersAtResync) {
    make();
    midi->inject(crossfader, 0.25);
    midi->inject(playB, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (ControlEvent{crossfader, 0.25, ControlEvent::Kind::absolute, std::nullopt, false}));
    EXPECT_EQ(midi->monitor().lastMessage(), QStringLiteral("Play/Pause = 1.0"));

    arrive(2, {0x91, 0x40, 0x7F});
    EXPECT_EQ(events.back(), (ControlEvent{deckLayerA, 3, ControlEvent::Kind::button, std::nullopt, false}));
    events.clear();
    midi->resync();
    EXPECT_EQ(events, (std::vector{ControlEvent{deckLayerA, 3, ControlEvent::Kind::button, std::nullopt, false}}));
}

TEST_F(MIDIControllerTest, ConnectionsAreCountedWithTheirConfiguration) {
    usage.setConsent(true);
    make();
    ASSERT_TRUE(usage.active());
    EXPECT_EQ(usage.active()->key(), QStringLiteral("other:linux:6:2.14:profile:true"));
    arrive(2, {0x90, 0x55, 0x7F, 0x90, 0x0C, 0x7F});
    const auto& day = usage.pending().events.at(usage.active()->key());
    EXPECT_EQ(day.metrics.at(QStringLiteral("connections")), 1);
    EXPECT_EQ(day.metrics.at(QStringLiteral("unknown_messages")), 1);
    EXPECT_EQ(day.metrics.at(QStringLiteral("cue")), 1);
    client->sourceList.pop_back();
    client->change();
    EXPECT_EQ(usage.pending().events.begin()->second.metrics.at(QStringLiteral("disconnects")), 1);
}

}  // namespace
}  // namespace marovelle
