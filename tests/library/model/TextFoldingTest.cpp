#include <gtest/gtest.h>

#include "library/model/TextFolding.h"

namespace marovelle {
namespace {

TEST(TextFoldingTest, CaseDiacriticsAndWidthFoldAway) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Ärzte Band", "arzte", true},      {"Café del Mar", "CAFE DEL", true}, {"Ｔｅｃｈｎｏ", "techno", true},
        {"ﬁsh", "fish", true},              {"Ångström", "angstrom", true},     {"İstanbul", "istanbul", true},
        {"Ǆemal", "dzemal", true},          {"Zoë €", "oe €", true},            {"Abc", "abcd", false},
        {"Über", "", false},
    };
    for (const auto& [hay, needle, expected] : cases) {
        EXPECT_EQ(TextFolding::containsFolded(QString::fromUtf8(hay), TextFolding::folded(QString::fromUtf8(needle))), expected)
            << hay << " / " << needle;
    }
    EXPECT_TRUE(TextFolding::equalsFolded(QStringLiteral("ÄBC"), TextFolding::folded(QStringLiteral("abc"))));
    EXPECT_FALSE(TextFolding::equalsFolded(QStringLiteral("Abcd"), TextFolding::folded(QStringLiteral("abc"))));
}

TEST(TextFoldingTest, LatinShortcutAgreesWithTheGeneralFolding) {
    // A character beyond the Latin letters sends the whole text down the general path.
    for (char16_t c = 0x80; c < 0x250; ++c) {
        const QString latin = QString(QChar(c)) + QStringLiteral("xÀ");
        const QString general = latin + QChar(0x4E00);
        EXPECT_EQ(TextFolding::folded(latin) + QChar(0x4E00), TextFolding::folded(general)) << int(c);
    }
}

}  // namespace
}  // namespace marovelle
