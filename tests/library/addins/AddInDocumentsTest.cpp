#include <gtest/gtest.h>

#include "library/addins/AddInAuthorization.h"
#include "library/addins/AddInCatalog.h"
#include "library/addins/AddInDiscoveryRequest.h"
#include "library/addins/AddInDownloadProgress.h"
#include "library/addins/AddInManifest.h"
#include "library/addins/AddInRequest.h"
#include "library/addins/AddInResponse.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

const char* kManifest = R"({"apiVersion":1,"id":"com.example.fetch","name":"Fetch","version":"1.0",
    "publisher":"Example","description":"Fetches.","website":"https://example.com/",
    "capabilities":["import-audio"],"sourceHosts":["example.com"]%1})";

QJsonValue manifestWith(const char* extra) {
    return test::json(QString::fromUtf8(kManifest).arg(QString::fromUtf8(extra)).toUtf8().constData());
}

TEST(AddInDocuments, ManifestDiscoveryIsOptionalButRequiredFieldsAreNot) {
    const auto without = decode<AddInManifest>(manifestWith(""));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->discovery);
    const auto null = decode<AddInManifest>(manifestWith(R"(,"discovery":null)"));
    ASSERT_TRUE(null);
    EXPECT_EQ(*null, *without);
    // Written back without the absent key, and read back equal.
    EXPECT_FALSE(without->toJson().toObject().contains(QStringLiteral("discovery")));
    EXPECT_EQ(decode<AddInManifest>(without->toJson()), *without);

    QJsonObject noCapabilities = manifestWith("").toObject();
    noCapabilities.remove(QStringLiteral("capabilities"));
    EXPECT_FALSE(decode<AddInManifest>(noCapabilities));
    QJsonObject wrongType = manifestWith("").toObject();
    wrongType.insert(QStringLiteral("apiVersion"), QStringLiteral("1"));
    EXPECT_FALSE(decode<AddInManifest>(wrongType));

    const auto withDiscovery = decode<AddInManifest>(manifestWith(
        R"(,"discovery":{"placeholders":{"de":"Suche"},"notices":{},"examples":["a"],"liveLabels":{"en":"Live"}})"));
    ASSERT_TRUE(withDiscovery);
    ASSERT_TRUE(withDiscovery->discovery);
    EXPECT_FALSE(withDiscovery->discovery->livePlaceholders);
    EXPECT_EQ(decode<AddInManifest>(withDiscovery->toJson()), *withDiscovery);
}

TEST(AddInDocuments, RequestsWriteEveryFieldAndTheGrantOnlyWhenPresent) {
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2c8e-0d7b-4d3a-9a51-3f0c2a1b9e77}"));
    AddInRequest request{1,
                         id,
                         QStringLiteral("import-audio"),
                         QStringLiteral("https://example.com/a"),
                         QStringLiteral("/r"),
                         QStringLiteral("/r/response.json"),
                         std::nullopt};
    EXPECT_EQ(test::jsonText(request.toJson()),
              QStringLiteral(R"({"action":"import-audio","apiVersion":1,"outputDirectory":"/r",)"
                             R"("requestID":"6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77","responseFile":"/r/response.json",)"
                             R"("sourceURL":"https://example.com/a"})"));
    request.grant = id;
    EXPECT_EQ(request.toJson().toObject().value(QStringLiteral("grant")).toString(),
              QStringLiteral("6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77"));

    const AddInDiscoveryRequest discovery{1,
                                          id,
                                          QStringLiteral("discover-audio"),
                                          QStringLiteral("q"),
                                          {},
                                          QStringLiteral("/r"),
                                          QStringLiteral("/r/catalog.json")};
    const QJsonObject written = discovery.toJson().toObject();
    EXPECT_EQ(written.size(), 7);
    EXPECT_TRUE(written.value(QStringLiteral("sourceURLs")).isArray());
}

TEST(AddInDocuments, AnswersReadAsAWholeOrNotAtAll) {
    const auto response = decode<AddInResponse>(test::json(
        R"({"apiVersion":1,"requestID":"6f1c2c8e-0d7b-4d3a-9a51-3f0c2a1b9e77","files":[{"path":"a.mp3"}]})"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->requestID, QUuid::fromString(QStringLiteral("{6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77}")));
    EXPECT_FALSE(response->files.at(0).sourceURL);

    const auto progress = decode<AddInDownloadProgress>(
        test::json(R"({"requestID":"6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77","phase":"preparing"})"));
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->fraction || progress->downloaded || progress->total || progress->speed || progress->eta);

    EXPECT_FALSE(decode<AddInCatalog>(test::json(
        R"({"apiVersion":1,"requestID":"6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77","title":"","items":[{"sourceURL":"https://example.com/a","title":"A"}],"truncated":false})")));
    EXPECT_FALSE(
        decode<AddInResponse>(test::json(R"({"apiVersion":1,"requestID":"not-a-uuid","files":[{"path":"a.mp3"}]})")));

    const auto authorization = decode<AddInAuthorization>(
        test::json(R"({"requestID":"6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77","error":"Nein"})"));
    ASSERT_TRUE(authorization);
    EXPECT_FALSE(authorization->grant);

    // The failure document is a map of texts; one number spoils it.
    EXPECT_TRUE((decode<std::map<QString, QString>>(test::json(R"({"message":"kaputt","code":"x"})"))));
    EXPECT_FALSE((decode<std::map<QString, QString>>(test::json(R"({"message":42})"))));
}

TEST(AddInDocuments, PresentationTextFollowsTheLanguageThenEnglishThenTheSmallest) {
    const AddInTextTable both{{QStringLiteral("de"), QStringLiteral("Suche")},
                              {QStringLiteral("en"), QStringLiteral("Search")}};
    EXPECT_EQ(presentationText(both, QStringLiteral("de-CH")), QStringLiteral("Suche"));
    EXPECT_EQ(presentationText(both, QStringLiteral("fr-FR")), QStringLiteral("Search"));
    EXPECT_EQ(presentationText(both, QString()), QStringLiteral("Search"));
    const AddInTextTable others{{QStringLiteral("fr"), QStringLiteral("Zeta")},
                                {QStringLiteral("it"), QStringLiteral("Alpha")}};
    EXPECT_EQ(presentationText(others, QStringLiteral("de")), QStringLiteral("Alpha"));
    EXPECT_EQ(presentationText(AddInTextTable{}, QStringLiteral("de")), QString());
    // Scalar order, not UTF-16 order: U+FF21 sorts before U+1F600 (a surrogate pair).
    const AddInTextTable astral{{QStringLiteral("x"), QString::fromUtf8("\xF0\x9F\x98\x80")},
                                {QStringLiteral("y"), QString::fromUtf8("\xEF\xBC\xA1")}};
    EXPECT_EQ(presentationText(astral, QStringLiteral("de")), QString::fromUtf8("\xEF\xBC\xA1"));
}

}  // namespace
}  // namespace marovelle
