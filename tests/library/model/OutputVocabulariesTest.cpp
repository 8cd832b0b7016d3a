#include <gtest/gtest.h>

#include "text/TextLookup.h"
#include "library/model/Appearance.h"
#include "library/model/AudioFormat.h"
#include "library/model/AudioQuality.h"
#include "library/model/FilenameStyle.h"
#include "library/model/LoudnessPreset.h"

using namespace marovelle;

namespace {

template <class T>
void expectRawValuesRoundTrip(const QStringList& raws) {
    const auto cases = T::all();
    ASSERT_EQ(qsizetype(cases.size()), raws.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(T(cases[i]).rawValue(), raws[qsizetype(i)]);
        EXPECT_EQ(T::fromRaw(raws[qsizetype(i)]), std::optional<T>(cases[i]));
    }
    EXPECT_FALSE(T::fromRaw(QString()).has_value());
}

TEST(OutputVocabularies, RawValuesInPickerOrder) {
    expectRawValuesRoundTrip<AudioFormat>({"mp3", "m4a", "opus", "flac", "wav"});
    expectRawValuesRoundTrip<AudioQuality>({"0", "320K", "256K", "192K", "128K"});
    expectRawValuesRoundTrip<FilenameStyle>({"title", "artistTitle"});
    expectRawValuesRoundTrip<Appearance>({"system", "light", "dark"});
}

TEST(OutputVocabularies, OtherLetterCaseIsNoCase) {
    EXPECT_FALSE(AudioQuality::fromRaw(QStringLiteral("320k")).has_value());
    EXPECT_FALSE(AudioFormat::fromRaw(QStringLiteral("MP3")).has_value());
    EXPECT_FALSE(FilenameStyle::fromRaw(QStringLiteral("artisttitle")).has_value());
    EXPECT_FALSE(Appearance::fromRaw(QStringLiteral("Dark")).has_value());
}

TEST(AudioFormat, LabelsDescriptionsAndCover) {
    struct Case {
        AudioFormat format;
        const char* label;
        const char* description;
        bool cover;
    };
    const Case cases[] = {
        {AudioFormat::mp3, "MP3", "Läuft überall, auch auf CDJs", true},
        {AudioFormat::m4a, "M4A", "AAC, kleiner bei gleicher Qualität", true},
        {AudioFormat::opus, "OPUS", "Sehr effizient, nicht jeder Player", false},
        {AudioFormat::flac, "FLAC", "Verlustfrei, große Dateien", true},
        {AudioFormat::wav, "WAV", "Unkomprimiert", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format.pickerLabel(), QLatin1StringView(c.label));
        EXPECT_EQ(c.format.description(), QString::fromUtf8(c.description));
        EXPECT_EQ(c.format.supportsCover(), c.cover) << c.label;
    }
}

TEST(LoudnessPreset, FourPresetsInOrder) {
    const auto& all = LoudnessPreset::all();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (LoudnessPreset{"club", "Club", -8.0, "Sehr laut, wie moderne Club-Master"}));
    EXPECT_EQ(all[1].id, u"dj");
    EXPECT_EQ(all[1].label, u"DJ");
    EXPECT_EQ(all[1].value, -11.0);
    EXPECT_EQ(all[2].label, u"Streaming");
    EXPECT_EQ(all[2].value, -14.0);
    EXPECT_EQ(all[3], (LoudnessPreset{"calm", "Ruhig", -18.0, "Viel Dynamik, etwa für Lounge und Podcast"}));
    // The English table translates what is looked up.
    EXPECT_EQ(localizedText(QStringLiteral("Ruhig"), {}, AppLanguage::en), u"Calm");
}

TEST(LoudnessPreset, MatchingWithinAHundredth) {
    const std::pair<double, const char*> cases[] = {
        {-11.0, "dj"}, {-10.995, "dj"}, {-11.009, "dj"}, {-11.02, nullptr}, {-10.5, nullptr},
        {-8.0, "club"}, {-14.0, "streaming"}, {-18.0, "calm"}, {-9.0, nullptr},
    };
    for (const auto& [lufs, id] : cases) {
        const auto preset = LoudnessPreset::matching(lufs);
        if (id) {
            ASSERT_TRUE(preset.has_value()) << lufs;
            EXPECT_EQ(preset->id, QLatin1StringView(id));
        } else {
            EXPECT_FALSE(preset.has_value()) << lufs;
        }
    }
}

}  // namespace
