#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/playlists/PlaylistDesign.h"
#include "library/playlists/PlaylistFolder.h"
#include "library/playlists/SmartPlaylist.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

template <class T>
void expectRoundTrip(const char* json) {
    const auto v = decode<T>(test::json(json));
    ASSERT_TRUE(v.has_value()) << json << ": " << v.error().description().toStdString();
    EXPECT_EQ(test::jsonText(v->toJson()), test::jsonText(test::json(json))) << json;
}

template <class T>
void expectFailure(const char* json) {
    EXPECT_FALSE(decode<T>(test::json(json)).has_value()) << json;
}

TEST(PlaylistRecordsTest, RecordsWriteBackWhatTheyRead) {
    expectRoundTrip<PlaylistDesign>(R"({})");
    expectRoundTrip<PlaylistDesign>(R"({"style":"a","palette":"b","symbol":"c","subtitle":"d"})");
    expectRoundTrip<PlaylistFolder>(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"Sets","created":12.5})");
    expectRoundTrip<PlaylistFolder>(
        R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"Sets","parentID":"00000000-0000-0000-0000-0000000000AC","created":-3})");
    expectRoundTrip<SmartPlaylist>(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"n","query":"q","created":0})");
    expectRoundTrip<SmartPlaylist>(
        R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"n","query":"q","sort":"bpm","ascending":false,"created":0})");
}

TEST(PlaylistRecordsTest, MissingOrWrongTypedFieldsFail) {
    expectFailure<PlaylistDesign>(R"({"symbol":7})");
    expectFailure<PlaylistFolder>(R"({"id":"x","name":"Sets","created":1})");
    expectFailure<SmartPlaylist>(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"n","created":0})");
    expectFailure<SmartPlaylist>(R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"n","query":7,"created":0})");
}

}  // namespace
}  // namespace marovelle
