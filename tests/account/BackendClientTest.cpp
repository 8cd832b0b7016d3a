#include "account/BackendClient.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

TEST(BackendClientTest, RefusesToSendWithoutAConfiguration) {
    BackendClient client;
    EXPECT_FALSE(client.backendProjectURL());
    EXPECT_FALSE(client.anonymousRequest(QStringLiteral("rest/v1/rpc/x")));
    std::optional<BackendClient::Error> error;
    client.postAnonymous(QStringLiteral("rest/v1/rpc/x"), "{}", [&](std::expected<void, BackendClient::Error> r) {
        error = r.has_value() ? std::nullopt : std::optional(r.error());
    });
    EXPECT_EQ(error, BackendClient::Error::notConfigured);
}

TEST(BackendClientTest, AnAnonymousRequestCarriesOnlyTheKeyAndTheContentType) {
    BackendClient client(BackendClient::Configuration{QUrl(QStringLiteral("https://project.example/base")), QStringLiteral("key")});
    const auto request = client.anonymousRequest(QStringLiteral("rest/v1/rpc/controller_usage_record"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url().toString(), QStringLiteral("https://project.example/base/rest/v1/rpc/controller_usage_record"));
    EXPECT_EQ(request->rawHeader("apikey"), "key");
    EXPECT_EQ(request->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
    EXPECT_FALSE(request->hasRawHeader("Authorization"));
    EXPECT_EQ(request->transferTimeout(), 10000);
}

}  // namespace
}  // namespace marovelle
