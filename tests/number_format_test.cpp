// Numbers as the window shows them: half-to-even rounding, shortest form, locale separator.
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double value;
    int decimals;
    const char* text;
};

TEST(NumberFormat, RoundsHalfToEvenAndWritesTheShortestForm)
{
    const QLocale c(QLocale::C);
    const Case cases[] = {
        {0.625, 2, "0.62"},       {1.875, 2, "1.88"},     {2.5, 0, "2"},          {3.5, 0, "4"},
        {80.0, 1, "80"},          {22.5, 1, "22.5"},      {992 * 5.0 / 1023, 3, "4.848"},
        {30 * 5.0 / 1023, 3, "0.147"}, {20 * 5.0 / 256, 2, "0.39"}, {-12.5, 1, "-12.5"},
        {-0.0004, 3, "0"},        {0.0, 3, "0"},          {-32768 / 10.0, 1, "-3276.8"},
        {123456789.25, 1, "123456789.2"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(platform::FormatFixed(k.value, k.decimals, c), QString::fromLatin1(k.text))
            << k.value << " to " << k.decimals;
}

TEST(NumberFormat, UsesTheLocaleDecimalSeparatorAndNoGroupSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(platform::FormatFixed(4.848484, 3, german), "4,848");
    EXPECT_EQ(platform::FormatFixed(12345.5, 1, german), "12345,5");
    EXPECT_EQ(platform::FormatFixed(-2.25, 1, german), "-2,2");
    EXPECT_EQ(platform::FormatFixed(1234567.0, 0, QLocale(QLocale::English, QLocale::UnitedStates)), "1234567");
}

TEST(NumberFormat, RoundedValuesAreTheNumbersShown)
{
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(938 * 5.0 / 1023, 3), 4.585);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(-0.125, 2), -0.12);
}

}  // namespace
