#pragma once
// Numbers as the window shows them: rounded to a number of decimals with halves going to the
// even neighbour, then written in their shortest decimal form (no trailing zeros, 80.0 as 80)
// with the locale's decimal separator, a plain '-' and no group separator.

#include <QLocale>
#include <QString>

namespace platform {

// value × 10^decimals rounded to the nearest integer (halves to even) and divided again, all in
// extended precision: 0.625 to 2 decimals is 0.62, 1.875 is 1.88. Not finite values pass as
// they are.
double RoundHalfEven(double value, int decimals);

// The shortest decimal text of value (at most 15 significant digits) with the locale's decimal
// separator: 22.5, 4.848, 80, -12.5. Negative zero is written as 0.
QString FormatNumber(double value, const QLocale& locale = QLocale());

// RoundHalfEven, then FormatNumber.
QString FormatFixed(double value, int decimals, const QLocale& locale = QLocale());

}  // namespace platform
