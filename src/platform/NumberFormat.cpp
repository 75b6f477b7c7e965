#include "platform/NumberFormat.h"

#include <cmath>

namespace platform {

double RoundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    const long double scale = std::pow(10.0L, decimals);
    const long double scaled = static_cast<long double>(value) * scale;
    if (!std::isfinite(scaled)) return value;
    // nearbyint rounds in the current rounding mode, which is to-nearest, ties to even.
    const long double rounded = std::nearbyint(scaled) / scale;
    return static_cast<double>(rounded);
}

QString FormatNumber(double value, const QLocale& locale)
{
    if (value == 0.0) value = 0.0;  // no "-0"
    QString text;
    if (!std::isfinite(value)) {
        text = QString::number(value);
    } else {
        // 'g' with 15 significant digits gives the shortest form of a rounded number; it only
        // switches to an exponent for very large or very small magnitudes.
        text = QString::number(value, 'g', 15);
    }
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".")) text.replace(QLatin1Char('.'), point);
    return text;
}

QString FormatFixed(double value, int decimals, const QLocale& locale)
{
    return FormatNumber(RoundHalfEven(value, decimals), locale);
}

}  // namespace platform
