#include "platform/Regional.h"

#include <gtest/gtest.h>

using namespace brindle::platform;

namespace {
const RegionalSettings kPoint{'.', ','};
const RegionalSettings kComma{',', ';'};
}  // namespace

TEST(FormatGeneral, WritesUpToFifteenSignificantDigitsWithoutTrailingZeros) {
    const struct { double value; const char* point; const char* comma; } cases[] = {
        {0, "0", "0"},
        {52.03125, "52.03125", "52,03125"},
        {-3.7, "-3.7", "-3,7"},
        {40.5, "40.5", "40,5"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"},
        {1.5e20, "1.5E20", "1,5E20"},
        {0.00001, "0.00001", "0,00001"},
        {0.000001, "1E-6", "1E-6"},
        {2.0000000000000004, "2", "2"},
        {9.9999999999999999e14, "1E15", "1E15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, kPoint), c.point) << c.value;
        EXPECT_EQ(formatGeneral(c.value, kComma), c.comma) << c.value;
    }
}

TEST(FormatFixed, UsesTheDecimalSeparator) {
    EXPECT_EQ(formatFixed(3456789.12345, 2, kPoint), "3456789.12");
    EXPECT_EQ(formatFixed(5678901.5, 2, kComma), "5678901,50");
}

TEST(ParseFloat, AcceptsOnlyTheRegionalSeparatorAndWholeTexts) {
    EXPECT_DOUBLE_EQ(parseFloat("52.5", kPoint), 52.5);
    EXPECT_DOUBLE_EQ(parseFloat(" -52,5 ", kComma), -52.5);
    EXPECT_DOUBLE_EQ(parseFloat("1E-6", kPoint), 1e-6);
    EXPECT_DOUBLE_EQ(parseFloat("7", kPoint), 7);
    double value = 0;
    for (const char* bad : {"", " ", "52,5", "1.2.3", "abc", "1e", ".", "5x"})
        EXPECT_FALSE(tryParseFloat(bad, value, kPoint)) << bad;
    EXPECT_FALSE(tryParseFloat("52.5", value, kComma));
    try {
        parseFloat("abc", kPoint);
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid floating point value");
    }
}

TEST(ParseInt, ReadsWhole32BitNumbersCompletely) {
    EXPECT_EQ(parseInt("17"), 17);
    EXPECT_EQ(parseInt(" -5"), -5);
    EXPECT_EQ(parseInt("$FF"), 255);
    EXPECT_EQ(parseInt("2147483647"), 2147483647);
    std::int32_t value = 0;
    for (const char* bad : {"", "1.5", "12a", "2147483648", "17 ", "x"})
        EXPECT_FALSE(tryParseInt(bad, value)) << bad;
    EXPECT_THROW(parseInt("1.5"), ConversionError);
}

TEST(RegionalSettingsOfLocale, FallsBackToPointAndCommaForAnUnknownLocale) {
    const auto settings = regionalSettingsOfLocale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(settings.decimalSeparator, '.');
    EXPECT_EQ(settings.listSeparator, ',');
}
