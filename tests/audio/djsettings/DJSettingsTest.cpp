#include "audio/djsettings/DJSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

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

}  // namespace
}  // namespace marovelle
