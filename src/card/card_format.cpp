// Number text of the card: FormatValue, SafeStrToFloat and the report literal FmF.

#include "card/card_data_module.h"
#include "card/number_text.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using Decimal = TDecimalDigits;

Decimal toDecimal(double value, int precision)
{
    return DecimalDigits(value, precision);
}

QString trimZeros(QString digits)
{
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return digits;
}

QString exponentText(int exp10, int minDigits, bool plusSign)
{
    QString digits = QString::number(std::abs(exp10));
    while (digits.size() < minDigits)
        digits.prepend(QLatin1Char('0'));
    QString sign;
    if (exp10 < 0)
        sign = QStringLiteral("-");
    else if (plusSign)
        sign = QStringLiteral("+");
    return QStringLiteral("E") + sign + digits;
}

// Scientific form with the significant digits trimmed: "1.5E20", "1E-7" (general style).
QString generalScientific(const Decimal &d, const QString &sep, int minExpDigits, bool plusSign)
{
    const QString digits = trimZeros(d.Digits);
    QString out = d.Negative ? QStringLiteral("-") : QString();
    out += digits.left(1);
    if (digits.size() > 1)
        out += sep + digits.mid(1);
    return out + exponentText(d.Exp10, minExpDigits, plusSign);
}

// Adds one to a string of decimal digits ("0999" -> "1000", "99" -> "100").
QString incrementDigits(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

// The first `keep` digits of `digits`, rounded half away from zero on the next digit (the
// way a person rounds the printed digits). May come out one digit longer on a carry.
QString roundDigits(const QString &digits, qsizetype keep)
{
    if (keep >= digits.size())
        return digits + QString(keep - digits.size(), QLatin1Char('0'));
    const QString head = digits.left(keep);
    return digits[keep] >= QLatin1Char('5') ? incrementDigits(head) : head;
}

// Fixed-point with `decimals` digits after the separator and 12 significant digits of
// precision: the value is taken to 12 significant digits first and those decimal digits are
// rounded, so that 2.675 with two decimals shows 2.68 although its binary value lies just
// below. More than 12 digits before the separator go to scientific form.
QString fixedForm(double value, int decimals, const QString &sep)
{
    constexpr int precision = 12;
    QString scaled; // |value| × 10^decimals rounded to a whole number, as digits
    bool negative = false;
    if (value != 0) {
        const Decimal d = toDecimal(value, precision);
        if (d.Exp10 >= precision)
            return generalScientific(d, sep, 0, true);
        negative = d.Negative;
        const int keep = d.Exp10 + 1 + decimals; // digits down to 10^-decimals
        if (keep > 0)
            scaled = roundDigits(d.Digits, keep);
        else if (keep == 0 && d.Digits[0] >= QLatin1Char('5'))
            scaled = QStringLiteral("1");
    }
    if (scaled.isEmpty())
        scaled = QStringLiteral("0");
    if (scaled.size() < decimals + 1)
        scaled.prepend(QString(decimals + 1 - scaled.size(), QLatin1Char('0')));
    // No "-0.000" for values that round to zero.
    const bool zero = scaled.count(QLatin1Char('0')) == scaled.size();
    QString text = negative && !zero ? QStringLiteral("-") : QString();
    text += scaled.left(scaled.size() - decimals);
    if (decimals > 0)
        text += sep + scaled.right(decimals);
    return text;
}

// Scientific with `significant` digits in all and at least two exponent digits: 1.2346E+00.
// The digits are rounded from the value's 15 significant digits, as the fixed form does.
QString exponentForm(double value, int significant, const QString &sep)
{
    if (value == 0)
        return QStringLiteral("0") + sep + QStringLiteral("00");
    const Decimal d = toDecimal(value, 15);
    QString digits = roundDigits(d.Digits, significant);
    int exp10 = d.Exp10;
    if (digits.size() > significant) { // 9.9999 -> 10.000: one place up
        digits.chop(1);
        ++exp10;
    }
    QString out = d.Negative ? QStringLiteral("-") : QString();
    out += digits.left(1);
    if (digits.size() > 1)
        out += sep + digits.mid(1);
    return out + exponentText(exp10, 2, true);
}

} // namespace

QString TCardDataModule::FormatValue(double AValue) const
{
    // A figure that is not defined (a relative range of a mean that is not positive) shows
    // nothing rather than a number.
    if (std::isnan(AValue))
        return {};
    if (!std::isfinite(AValue))
        return QStringLiteral("0");
    const QString sep = FormatLocale.decimalPoint();
    if (Settings.FloatFormat == -1)
        return GeneralNumberText(AValue, sep, 15, 15);
    if (Settings.FloatFormat >= 0 && Settings.FloatFormat <= 6)
        return fixedForm(AValue, Settings.FloatFormat + 1, sep);
    if (Settings.FloatFormat >= 7 && Settings.FloatFormat <= 10)
        return exponentForm(AValue, Settings.FloatFormat - 3, sep);
    return {};
}

double TCardDataModule::SafeStrToFloat(const QString &AFloatString) const
{
    const QString sep = FormatLocale.decimalPoint();
    const QString text = AFloatString.trimmed();
    static const QString pattern = QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$");
    const QRegularExpression re(pattern.arg(QRegularExpression::escape(sep)));
    if (text.isEmpty() || !re.match(text).hasMatch())
        return 0;
    QString plain = text;
    plain.replace(sep, QStringLiteral("."));
    bool ok = false;
    const double value = plain.toDouble(&ok); // QString::toDouble is locale-independent (C)
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}
