// The channel knobs as EQ or stem controls, and stems prepared by the stem service, found in its
// cache and mixed in the render core.
#include <gtest/gtest.h>

#include "DeckFixture.h"
#include "audio/deck/DeckStemControl.h"

namespace marovelle {
namespace {

using Part = StemAudio::Part;

class DeckStemsTest : public test::DeckFixture {
protected:
    void configure(DeckServices& s) override {
        s.stemsInstalled = [] { return true; };
        s.preferredStemQuality = [] { return StemAudio::Quality::studio; };
        s.cachedStems = [](const QString&, std::int64_t, double) { return DeckServices::StemResult(nullptr); };
        s.prepareStems = [this](const PlayerTrack&, std::shared_ptr<TrackAudio> audio, StemAudio::Quality quality, Side,
                                std::function<void(DeckServices::StemResult)> done) {
            ++preparations;
            answer = [audio, quality, done] {
                auto stems = std::make_shared<StemAudio>();
                stems->metadata.frames = audio->decoded()->load();
                stems->metadata.sampleRate = audio->sampleRate();
                stems->metadata.quality = quality;
                stems->samples.assign(static_cast<std::size_t>(stems->metadata.frames) * 8, 0.1f);
                done(stems);
            };
        };
    }

    void SetUp() override {
        DeckFixture::SetUp();
        ASSERT_EQ(load(*a, clickTrack(120, 10)), true);
    }

    void ready() {
        a->setMixerMode(DJDeck::MixerMode::stems);
        ASSERT_EQ(preparations, 1);
        answer();
        ASSERT_TRUE(a->state().stemsReady());
    }

    float gain(Part part) const { return a->state().stemGains()[static_cast<std::size_t>(part)]; }

    int preparations = 0;
    std::function<void()> answer;
};

TEST_F(DeckStemsTest, SwitchingToStemsPreparesThemAndInstallsThemInTheCore) {
    EXPECT_FALSE(a->state().stemsReady());
    ready();
    EXPECT_EQ(a->state().stemQuality(), StemAudio::Quality::studio);
    EXPECT_TRUE(a->state().showsStemWaveforms());
    EXPECT_FALSE(a->state().stemsLoading());
    engine->renderOffline(64);
    EXPECT_EQ(a->core()->stems, a->stems().stemAudio()->samples.data()) << "the render plays them";
}

TEST_F(DeckStemsTest, GainsMuteAndSolo) {
    ready();
    const struct {
        double gain;
        float stored;
    } clamps[] = {{1.5, 1}, {-0.2, 0}, {0.6, 0.6f}};
    for (const auto& c : clamps) {
        a->setStemGain(Part::drums, c.gain);
        EXPECT_EQ(gain(Part::drums), c.stored) << c.gain;
    }
    a->setStemGain(Part::drums, std::nan(""));
    EXPECT_EQ(gain(Part::drums), 0.6f);

    a->toggleStem(Part::drums, false);
    EXPECT_EQ(gain(Part::drums), 0);
    a->toggleStem(Part::drums, false);
    EXPECT_EQ(gain(Part::drums), 0.6f) << "back at the level it had";

    a->setStemGain(Part::vocals, 0.4);
    a->toggleStem(Part::vocals, true);
    EXPECT_EQ(a->state().stemGains(), (DeckState::StemGains{0.4f, 0, 0, 0})) << "the others go quiet";
    EXPECT_EQ(a->state().stemSolo(), Part::vocals);
    a->setStemGain(Part::bass, 0.3);
    EXPECT_EQ(a->state().stemGains(), (DeckState::StemGains{0.4f, 0.6f, 0.3f, 1})) << "the solo ends first";

    a->setStemMix({1, 1, 1.0001f, 1});
    EXPECT_EQ(gain(Part::bass), 0.3f) << "a whole mix with a value above 1 is refused";
    a->setStemMix({1, 0, 1, 1});
    EXPECT_EQ(a->stems().stemMixLabel(), QStringLiteral("STEMS · VOCALS + BASS + MUSIK"));
    a->setStemMix({0, 0, 0, 0});
    EXPECT_EQ(a->stems().stemMixLabel(), QStringLiteral("STEMS · STUMM"));
    a->setStemMix({1, 1, 1, 1});
    EXPECT_FALSE(a->stems().stemMixLabel());

    a->setLowerStem(Part::vocals);
    EXPECT_EQ(a->state().lowerStem(), Part::drums) << "only drums or bass";
}

TEST_F(DeckStemsTest, ControllerKnobsPickUpBeforeTheyAct) {
    ready();
    a->setStemGain(Part::vocals, 0.5);
    a->setMixerMode(DJDeck::MixerMode::eq);
    a->setMixerMode(DJDeck::MixerMode::stems);
    a->stems().setChannelKnob(0, 0.9);
    EXPECT_EQ(gain(Part::vocals), 0.5f) << "resting away from the value";
    a->stems().setChannelKnob(0, 0.8);
    EXPECT_EQ(gain(Part::vocals), 0.5f);
    a->stems().setChannelKnob(0, 0.49);
    EXPECT_EQ(gain(Part::vocals), 0.49f) << "crossed the value between two readings";
    a->stems().setChannelKnob(0, 0.2);
    EXPECT_EQ(gain(Part::vocals), 0.2f);

    a->setMixerMode(DJDeck::MixerMode::eq);
    a->stems().setChannelKnob(2, 0.51);
    EXPECT_NEAR(a->controls()->eqLow(), 0.02, 1e-12) << "within 0.025 of the middle";
}

TEST_F(DeckStemsTest, LatePreparationsChangeNothing) {
    a->setMixerMode(DJDeck::MixerMode::stems);
    ASSERT_EQ(preparations, 1);
    const auto late = answer;
    ASSERT_EQ(load(*a, clickTrack(120, 10)), true);
    late();
    EXPECT_FALSE(a->state().stemsReady());

    // Stems finished while the mix was changed are kept for later, not installed.
    a->prepareStems(StemAudio::Quality::balanced);
    a->state().setStemGains({1, 0.5f, 1, 1});
    answer();
    EXPECT_FALSE(a->state().stemsReady());
    EXPECT_EQ(a->state().stemError(),
              QStringLiteral("Neue Stems gespeichert. ORIGINAL wählen und den Titel neu laden, um sie zu verwenden."));
}

}  // namespace
}  // namespace marovelle
