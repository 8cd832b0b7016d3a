#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/PersonalPreparation.h"
#include "library/model/PlaylistOrigin.h"
#include "library/model/TrackPreparation.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

TEST(PreparationRecordsTest, PersonalPreparationNeedsMemoryRevisionAndFlags) {
    const auto full = decode<PersonalPreparation>(test::json(R"({
        "identity":{"version":"mp3-frames-v1","sha256":"ab","audioBytes":10,"frames":3,"duration":1.5},
        "memory":{"cuePoint":2},"revision":"00000000-0000-0000-0000-000000000001",
        "baseRevision":"00000000-0000-0000-0000-000000000002","dirty":true,"conflict":false,"inherited":true})"));
    ASSERT_TRUE(full.has_value()) << full.error().description().toStdString();
    EXPECT_EQ(full->memory.cuePoint, 2.0);
    EXPECT_EQ(decode<PersonalPreparation>(full->toJson()), full);

    const auto minimal = decode<PersonalPreparation>(
        test::json(R"({"memory":{},"revision":"00000000-0000-0000-0000-000000000001","dirty":false,"conflict":false})"));
    ASSERT_TRUE(minimal.has_value());
    EXPECT_FALSE(minimal->identity || minimal->baseRevision || minimal->inherited);

    for (const char* json : {
             R"({"revision":"00000000-0000-0000-0000-000000000001","dirty":false,"conflict":false})",
             R"({"memory":{},"dirty":false,"conflict":false})",
             R"({"memory":{},"revision":"00000000-0000-0000-0000-000000000001","conflict":false})",
             R"({"memory":{},"revision":"00000000-0000-0000-0000-000000000001","dirty":false})",
             R"({"memory":{},"revision":"00000000-0000-0000-0000-000000000001","dirty":false,"conflict":false,"inherited":1})",
         })
        EXPECT_FALSE(decode<PersonalPreparation>(test::json(json)).has_value()) << json;
}

TEST(PreparationRecordsTest, SharedRecordsUseTheirFieldNamesAsKeys) {
    const char* prep = R"({"schema_version":2,"timebase":"audio","analysis_version":5,
        "analysis":{"gain":0,"limited":false,"limiterUsed":false,"trimmedStart":0,"trimmedEnd":0}})";
    const auto p = decode<TrackPreparation>(test::json(prep));
    ASSERT_TRUE(p.has_value()) << p.error().description().toStdString();
    EXPECT_EQ(p->analysis_version, 5);
    EXPECT_FALSE(p->memory.has_value());
    EXPECT_EQ(test::jsonText(p->toJson()), test::jsonText(test::json(prep)));
    EXPECT_FALSE(decode<TrackPreparation>(test::json(R"({"schema_version":2,"timebase":"audio"})")).has_value());

    const char* origin = R"({"token":"00000000-0000-0000-0000-0000000000AA","username":"u","updatedAt":"t","account":"a"})";
    const auto o = decode<PlaylistOrigin>(test::json(origin));
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(test::jsonText(o->toJson()), test::jsonText(test::json(origin)));
    EXPECT_FALSE(decode<PlaylistOrigin>(test::json(R"({"token":"x","username":"u","updatedAt":"t","account":"a"})")).has_value());
}

}  // namespace
}  // namespace marovelle
