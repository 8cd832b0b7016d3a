#include <gtest/gtest.h>

#include "library/formats/ImportIdentityMatch.h"
#include "library/model/Coding.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// The row is decode-only, so the generic decoder (which wants both directions) is not used.
std::optional<ImportIdentityMatch> row(const char* text) {
    try {
        return ImportIdentityMatch::fromJson(test::json(text));
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

TEST(ImportIdentityMatch, DecodesTheSevenKeys) {
    const auto full = row(
        R"({"audio_hash":"ab12","title":"T","artist":"A","album":"Al","genre":"G","year":"2020","supporters":4,"extra":1})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (ImportIdentityMatch{u"ab12"_qs, u"T"_qs, u"A"_qs, u"Al"_qs, u"G"_qs, u"2020"_qs, 4}));

    const auto sparse = row(R"({"audio_hash":"ab12","title":"T","artist":"A","album":null,"supporters":3})");
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->album, std::nullopt);
    EXPECT_EQ(sparse->genre, std::nullopt);
    EXPECT_EQ(sparse->year, std::nullopt);

    for (const char* broken : {R"({"audio_hash":"ab","title":"T","artist":"A"})",
                               R"({"audio_hash":"ab","title":"T","artist":"A","supporters":"3"})",
                               R"({"audio_hash":"ab","title":"T","artist":"A","supporters":3.5})",
                               R"({"audio_hash":"ab","title":"T","supporters":3})",
                               R"({"audio_hash":"ab","title":"T","artist":"A","year":2020,"supporters":3})"})
        EXPECT_FALSE(row(broken)) << broken;
}

TEST(ImportIdentityMatch, EqualityCoversSupportersAndAbsentFields) {
    const ImportIdentityMatch a{u"h"_qs, u"T"_qs, u"A"_qs, std::nullopt, std::nullopt, std::nullopt, 3};
    ImportIdentityMatch b = a;
    b.supporters = 4;
    EXPECT_NE(a, b);
    b = a;
    b.album = u""_qs;
    EXPECT_NE(a, b);  // absent is not the empty text
}

}  // namespace
}  // namespace marovelle
