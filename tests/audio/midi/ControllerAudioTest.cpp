#include "audio/midi/ControllerAudio.h"
#include "audio/midi/ControllerAudioAdvisor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "platform/audio/FakeAudioHardware.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/midi/MIDIController.h"
#include "platform/work/BackgroundWork.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "library/settings/StoredValue.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using namespace ControllerAudio;

ControllerProfile profile(const QString& id, const QString& name, QStringList match,
                          std::optional<ProfileAudio> audio = std::nullopt) {
    ControllerProfile p;
    p.id = id;
    p.name = name;
    p.match = std::move(match);
    p.audio = std::move(audio);
    return p;
}

ProfileAudio layout(QStringList names, std::vector<int> master, std::vector<int> phones,
                    std::optional<int> unsupported = std::nullopt) {
    return ProfileAudio{std::move(names), std::move(master), std::move(phones), unsupported};
}

AudioOutputDevice device(std::uint32_t id, const QString& name, int channels,
                         AudioTransport transport = AudioTransport::usb) {
    return AudioOutputDevice{id, QStringLiteral("uid-%1").arg(id), name, channels, transport};
}

const ControllerProfile flx = profile(QStringLiteral("flx4"), QStringLiteral("Maker DDJ-FLX4"), {QStringLiteral("ddj-flx4")},
                                      layout({QStringLiteral("ddj-flx4")}, {1, 2}, {3, 4}));

TEST(ControllerAudioTest, NamesMatchAsWholeTokensOnly) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Maker DDJ-FLX4 MIDI 1", "ddj-flx4", true},
        {"DDJ-FLX40", "ddj-flx4", false},       // followed by a digit
        {"xDDJ-FLX4", "ddj-flx4", false},       // preceded by a letter
        {"ddj-flx4", "DDJ-FLX4", true},         // both lower-cased
        {"Mixer (2+2)", "(2+2)", true},         // taken literally, not as a pattern
        {"Mixer 222", "(2+2)", false},
        {"anything", "", false},                // empty patterns never match
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControllerProfile::matches(QString::fromUtf8(c.name), {QString::fromUtf8(c.pattern)}), c.matches)
            << c.name << " / " << c.pattern;
    EXPECT_EQ(flx.shortName(), QStringLiteral("DDJ-FLX4"));
    EXPECT_EQ(profile({}, QStringLiteral("  Solo  "), {}).shortName(), QStringLiteral("  Solo  "));
    EXPECT_EQ(profile({}, QStringLiteral("A  B   C"), {}).shortName(), QStringLiteral("B C"));
}

TEST(ControllerAudioTest, ChannelRequirementOfLayouts) {
    EXPECT_EQ(requiredChannels(layout({}, {1, 2}, {3, 4})), 4);
    EXPECT_EQ(requiredChannels(layout({}, {5, 6}, {})), 6);
    EXPECT_EQ(requiredChannels(layout({}, {1, 2}, {})), 4);
    EXPECT_EQ(requiredChannels(layout({}, {}, {})), 4);
    EXPECT_EQ(requiredChannels(layout({}, {3, 4}, {1, 2})), 4);
}

TEST(ControllerAudioTest, AdviceKinds) {
    const Selection none;
    // Too few channels, then enough.
    auto advice = advise({}, {flx}, {device(7, QStringLiteral("DDJ-FLX4"), 2)}, none, {}, std::nullopt);
    ASSERT_TRUE(advice);
    EXPECT_TRUE(std::holds_alternative<TooFewChannels>(advice->kind));
    EXPECT_EQ(advice->key(), QStringLiteral("audio:uid-7"));
    EXPECT_EQ(advice->controller, QStringLiteral("DDJ-FLX4"));
    advice = advise({}, {flx}, {device(7, QStringLiteral("DDJ-FLX4"), 4)}, none, {}, std::nullopt);
    ASSERT_TRUE(advice);
    EXPECT_EQ(std::get<Adopt>(advice->kind).output.id, 7u);

    // Seen over MIDI without its sound card.
    auto missing = layout({QStringLiteral("ddj-flx4")}, {1, 2}, {3, 4}, 14);
    const auto withMark = profile(QStringLiteral("flx4"), QStringLiteral("Maker DDJ-FLX4"), {QStringLiteral("ddj-flx4")}, missing);
    advice = advise({QStringLiteral("DDJ-FLX4 MIDI")}, {withMark}, {}, none, {}, 15);
    ASSERT_TRUE(advice);
    EXPECT_EQ(std::get<SoundcardMissing>(advice->kind).unsupportedFromMacOS, 14);
    EXPECT_EQ(advice->key(), QStringLiteral("midi:flx4"));
    advice = advise({QStringLiteral("DDJ-FLX4 MIDI")}, {withMark}, {}, none, {}, 13);
    EXPECT_EQ(std::get<SoundcardMissing>(advice->kind).unsupportedFromMacOS, std::nullopt);
    advice = advise({QStringLiteral("DDJ-FLX4 MIDI")}, {withMark}, {}, none, {}, std::nullopt);
    EXPECT_EQ(std::get<SoundcardMissing>(advice->kind).unsupportedFromMacOS, std::nullopt);

    // A profile without audio seen over MIDI gives nothing, and its sound card alone no MIDI candidate.
    const auto mute = profile(QStringLiteral("m"), QStringLiteral("Maker Mute"), {QStringLiteral("mute")});
    EXPECT_FALSE(advise({QStringLiteral("Mute")}, {mute, flx}, {}, none, {}, std::nullopt));
    EXPECT_FALSE(advise({}, {flx}, {}, none, {}, std::nullopt));
}

TEST(ControllerAudioTest, SkipsWhatIsInUseAndWhatWasDismissed) {
    const auto other = profile(QStringLiteral("mc"), QStringLiteral("Maker MC7"), {QStringLiteral("mc7")},
                               layout({QStringLiteral("mc7")}, {1, 2}, {3, 4}));
    const std::vector<AudioOutputDevice> outputs{device(1, QStringLiteral("DDJ-FLX4"), 4), device(2, QStringLiteral("MC7"), 4)};
    Selection inUse;
    inUse.outputUID = QStringLiteral("uid-1");
    inUse.routing = HeadphoneRouting::channels;
    inUse.headphoneChannel = 2;
    auto advice = advise({}, {flx, other}, outputs, inUse, {}, std::nullopt);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->profileID, QStringLiteral("mc"));

    // The system output counts as selected when no device is chosen.
    Selection viaSystem = inUse;
    viaSystem.outputUID.clear();
    viaSystem.systemOutputUID = QStringLiteral("uid-1");
    EXPECT_EQ(advise({}, {flx, other}, outputs, viaSystem, {}, std::nullopt)->profileID, QStringLiteral("mc"));

    Selection phones;
    phones.routing = HeadphoneRouting::device;
    phones.headphoneDeviceUID = QStringLiteral("uid-1");
    EXPECT_EQ(advise({}, {flx, other}, outputs, phones, {}, std::nullopt)->profileID, QStringLiteral("mc"));

    // A dismissed device stays silent whatever its kind; MIDI and audio sightings count once, as MIDI.
    EXPECT_EQ(advise({}, {flx, other}, outputs, {}, {QStringLiteral("audio:uid-1")}, std::nullopt)->profileID,
              QStringLiteral("mc"));
    EXPECT_FALSE(advise({QStringLiteral("DDJ-FLX4")}, {flx}, {device(1, QStringLiteral("DDJ-FLX4"), 2)}, {},
                        {QStringLiteral("audio:uid-1")}, std::nullopt));
}

TEST(ControllerAudioTest, HeadphonePairs) {
    const auto six = device(1, QStringLiteral("DDJ-FLX4"), 6);
    const auto l = layout({}, {1, 2}, {3, 4});
    EXPECT_EQ(headphoneChannel(six, 0, l), 2);  // would sit on the master pair
    EXPECT_EQ(headphoneChannel(six, 4, l), 4);
    EXPECT_EQ(headphoneChannel(six, 1, l), 2);  // touches the master pair
    EXPECT_EQ(headphoneChannel(device(1, {}, 2), 0, l), std::nullopt);
    EXPECT_EQ(headphoneChannel(six, 5, std::nullopt), 0);  // pair would run past the device
    EXPECT_EQ(headphoneChannel(six, 4, std::nullopt), 4);

    const std::vector<AudioOutputDevice> devices{
        device(1, QStringLiteral("DDJ-FLX4"), 4), device(2, QStringLiteral("Speakers"), 2, AudioTransport::bluetooth),
        device(3, QStringLiteral("Builtin"), 2, AudioTransport::builtIn), device(4, QStringLiteral("USB Adapter"), 2)};
    auto pick = suggestHeadphoneInterface(devices, std::nullopt, {flx});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->first.id, 4u);  // a USB adapter without profile beats the controller
    EXPECT_EQ(pick->second, 0);
    pick = suggestHeadphoneInterface(devices, 4, {flx});
    EXPECT_EQ(pick->first.id, 3u);
    pick = suggestHeadphoneInterface({devices[0], devices[1]}, std::nullopt, {flx});
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->first.id, 1u);
    EXPECT_EQ(pick->second, 2);
    EXPECT_FALSE(suggestHeadphoneInterface({device(1, QStringLiteral("DDJ-FLX4"), 2)}, std::nullopt, {flx}));
}

TEST(ControllerAudioTest, AdvisorAdoptsDismissesAndFollowsChanges) {
    test::FakeAudioHardware hw;
    auto& card = hw.add(1, QStringLiteral("flx"), 4);
    card.name = QStringLiteral("DDJ-FLX4");
    hw.add(2, QStringLiteral("builtin"), 2);
    hw.defaultDevice = 2;
    ManualClock clock;
    AudioDeviceWatcher watcher(hw, clock);
    DJSettings settings;
    BackgroundWork work;
    MIDIController midi(MIDIController::Services{settings, clock, work});
    ControllerAudioAdvisor advisor(settings, midi, watcher);
    int loads = 0;
    advisor.loadProfiles = [&] {
        ++loads;
        return ControllerProfile::Loaded{{flx}, {}};
    };
    int pulses = 0;
    advisor.confirmPulse = [&] { ++pulses; };
    QSignalSpy rebuilds(&settings, &DJSettings::outputRebuildRequested);

    advisor.startWatching();
    ASSERT_TRUE(advisor.advice());
    ASSERT_TRUE(std::holds_alternative<Adopt>(advisor.advice()->kind));

    advisor.adopt();
    EXPECT_EQ(settings.outputDeviceUID(), QStringLiteral("flx"));
    EXPECT_EQ(settings.masterChannel(), 0);
    EXPECT_EQ(settings.headphoneChannel(), 2);
    EXPECT_EQ(settings.headphoneRouting(), HeadphoneRouting::channels);
    EXPECT_EQ(rebuilds.count(), 1);  // one restart for the whole batch
    EXPECT_FALSE(settings.outputChangePending);
    EXPECT_EQ(pulses, 1);
    EXPECT_FALSE(advisor.advice());  // now in use as laid out
    EXPECT_EQ(stored::integer(stored::userDefaults().value(QStringLiteral("djMasterChannel"))), 0);

    // A changed setting brings the advice back once the event loop turns; dismissing silences it.
    settings.setHeadphoneRouting(HeadphoneRouting::off);
    EXPECT_FALSE(advisor.advice());
    QCoreApplication::processEvents();
    ASSERT_TRUE(advisor.advice());
    advisor.dismiss();
    EXPECT_FALSE(advisor.advice());
    EXPECT_TRUE(settings.dismissedAudioAdvice().contains(QStringLiteral("audio:flx")));
    advisor.adopt();  // nothing to adopt
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(loads, 1);  // disk profiles are loaded once
}

}  // namespace
}  // namespace marovelle
