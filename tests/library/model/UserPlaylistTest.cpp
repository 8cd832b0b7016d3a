#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/model/Coding.h"
#include "library/model/UserPlaylist.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

constexpr auto kID = "6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F";

QJsonValue playlistJson(const char* extraMembers = "") {
    return test::json(QStringLiteral(R"({"id":"%1","name":"Warm-up","trackIDs":["11111111-2222-3333-4444-555555555555"],"created":700000000.5%2})")
                          .arg(QLatin1StringView(kID), QLatin1StringView(extraMembers))
                          .toUtf8()
                          .constData());
}

TEST(UserPlaylistTest, MinimalObjectHasNoOptionalsAndWritesBackItsFourKeys) {
    const auto p = decode<UserPlaylist>(playlistJson());
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->id, QUuid::fromString(QLatin1StringView(kID)));
    EXPECT_EQ(p->name, QStringLiteral("Warm-up"));
    EXPECT_EQ(p->created, Date(700000000.5));
    EXPECT_FALSE(p->referenceTracks || p->design || p->origin || p->folderID || p->modified);
    EXPECT_EQ(test::jsonText(p->toJson()), test::jsonText(playlistJson()));
}

TEST(UserPlaylistTest, EveryFieldSurvivesARoundTrip) {
    const auto full = playlistJson(R"(,
        "referenceTracks":[{"id":"t1","title":"Song","artist":"Band","bpm":124.5,"musical_key":7,
            "audio_identity":{"version":"mp3-frames-v1","sha256":"ab","audioBytes":10,"frames":3,"duration":1.5},
            "preparation":{"schema_version":1,"timebase":"audio","analysis_version":2,"memory":{}}}],
        "design":{"style":"gradient","symbol":"flame"},
        "origin":{"token":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","username":"mara","updatedAt":"2024-05-01","account":"x"},
        "folderID":"AAAAAAAA-BBBB-CCCC-DDDD-000000000000","modified":700000100)");
    const auto p = decode<UserPlaylist>(full);
    ASSERT_TRUE(p.has_value()) << p.error().description().toStdString();
    ASSERT_TRUE(p->referenceTracks && p->referenceTracks->size() == 1);
    EXPECT_EQ(p->referenceTracks->front().musical_key, 7);
    ASSERT_TRUE(p->referenceTracks->front().preparation && p->referenceTracks->front().preparation->memory);
    EXPECT_EQ(p->design->palette, std::nullopt);
    EXPECT_EQ(p->modified, Date(700000100));

    const auto again = decode<UserPlaylist>(p->toJson());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *p);
}

TEST(UserPlaylistTest, BrokenPlaylistsFailWhole) {
    struct Case {
        const char* name;
        const char* json;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        {"no created", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":[]})", CodingError::Kind::keyNotFound},
        {"null name", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":null,"trackIDs":[],"created":0})", CodingError::Kind::valueNotFound},
        {"malformed id", R"({"id":"6B2D5E4A","name":"a","trackIDs":[],"created":0})", CodingError::Kind::dataCorrupted},
        {"malformed track id", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":["x"],"created":0})", CodingError::Kind::dataCorrupted},
        {"folder id a number", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":[],"created":0,"folderID":3})", CodingError::Kind::typeMismatch},
        {"broken design", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":[],"created":0,"design":{"style":1}})", CodingError::Kind::typeMismatch},
        {"reference track without artist", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":[],"created":0,"referenceTracks":[{"id":"1","title":"t"}]})", CodingError::Kind::keyNotFound},
        {"origin without token", R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"a","trackIDs":[],"created":0,"origin":{"username":"u","updatedAt":"","account":""}})", CodingError::Kind::keyNotFound},
        {"not an object", R"([])", CodingError::Kind::typeMismatch},
    };
    for (const Case& c : cases) {
        const auto p = decode<UserPlaylist>(test::json(c.json));
        ASSERT_FALSE(p.has_value()) << c.name;
        EXPECT_EQ(p.error().kind, c.kind) << c.name;
    }
}

TEST(UserPlaylistTest, EmptyTracksNullOptionalsAndUnknownKeysAreFine) {
    const auto p = decode<UserPlaylist>(test::json(
        R"({"id":"6B2D5E4A-1C3F-4E8A-9B7D-0A1B2C3D4E5F","name":"","trackIDs":[],"created":0,"design":null,"modified":null,"colour":"red"})"));
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->trackIDs.empty());
    EXPECT_FALSE(p->design || p->modified);
}

TEST(UserPlaylistTest, NewPlaylistGetsItsOwnIdentityAndTheCurrentTime) {
    const Date before = Date::now();
    const UserPlaylist a = UserPlaylist::make(QStringLiteral("A"), {});
    const UserPlaylist b = UserPlaylist::make(QStringLiteral("A"), {});
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_GE(a.created, before);
    EXPECT_LE(a.created, Date::now());
    EXPECT_FALSE(a.referenceTracks || a.design || a.origin || a.folderID || a.modified);
}

TEST(UserPlaylistTest, PlaylistsDifferingOnlyInModifiedAreNotEqual) {
    const UserPlaylist a = UserPlaylist::make(QStringLiteral("A"), {QUuid::createUuid()});
    UserPlaylist b = a;
    EXPECT_EQ(a, b);
    b.modified = Date(5);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace marovelle
