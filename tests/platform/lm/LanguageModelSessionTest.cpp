#include <gtest/gtest.h>

#include <QJsonArray>

#include "platform/lm/LanguageModelSession.h"
#include "platform/lm/SystemLanguageModel.h"

namespace marovelle {
namespace {

class EchoModel final : public LanguageModel {
public:
    bool isAvailable() const override { return true; }
    std::expected<GeneratedContent, LanguageModelError> generate(const LanguageModelRequest& request) override {
        last = request;
        return GeneratedContent({{u"text"_qs, request.prompt}});
    }
    LanguageModelRequest last;
};

const GenerationSchema schema{u"Guess"_qs, std::nullopt, {{u"text"_qs, u"The text."_qs, u"string"_qs, {}}}};

TEST(LanguageModelSession, SystemModelIsUnavailableOnThisPlatform) {
    const auto model = SystemLanguageModel::defaultModel();
    EXPECT_FALSE(model->isAvailable());
    LanguageModelSession session(model, u"Be brief."_qs);
    const auto answer = session.respond(u"hi"_qs, schema, true, {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), LanguageModelError::unavailable);
    EXPECT_EQ(languageModelErrorDescription(answer.error()),
              u"Das Sprachmodell ist auf diesem System nicht verfügbar."_qs);
}

TEST(LanguageModelSession, HandsTheWholeRequestToTheModel) {
    auto model = std::make_shared<EchoModel>();
    LanguageModelSession session(model, u"Be brief."_qs);
    GenerationOptions options;
    options.sampling = GenerationOptions::SamplingMode::greedy;
    const auto answer = session.respond(u"hello"_qs, schema, false, options);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value(u"text"_qs), u"hello"_qs);
    EXPECT_EQ(answer->value(u"missing"_qs), std::unexpected(LanguageModelError::decodingFailure));
    EXPECT_EQ(model->last, (LanguageModelRequest{u"Be brief."_qs, u"hello"_qs, schema, false, options}));
}

TEST(GeneratedContent, RepeatedPropertiesAndSchemaForm) {
    const GeneratedContent first({{u"a"_qs, u"1"_qs}, {u"a"_qs, u"2"_qs}}, std::nullopt,
                                 GeneratedContent::Uniquing::keepFirst);
    const GeneratedContent last({{u"a"_qs, u"1"_qs}, {u"a"_qs, u"2"_qs}}, u"id"_qs);
    EXPECT_EQ(first.value(u"a"_qs), u"1"_qs);
    EXPECT_EQ(last.value(u"a"_qs), u"2"_qs);
    EXPECT_EQ(GeneratedContent({{u"n"_qs, 3}}).value(u"n"_qs), std::unexpected(LanguageModelError::decodingFailure));

    const QJsonObject json = schema.jsonSchema();
    EXPECT_EQ(json[u"title"_qs].toString(), u"Guess"_qs);
    EXPECT_FALSE(json.contains(u"description"_qs));
    EXPECT_EQ(json[u"required"_qs].toArray(), QJsonArray{u"text"_qs});
    EXPECT_EQ(json[u"properties"_qs][u"text"_qs][u"description"_qs].toString(), u"The text."_qs);
}

}  // namespace
}  // namespace marovelle
