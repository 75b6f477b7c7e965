/*
 * Rounds a number half to even in extended precision and writes it in a locale's shortest general
 * form, without group separators; FormatFixed chains the two.
 */
#include "platform/NumberFormat.h"

#include <cmath>

namespace platform {

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
    const long double scaled = static_cast<long double>(value) * scale;
    const long double floor = std::floor(scaled);
    const long double diff = scaled - floor;
    long double rounded;
    // An exact half goes to the even integer: 62.5 keeps floor 62, while 187.5 becomes 188.
    if (diff > 0.5L) rounded = floor + 1.0L;
    else if (diff < 0.5L) rounded = floor;
    else rounded = std::fmod(floor, 2.0L) == 0.0L ? floor : floor + 1.0L;
    return static_cast<double>(rounded / scale);
}

QString FormatNumber(double value, const QLocale& locale)
{
    // -0.0 compares equal to 0.0, so this replaces a negative zero with a positive one.
    if (value == 0.0) value = 0.0;  // no "-0"
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', 15);
}

QString FormatFixed(double value, int decimals, const QLocale& locale)
{
    return FormatNumber(RoundHalfEven(value, decimals), locale);
}

}  // namespace platform
