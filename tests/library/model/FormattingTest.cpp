#include <gtest/gtest.h>

#include <limits>

#include "library/model/Formatting.h"

using namespace marovelle;

namespace {

const QLocale kGerman(QStringLiteral("de_DE"));
const QLocale kEnglish(QStringLiteral("en_US"));

struct NumberCase {
    int digits;
    double value;
    const char16_t* german;
    const char16_t* english;
};

TEST(FormatLocalizedNumber, FixedDigitsTypographicMinusNoGrouping) {
    const NumberCase cases[] = {
        {1, -3.08, u"\u22123,1", u"\u22123.1"},
        {0, -11, u"\u221211", u"\u221211"},
        {2, 0, u"0,00", u"0.00"},
        {1, 1234.56, u"1234,6", u"1234.6"},
        {2, 1234567.891, u"1234567,89", u"1234567.89"},
        {1, 14, u"14,0", u"14.0"},          // a positive value gets no sign
        {0, 0.4, u"0", u"0"},
        {2, -0.0, u"0,00", u"0.00"},
        {1, -0.01, u"\u22120,0", u"\u22120.0"},  // the sign of a negative value stays
        {1, 9.96, u"10,0", u"10.0"},        // carry into the integer part
        {0, 99.5, u"100", u"100"},
        {3, 1e-7, u"0,000", u"0.000"},
        {-1, 2.4, u"2", u"2"},              // a negative count means none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatLocalizedNumber(c.digits, c.value, kGerman), QString::fromUtf16(c.german));
        EXPECT_EQ(formatLocalizedNumber(c.digits, c.value, kEnglish), QString::fromUtf16(c.english));
    }
}

// A value that reads as a tie goes to the even last digit, also where its binary value
// lies a hair off the tie (1.05 lies above, 0.15 and 2.675 below).
TEST(FormatLocalizedNumber, TiesGoToTheEvenDigit) {
    const NumberCase cases[] = {
        {2, 0.125, u"0,12", u"0.12"},
        {2, 0.375, u"0,38", u"0.38"},
        {0, 2.5, u"2", u"2"},
        {0, 3.5, u"4", u"4"},
        {0, -2.5, u"\u22122", u"\u22122"},
        {1, 1.05, u"1,0", u"1.0"},
        {1, 0.15, u"0,2", u"0.2"},
        {2, 2.675, u"2,68", u"2.68"},
        {1, 0.251, u"0,3", u"0.3"},  // above the tie
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatLocalizedNumber(c.digits, c.value, kGerman), QString::fromUtf16(c.german));
        EXPECT_EQ(formatLocalizedNumber(c.digits, c.value, kEnglish), QString::fromUtf16(c.english));
    }
}

TEST(FormatLocalizedNumber, UsesTheInterfaceLocale) {
    // The test programs run with the German interface.
    EXPECT_EQ(formatLocalizedNumber(1, -3.08), u"\u22123,1");
}

TEST(FormatLocalizedNumber, NonFiniteValuesStillGiveText) {
    EXPECT_FALSE(formatLocalizedNumber(1, std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_FALSE(formatLocalizedNumber(1, std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(formatLocalizedNumber(1, -std::numeric_limits<double>::infinity()).startsWith(QChar(0x2212)));
}

TEST(FormatPlaytime, MinutesThenHoursHalvesRoundedUp) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},          {0.4, "0:00"},         {59.4, "0:59"},     {59.5, "1:00"},
        {65, "1:05"},         {3599, "59:59"},       {3599.5, "1:00:00"}, {3600, "1:00:00"},
        {3725, "1:02:05"},    {360000, "100:00:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(formatPlaytime(seconds), QLatin1StringView(expected)) << seconds;
}

TEST(FormatPlaytime, OutOfRangeInputReturns) {
    for (double v : {-5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_FALSE(formatPlaytime(v).isEmpty()) << v;
}

}  // namespace
