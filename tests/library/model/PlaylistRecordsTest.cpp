#include <gtest/gtest.h>

#include "library/model/Coding.h"
#include "library/model/PlaylistDesign.h"
#include "library/model/PlaylistFolder.h"
#include "library/model/SmartPlaylist.h"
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

TEST(PlaylistValuesTest, DesignNormalisation) {
    const PlaylistDesign empty;
    EXPECT_EQ(empty.normalized(), (PlaylistDesign{QStringLiteral("mosaic"), QStringLiteral("ocean"),
                                                  QStringLiteral("music.note.list"), QString()}));
    const PlaylistDesign odd{QStringLiteral("Symbol"), QStringLiteral("Mint"), QStringLiteral("star"),
                             QStringLiteral(" \n ")};
    EXPECT_EQ(odd.normalized(), empty.normalized());
    EXPECT_EQ(odd.paletteLabel(), u"Ozean");
    EXPECT_EQ(odd.symbolLabel(), u"Musik");
    EXPECT_EQ(odd.color(true), PlaylistDesign{}.color(true));

    const QString long200 = QString(179, u'x') + QStringLiteral(" y") + QString(19, u'z');
    const auto cut = PlaylistDesign{std::nullopt, std::nullopt, std::nullopt, QStringLiteral("  ") + long200}.normalized();
    EXPECT_EQ(cut.subtitle, QString(179, u'x') + u' ');  // trimmed first, then cut: the blank stays

    // Stored values stay as read; encoding writes only what is present.
    const auto read = decode<PlaylistDesign>(test::json(R"({"palette":"teal"})"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->palette, u"teal");
    EXPECT_FALSE(read->style);
    EXPECT_EQ(test::jsonText(read->toJson()), uR"({"palette":"teal"})");
    EXPECT_EQ(test::jsonText(read->normalized().toJson()),
              uR"({"palette":"ocean","style":"mosaic","subtitle":"","symbol":"music.note.list"})");
    EXPECT_EQ((PlaylistDesign{{}, QStringLiteral("rose"), QStringLiteral("heart.fill"), {}}).paletteLabel(), u"Rosé");
}

}  // namespace
}  // namespace marovelle
