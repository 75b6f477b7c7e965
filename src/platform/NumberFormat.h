#pragma once
// Numbers shown as text: rounded to a number of decimals with halves going to the even
// neighbour, then written in their shortest form (at most 15 significant digits, no trailing
// zeros, no group separators) with the decimal separator of a locale.

#include <QLocale>
#include <QString>

namespace platform {

// value x 10^decimals rounded to the nearest integer (a half to the even one), divided back;
// the arithmetic runs in extended precision. RoundHalfEven(0.625, 2) = 0.62, (1.875, 2) = 1.88.
double RoundHalfEven(double value, int decimals);

// A number in its shortest general form: 2.5, 5, 0.62, -12.5 (never "-0").
QString FormatNumber(double value, const QLocale& locale = QLocale());

// RoundHalfEven then FormatNumber: FormatFixed(128.0 / 1024 * 5, 2) = "0.62".
QString FormatFixed(double value, int decimals, const QLocale& locale = QLocale());

}  // namespace platform
