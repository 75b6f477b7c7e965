// Numbers shown as text: halves to the even neighbour, shortest form, the locale's separator.
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double value;
    int decimals;
    const char* dot;
};

TEST(NumberFormat, RoundsHalvesToEvenAndWritesTheShortestForm)
{
    const Case cases[] = {
        {128.0 / 1024 * 5, 2, "0.62"},  // 0.625: the half goes down to the even 62
        {1.875, 2, "1.88"},             // and up to the even 188
        {512.0 / 1024 * 5, 2, "2.5"},   // no trailing zero
        {1023.0 / 1024 * 5, 2, "5"},    // 4.995...: rounds up to a whole number
        {0.0, 2, "0"},
        {255.0 / 256 * 5, 2, "4.98"},
        {32.0 / 256 * 5, 2, "0.62"},
        {345 / 10.0, 1, "34.5"},
        {-125 / 10.0, 1, "-12.5"},
        {-0.004, 2, "0"},               // never "-0"
        {-0.625, 2, "-0.62"},
        {241 / 10.0, 1, "24.1"},
        {800 / 10.0, 1, "80"},
        {12345.5, 0, "12346"},          // no group separator
        {12344.5, 0, "12344"},
    };
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case& k : cases) {
        const QString dot = QString::fromLatin1(k.dot);
        EXPECT_EQ(platform::FormatFixed(k.value, k.decimals, c), dot) << k.value;
        QString comma = dot;
        comma.replace(QLatin1Char('.'), QLatin1Char(','));
        EXPECT_EQ(platform::FormatFixed(k.value, k.decimals, german), comma) << k.value;
    }
}

TEST(NumberFormat, RoundingKeepsTheValueAsANumber)
{
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(0.625, 2), 0.62);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(34.5, 1), 34.5);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(platform::RoundHalfEven(-2.5, 0), -2.0);
}

}  // namespace
