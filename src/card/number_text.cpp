#include "card/number_text.h"

#include <cstdio>
#include <cstdlib>

QString GeneralNumberText(double value, const QString &decimalSeparator)
{
    constexpr int precision = 15;
    if (value == 0)
        return QStringLiteral("0");
    // d.dddddddddddddde±x: the 15 significant digits and the exponent of the first one.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    const QString text = QString::fromLatin1(buf);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const int exp10 = text.mid(e + 1).toInt();

    QString out = negative ? QStringLiteral("-") : QString();
    if (exp10 >= precision || exp10 < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        return out + QLatin1Char('E') + QString::number(exp10);
    }
    if (exp10 >= 0) {
        QString intPart = digits.left(exp10 + 1);
        intPart += QString(exp10 + 1 - intPart.size(), QLatin1Char('0'));
        out += intPart;
        if (digits.size() > exp10 + 1)
            out += decimalSeparator + digits.mid(exp10 + 1);
    } else {
        out += QLatin1Char('0') + decimalSeparator + QString(-exp10 - 1, QLatin1Char('0')) + digits;
    }
    return out;
}
