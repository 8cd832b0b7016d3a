#include "audio/output/CuePreviewPath.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

TEST(CuePreviewPathTest, OnlyForALiveEngineRoutingChannelsOrSplit) {
    CuePreviewPath::Engine engine;
    engine.running = true;
    engine.voice = std::make_shared<CuePreviewVoice>();
    for (const HeadphoneRouting routing : {HeadphoneRouting::off, HeadphoneRouting::device}) {
        engine.routing = routing;
        EXPECT_FALSE(CuePreviewPath::forEngine(engine));
    }
    engine.routing = HeadphoneRouting::channels;
    const auto path = CuePreviewPath::forEngine(engine);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->device.uid, QStringLiteral("app.marovelle.preview-cue"));
    EXPECT_EQ(path->device.name, QStringLiteral("Kopfhörer 3/4"));
    EXPECT_EQ(path->device.channels, 2);
    EXPECT_EQ(path->device.transport, AudioTransport(AudioTransport::other));
    EXPECT_EQ(path->voice, engine.voice);

    engine.headphonePairStart = 4;
    engine.masterDeviceName = QStringLiteral("Mixer");
    EXPECT_EQ(CuePreviewPath::forEngine(engine)->device.name, QStringLiteral("Mixer · Kopfhörer 5/6"));
    engine.routing = HeadphoneRouting::split;
    EXPECT_EQ(CuePreviewPath::forEngine(engine)->device.name, QStringLiteral("Mixer · rechts"));

    engine.offline = true;
    EXPECT_FALSE(CuePreviewPath::forEngine(engine));
    engine.offline = false;
    engine.running = false;
    EXPECT_FALSE(CuePreviewPath::forEngine(engine));
}

} // namespace
} // namespace marovelle
