/*
 * Turns doubles into text with std::to_chars, which ignores the locale, and puts in the caller's
 * decimal separator only at the end. DecimalDigits splits the scientific form into sign, digit
 * string and exponent, and GeneralNumberText lays those digits out in plain or exponent form.
 * FixedNumberText gives a fixed count of decimals, and TrimmedFixedText builds on it with a point
 * before swapping in the separator.
 */
#include "card/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TDecimalDigits DecimalDigits(double value, int significant)
{
    // d.ddde±x, as std::to_chars writes it: never localised.
    char buf[64];
    // The precision counts digits after the first, so `significant` is capped at 17 and lowered by
    // one; without a precision to_chars writes the shortest form that reads back exactly.
    const auto result =
        significant > 0
            ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                            std::min(significant, 17) - 1)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    TDecimalDigits d;
    if (result.ec != std::errc())
        return {false, QStringLiteral("0"), 0};
    const char *p = buf;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.Digits += QLatin1Char(*p);
    }
    // p stops at 'e': "1.5e-07" gives Digits "15" and Exp10 −7, the '+' of a positive exponent
    // skipped before from_chars.
    if (p < result.ptr) {
        int exp10 = 0;
        std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, result.ptr, exp10);
        d.Exp10 = exp10;
    }
    return d;
}

QString GeneralNumberText(double value, const QString &decimalSeparator, int significant,
                          int expFrom)
{
    if (value == 0)
        return QStringLiteral("0");
    const TDecimalDigits d = DecimalDigits(value, significant);
    QString digits = d.Digits;
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out = d.Negative ? QStringLiteral("-") : QString();
    if (d.Exp10 >= expFrom || d.Exp10 < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        return out + QLatin1Char('E') + QString::number(d.Exp10);
    }
    if (d.Exp10 >= 0) {
        // Digits "15" with Exp10 3: left(4) is "15", padded with two zeros to "1500", and no
        // decimals follow.
        QString intPart = digits.left(d.Exp10 + 1);
        intPart += QString(d.Exp10 + 1 - intPart.size(), QLatin1Char('0'));
        out += intPart;
        if (digits.size() > d.Exp10 + 1)
            out += decimalSeparator + digits.mid(d.Exp10 + 1);
    } else {
        // Digits "25" with Exp10 −3: "0", the separator, two zeros, then "25", giving 0,0025.
        out +=
            QLatin1Char('0') + decimalSeparator + QString(-d.Exp10 - 1, QLatin1Char('0')) + digits;
    }
    return out;
}

QString FixedNumberText(double value, int decimals, const QString &decimalSeparator)
{
    if (!std::isfinite(value))
        value = 0;
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString text = ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QStringLiteral("0");
    if (decimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QString TrimmedFixedText(double value, int decimals, const QString &decimalSeparator)
{
    // Trimming works on the point form so that no separator string can be mistaken for a digit;
    // -0.0000001 with 6 decimals becomes "-0.000000", then "-0", then "0".
    QString text = FixedNumberText(value, decimals, QStringLiteral("."));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    if (decimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}
