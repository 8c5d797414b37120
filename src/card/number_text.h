#pragma once
// Number text without the C library's locale: every number the program writes (card files,
// tables, chart labels, reports) is made from the decimal digits given here, so a system locale
// with a decimal comma can never double or misplace a separator. The separator shown or stored
// is always chosen by the caller.

#include <QString>

// The decimal digits of a finite non-zero value: value = ±D1.D2D3… × 10^Exp10.
struct TDecimalDigits
{
    bool Negative = false;
    QString Digits; // significant digits, the first one non-zero
    int Exp10 = 0;  // exponent of the first digit
};

// The value rounded to `significant` digits (1 … 17, trailing zeros kept), or with
// `significant` 0 the shortest digits that read back as exactly the same double.
TDecimalDigits DecimalDigits(double value, int significant);

// The general form: `significant` digits (0: the shortest exact ones) with trailing zeros
// dropped, no digit grouping, the given separator; exponent notation ("1E20", "1,5E-7") when the
// first digit's exponent is `expFrom` or more, or below −5. Not for non-finite values.
QString GeneralNumberText(double value, const QString &decimalSeparator, int significant = 0,
                          int expFrom = 15);

// Fixed-point text with exactly `decimals` decimals and the given separator ("%.6f" without the
// C library's locale).
QString FixedNumberText(double value, int decimals, const QString &decimalSeparator);

// The fixed-point text with `decimals` decimals, then its trailing zeros and a bare separator
// dropped ("1.5000000" -> "1.5", "-0.0000000" -> "0"). Not for non-finite values.
QString TrimmedFixedText(double value, int decimals, const QString &decimalSeparator);
