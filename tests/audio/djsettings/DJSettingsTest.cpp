#include "audio/djsettings/DJSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cmath>

#include "library/settings/StoredValue.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

class DJSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { stored::userDefaults().clear(); }
    void TearDown() override { stored::userDefaults().clear(); }
    static void put(const QString& key, const QVariant& value) {
        auto d = stored::userDefaults();
        d.setValue(key, value);
    }
};

TEST_F(DJSettingsTest, ReadsStoredValuesWithTheirRules) {
    const struct {
        QVariant stored;
        double pitchRange;
    } ranges[] = {{8, 10}, {13, 10}, {30, 16}, {33, 16}, {-5, 6}, {QStringLiteral("wide"), 16}, {QVariant(), 16}};
    for (const auto& c : ranges) {
        put(QStringLiteral("djPitchRange"), c.stored);
        EXPECT_EQ(DJSettings().pitchRange(), c.pitchRange) << c.stored.toString().toStdString();
    }

    put(QStringLiteral("djCurveSharpness"), 1.7);
    EXPECT_EQ(DJSettings().crossfaderSharpness(), 1.0);
    stored::userDefaults().remove(QStringLiteral("djCurveSharpness"));
    put(QStringLiteral("djCurve"), QStringLiteral("sharp"));
    EXPECT_EQ(DJSettings().crossfaderSharpness(), 1.0);
    put(QStringLiteral("djCurve"), QStringLiteral("smooth"));
    EXPECT_EQ(DJSettings().crossfaderSharpness(), 0.0);

    put(QStringLiteral("djMasterChannel"), -3);
    put(QStringLiteral("djHeadphones"), QStringLiteral("sideways"));
    put(QStringLiteral("djAudioReserve"), QStringLiteral("safe"));
    put(QStringLiteral("djAudioAdviceDismissed"), QStringList{QStringLiteral("audio:x")});
    const DJSettings s;
    EXPECT_EQ(s.masterChannel(), 0);
    EXPECT_EQ(s.headphoneRouting(), HeadphoneRouting::off);
    EXPECT_EQ(s.headphoneChannel(), 2);
    EXPECT_EQ(s.audioReserve(), AudioReserve::Choice::safe);
    EXPECT_EQ(s.dismissedAudioAdvice(), QStringList{QStringLiteral("audio:x")});
}

TEST_F(DJSettingsTest, OutputChangesRebuildOnceAndOnlyWhenTheyMatter) {
    DJSettings s;
    QSignalSpy rebuilds(&s, &DJSettings::outputRebuildRequested);
    s.setOutputDeviceUID(QString());  // same value: stored again, no restart
    EXPECT_EQ(rebuilds.count(), 0);
    EXPECT_TRUE(stored::userDefaults().contains(QStringLiteral("djOutputDevice")));

    s.setHeadphoneRouting(HeadphoneRouting::channels);
    EXPECT_EQ(rebuilds.count(), 1);
    s.setHeadphoneDeviceUID(QStringLiteral("phones"));  // not in use while routing is channels
    EXPECT_EQ(rebuilds.count(), 1);

    s.batchingOutput = true;
    s.setOutputDeviceUID(QStringLiteral("a"));
    s.setMasterChannel(2);
    s.setHeadphoneChannel(4);
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_TRUE(s.outputChangePending);
    s.endOutputBatch();
    EXPECT_EQ(rebuilds.count(), 2);
    EXPECT_FALSE(s.outputChangePending);

    QSignalSpy reserve(&s, &DJSettings::audioReserveChangeRequested);
    s.batchingOutput = true;  // the reserve is not held back by a batch
    s.setAudioReserve(AudioReserve::Choice::low);
    EXPECT_EQ(reserve.count(), 1);
    s.endOutputBatch();

    s.dismissAudioAdvice(QStringLiteral("midi:x"));
    s.dismissAudioAdvice(QStringLiteral("midi:x"));
    EXPECT_EQ(s.dismissedAudioAdvice().size(), 1);
    EXPECT_EQ(DJSettings().dismissedAudioAdvice(), QStringList{QStringLiteral("midi:x")});
    EXPECT_EQ(DJSettings().outputDeviceUID(), QStringLiteral("a"));
    EXPECT_EQ(DJSettings().headphoneChannel(), 4);
}

TEST_F(DJSettingsTest, ReadsChoicesFlagsAndTheWaveformStyleMigration) {
    {
        const DJSettings fresh;
        EXPECT_EQ(fresh.waveformStyle(), DJSettings::WaveformStyle::pioneer);
        EXPECT_EQ(stored::userDefaults().value(QStringLiteral("djWaveformStyle")).toString(), QStringLiteral("pioneer"));
        EXPECT_EQ(stored::userDefaults().value(QStringLiteral("djWaveformStyleVersion")).toInt(), 2);
        EXPECT_TRUE(fresh.midiEnabled());
        EXPECT_TRUE(fresh.masterLimiter());
        EXPECT_FALSE(fresh.crossfaderHamster());
        EXPECT_EQ(fresh.syncMode(), DJSettings::SyncMode::lock);
        EXPECT_EQ(fresh.cueMode(), DJSettings::CueMode::cdj);
        EXPECT_EQ(fresh.nudgeSensitivity(), 0.25);
    }
    stored::userDefaults().clear();
    put(QStringLiteral("djWaveformStyle"), QStringLiteral("bands"));
    put(QStringLiteral("djSyncMode"), QStringLiteral("nudge"));
    put(QStringLiteral("djCueMode"), QStringLiteral("denon"));
    put(QStringLiteral("djWavePlacement"), QStringLiteral("centre"));
    put(QStringLiteral("djQuantizeResolution"), 0.3);
    put(QStringLiteral("djDeckFill"), 1.4);
    put(QStringLiteral("djHamster"), 1);
    put(QStringLiteral("djRememberCues"), 1);  // not a Bool: the default
    DJSettings s;
    EXPECT_EQ(s.waveformStyle(), DJSettings::WaveformStyle::bands);
    EXPECT_EQ(s.syncMode(), DJSettings::SyncMode::lock);
    EXPECT_EQ(s.cueMode(), DJSettings::CueMode::denon);
    EXPECT_EQ(s.waveformPlacement(), DJSettings::WaveformPlacement::full);
    EXPECT_EQ(s.quantizeResolution(), 1.0);
    EXPECT_EQ(s.deckFill(), 1.0);
    EXPECT_TRUE(s.crossfaderHamster());
    EXPECT_EQ(s.applyHamster(0.3), -0.3);
    EXPECT_TRUE(s.rememberCues());
    put(QStringLiteral("djWaveformStyle"), QStringLiteral("rgb"));
    EXPECT_EQ(DJSettings().waveformStyle(), DJSettings::WaveformStyle::rgb) << "migrated once only";
}

TEST_F(DJSettingsTest, SettersStoreAndApplyTheirRules) {
    DJSettings s;
    s.setDeckFill(1.4);
    EXPECT_EQ(s.deckFill(), 1.4);
    EXPECT_EQ(DJSettings().deckFill(), 1.0);
    s.setQuantizeResolution(2);
    EXPECT_EQ(DJSettings().quantizeResolution(), 1.0);
    s.setQuantizeResolution(0.125);
    EXPECT_EQ(DJSettings().quantizeResolution(), 0.125);
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{6, 10}, {16, 50}, {50, 6}, {12, 50}}) {
        s.setPitchRange(from);
        s.cycleTempoRange();
        EXPECT_EQ(s.pitchRange(), to) << from;
    }
    int mixer = 0;
    s.onMixerChange = [&] { ++mixer; };
    s.setCrossfaderSharpness(0.5);
    EXPECT_EQ(mixer, 1);
    QSignalSpy midi(&s, &DJSettings::midiEnabledChanged);
    s.setMidiEnabled(false);
    EXPECT_EQ(midi.count(), 1);
    EXPECT_FALSE(DJSettings().midiEnabled());
    QSignalSpy rebuilds(&s, &DJSettings::outputRebuildRequested);
    s.setMonoMaster(true);
    s.setMasterLimiter(true);  // unchanged
    EXPECT_EQ(rebuilds.count(), 1);
    DJSettings::setOutputDeviceName(QStringLiteral("Built-in"));
    EXPECT_EQ(DJSettings::outputDeviceName(), QStringLiteral("Built-in"));
}

TEST_F(DJSettingsTest, PinchZoomCarriesFractionsAndStopsAtTheEnds) {
    DJSettings s;
    int detents = 0;
    s.detentPulse = [&] { ++detents; };
    EXPECT_FALSE(s.zoom(0));
    EXPECT_TRUE(s.zoom(0.1));
    EXPECT_EQ(s.waveformWindow(), 5.0);
    EXPECT_TRUE(s.zoom(0.1));
    EXPECT_EQ(s.waveformWindow(), 4.0);
    EXPECT_EQ(detents, 1);
    s.setWaveformWindow(2);
    EXPECT_TRUE(s.zoom(1));
    EXPECT_EQ(s.waveformWindow(), 2.0);
    EXPECT_EQ(detents, 1);
    EXPECT_TRUE(s.zoom(-2));
    EXPECT_EQ(s.waveformWindow(), 12.0);
    EXPECT_EQ(DJSettings().waveformWindow(), 12.0);
}

TEST(DJSettingChoicesTest, CuePressDecisionsCurveGainsAndLabels) {
    using djsettings::CueAction;
    using djsettings::CueMode;
    EXPECT_EQ(djsettings::cuePress(CueMode::cdj, false, true), CueAction::previewFromCue);
    EXPECT_EQ(djsettings::cuePress(CueMode::cdj, false, false), CueAction::setCueHere);
    EXPECT_EQ(djsettings::cuePress(CueMode::cdj, true, false), CueAction::returnAndStop);
    EXPECT_EQ(djsettings::cuePress(CueMode::denon, false, false), CueAction::previewFromCue);
    EXPECT_EQ(djsettings::cuePress(CueMode::playOnRelease, true, false), CueAction::cueAndStartOnRelease);
    EXPECT_EQ(djsettings::cuePress(CueMode::playOnRelease, false, false), CueAction::setCueHere);

    for (const double s : {0.0, 0.5, 1.0}) {
        const djsettings::CrossfaderCurve curve{s};
        EXPECT_DOUBLE_EQ(curve.gain(false, -1), 1);
        EXPECT_NEAR(curve.gain(true, -1), 0, 1e-12);
        EXPECT_NEAR(curve.gain(false, 1), 0, 1e-12);
        EXPECT_DOUBLE_EQ(curve.gain(false, -3), curve.gain(false, -1));
    }
    EXPECT_NEAR(djsettings::CrossfaderCurve{0}.gain(false, 0), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(djsettings::CrossfaderCurve{1}.gain(true, 0), 1);
    const std::pair<double, const char*> labels[] = {{0.149, "Weich (Mixen)"}, {0.15, "Mittel"}, {0.69, "Mittel"}, {0.7, "Scharf (Scratch)"}};
    for (const auto& [s, text] : labels)
        EXPECT_EQ(djsettings::CrossfaderCurve{s}.label(), QString::fromUtf8(text)) << s;
    EXPECT_EQ(djsettings::fromRawValue<djsettings::CueMode>(QStringLiteral("playOnRelease")), CueMode::playOnRelease);
    EXPECT_FALSE(djsettings::fromRawValue<djsettings::CueMode>(QStringLiteral("PlayOnRelease")));
}

}  // namespace
}  // namespace marovelle
