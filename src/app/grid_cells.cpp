#include "app/grid_cells.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace {

QRegularExpression numberPattern(const QLocale &locale)
{
    const QString sep = QRegularExpression::escape(locale.decimalPoint());
    return QRegularExpression(
        QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(sep));
}

} // namespace

QString CellNumberText(double value, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        value = 0;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    QString text = QString::fromLatin1(buf);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

double ParseCellNumber(const QString &text, const QLocale &locale, bool *isNumber)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-")) {
        if (isNumber)
            *isNumber = true;
        return 0;
    }
    if (!numberPattern(locale).match(t).hasMatch()) {
        if (isNumber)
            *isNumber = false;
        return 0;
    }
    QString plain = t;
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    const bool good = ok && std::isfinite(v);
    if (isNumber)
        *isNumber = good;
    return good ? v : 0;
}

bool IsCellNumber(const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && numberPattern(locale).match(t).hasMatch();
}

QString TypedNumberPattern(const QLocale &locale)
{
    const QString sep = QRegularExpression::escape(locale.decimalPoint());
    return QStringLiteral("[+-]?\\d*(%1\\d*)?([eE][+-]?\\d*)?").arg(sep);
}
