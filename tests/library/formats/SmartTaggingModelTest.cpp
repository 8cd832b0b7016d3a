#include <gtest/gtest.h>

#include <QJsonObject>

#include <mutex>

#include "library/formats/SmartTagging.h"
#include "library/formats/SmartTaggingGuess.h"
#include "platform/lm/LanguageModel.h"
#include "platform/lm/SystemLanguageModel.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {
namespace {

using SmartTagging::Reading;

// Answers every request with a fixed guess (or error) and keeps what it was asked.
class FakeModel final : public LanguageModel {
public:
    bool available = true;
    std::expected<GeneratedContent, LanguageModelError> answer =
        std::unexpected(LanguageModelError::generationFailure);

    bool isAvailable() const override { return available; }
    std::expected<GeneratedContent, LanguageModelError> generate(const LanguageModelRequest& request) override {
        const std::lock_guard lock(mutex);
        requests.push_back(request);
        return answer;
    }

    void answerWith(const QString& artist, const QString& title) {
        answer = SmartTaggingGuess{artist, title}.generatedContent();
    }

    std::mutex mutex;
    std::vector<LanguageModelRequest> requests;
};

TrackTagValues tags(const QString& title, const QString& artist, const QString& albumArtist = {}) {
    TrackTagValues t;
    t.title = title;
    t.artist = artist;
    t.albumArtist = albumArtist;
    t.album = u"Album words"_qs;
    return t;
}

TEST(SmartTaggingModel, NothingIsAskedWithoutModelOrInput) {
    auto model = std::make_shared<FakeModel>();
    model->answerWith(u"A"_qs, u"B"_qs);
    model->available = false;
    EXPECT_EQ(SmartTagging::askModelNow(u"A - B"_qs, std::nullopt, model), std::nullopt);
    model->available = true;
    EXPECT_EQ(SmartTagging::askModelNow(u" \n"_qs, tags(u""_qs, u"  "_qs), model), std::nullopt);
    EXPECT_TRUE(model->requests.empty());

    // This system has no on-device model.
    EXPECT_FALSE(SystemLanguageModel::defaultModel()->isAvailable());
    EXPECT_EQ(SmartTagging::askModelNow(u"Artist - Track"_qs, std::nullopt), std::nullopt);
}

TEST(SmartTaggingModel, RequestCarriesInstructionsPromptSchemaAndGreedyDecoding) {
    auto model = std::make_shared<FakeModel>();
    const QString longName = QString(u"e\u0301"_qs).repeated(250);  // 250 characters, 500 code units
    SmartTagging::askModelNow(longName, tags(u"Old Title"_qs, u"Old Artist"_qs, u"Album Artist"_qs), model);
    ASSERT_EQ(model->requests.size(), 1u);
    const LanguageModelRequest& r = model->requests[0];
    EXPECT_EQ(r.instructions, SmartTagging::modelInstructions);
    EXPECT_EQ(r.instructions.size(), 570);
    EXPECT_TRUE(r.instructions.startsWith(u"You clean up music file names for a DJ library."_qs));
    EXPECT_TRUE(r.instructions.endsWith(u"return an empty artist."_qs));
    EXPECT_EQ(r.prompt, u"File name: "_qs + QString(u"e\u0301"_qs).repeated(200) +
                            u"\nOld title tag: Old Title\nOld artist tag: Old Artist"_qs);
    EXPECT_TRUE(r.includeSchemaInPrompt);
    EXPECT_EQ(r.options.sampling, GenerationOptions::SamplingMode::greedy);
    EXPECT_EQ(r.options.temperature, std::nullopt);
    EXPECT_EQ(r.options.maximumResponseTokens, std::nullopt);
    EXPECT_EQ(r.schema, SmartTaggingGuess::generationSchema());
    ASSERT_EQ(r.schema.properties.size(), 2);
    EXPECT_EQ(r.schema.properties[0].name, u"artist"_qs);
    EXPECT_EQ(r.schema.properties[0].description,
              u"Performing artist exactly as written in the input. Empty if the input names no artist."_qs);
    EXPECT_EQ(r.schema.properties[1].description,
              u"Track title exactly as written in the input, including the mix or remix name in parentheses."_qs);
    EXPECT_EQ(r.schema.description, std::nullopt);

    // Empty tags are left out; an untrimmed blank title still counts as present.
    EXPECT_EQ(SmartTagging::modelPrompt(u"f"_qs, tags(u" "_qs, u""_qs)), u"File name: f\nOld title tag:  "_qs);
    EXPECT_EQ(SmartTagging::modelPrompt(u"f"_qs, std::nullopt), u"File name: f"_qs);
    EXPECT_EQ(SmartTagging::modelInputs(u" f "_qs, tags(u"t"_qs, u""_qs, u"aa "_qs)),
              (QStringList{u"f"_qs, u"t"_qs, u"aa"_qs}));
}

struct AnswerCase {
    const char* fileName;
    std::optional<TrackTagValues> old;
    const char* artist;
    const char* title;
    std::optional<Reading> expected;
};

TEST(SmartTaggingModel, AnswersAreCleanedAndMustBeGrounded) {
    const AnswerCase cases[] = {
        {"Artist - Track", std::nullopt, "Artist", "Track", Reading{u"Artist"_qs, u"Track"_qs, 0.7}},
        // A word from nowhere.
        {"Artist - Track", std::nullopt, "Artist", "Track Remastered", std::nullopt},
        // Only "feat" and "vs" may be added.
        {"Artist Other - Track", std::nullopt, "Artist ft. Other", "Track vs", Reading{u"Artist feat. Other"_qs, u"Track vs"_qs, 0.7}},
        {"Artist - Track", std::nullopt, "", "Track", std::nullopt},
        {"Artist - Track", std::nullopt, "Artist", "", std::nullopt},
        // The old artist tag binds, even when the file name names the other one.
        {"Other Guy - Track", tags({}, u"Some Artist"_qs), "Other Guy", "Track", std::nullopt},
        {"Other Guy - Track", tags({}, u"Some Artist"_qs), "some artist", "Track", Reading{u"some artist"_qs, u"Track"_qs, 0.7}},
        // Mix names survive.
        {"Artist - Track (Extended Mix)", std::nullopt, "Artist", "Track", std::nullopt},
        {"Artist - Track (Extended Mix)", std::nullopt, "Artist", "Track (Extended Mix)", Reading{u"Artist"_qs, u"Track (Extended Mix)"_qs, 0.7}},
        {"x", tags(u"Artist - Track Club Mix"_qs, {}), "Artist", "Track", std::nullopt},
        // Capitals are re-cased before the test.
        {"ARTIST - TRACK", std::nullopt, "ARTIST", "TRACK", Reading{u"Artist"_qs, u"Track"_qs, 0.7}},
    };
    for (const AnswerCase& c : cases) {
        auto model = std::make_shared<FakeModel>();
        model->answerWith(QString::fromUtf8(c.artist), QString::fromUtf8(c.title));
        EXPECT_EQ(SmartTagging::askModelNow(QString::fromUtf8(c.fileName), c.old, model), c.expected)
            << c.fileName << " / " << c.artist << " / " << c.title;
    }
}

TEST(SmartTaggingModel, FailuresAndOverlongAnswersGiveNoReading) {
    auto model = std::make_shared<FakeModel>();
    EXPECT_EQ(SmartTagging::askModelNow(u"Artist - Track"_qs, std::nullopt, model), std::nullopt);
    model->answer = GeneratedContent::fromJson(QJsonObject{{u"artist"_qs, u"Artist"_qs}});  // no title
    EXPECT_EQ(SmartTagging::askModelNow(u"Artist - Track"_qs, std::nullopt, model), std::nullopt);

    const QString word = u"word "_qs.repeated(50);  // 250 characters of grounded words
    model->answerWith(u"Artist"_qs, word);
    EXPECT_EQ(SmartTagging::askModelNow(u"Artist - "_qs + word, std::nullopt, model), std::nullopt);
    model->answerWith(u"Artist"_qs, u"word"_qs);
    EXPECT_EQ(SmartTagging::askModelNow(u"Artist - "_qs + word, std::nullopt, model),
              (Reading{u"Artist"_qs, u"word"_qs, 0.7}));  // "Artist word" is not single case: kept as given
}

TEST(SmartTaggingModel, WordCoverage) {
    EXPECT_TRUE(SmartTagging::wordsCovered(u"Beyonce"_qs, u"Halo"_qs, {u"Beyoncé - HALO"_qs}));
    EXPECT_FALSE(SmartTagging::wordsCovered(u""_qs, u" - "_qs, {u"x"_qs}));
    EXPECT_TRUE(SmartTagging::wordsCovered(u"A feat B"_qs, u"C vs D"_qs, {u"A B C D"_qs}));
    EXPECT_FALSE(SmartTagging::wordsCovered(u"A"_qs, u"E"_qs, {u"A B"_qs}));
}

TEST(SmartTaggingModel, AsksAsBackgroundWork) {
    BackgroundWork work;
    auto model = std::make_shared<FakeModel>();
    model->answerWith(u"Artist"_qs, u"Track"_qs);
    auto future = SmartTagging::askModel(work, u"Artist - Track"_qs, std::nullopt, model);
    future.waitForFinished();
    ASSERT_EQ(future.resultCount(), 1);
    EXPECT_EQ(future.result(), (Reading{u"Artist"_qs, u"Track"_qs, 0.7}));
}

}  // namespace
}  // namespace marovelle
