#include "app/grid_cells.h"

#include <QRegularExpression>

#include <charconv>
#include <string>

#include <cmath>
#include <cstdio>

namespace {

// Scans a number of the cell form: [sign] digits [sep digits] [e [sign] digits], with at least
// one digit in the mantissa. Writes it to `out` with a point as the separator.
bool scanNumber(QStringView t, QChar sep, std::string &out)
{
    out.clear();
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        out += char(t[i++].unicode());
    int mantissaDigits = 0;
    while (digit(i)) {
        out += char(t[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && t[i] == sep) {
        out += '.';
        ++i;
        while (digit(i)) {
            out += char(t[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            out += char(t[i++].unicode());
        if (!digit(i))
            return false;
        while (digit(i))
            out += char(t[i++].unicode());
    }
    return i == n;
}

QChar separatorOf(const QLocale &locale)
{
    const QString sep = locale.decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep.front();
}

} // namespace

QString CellNumberText(double value, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        value = 0;
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString text = ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QStringLiteral("0");
    const QChar sep = separatorOf(locale);
    if (sep != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sep);
    return text;
}

double ParseCellNumber(const QString &text, const QLocale &locale, bool *isNumber)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t == u"-") {
        if (isNumber)
            *isNumber = true;
        return 0;
    }
    thread_local std::string buffer;
    double v = 0;
    bool good = scanNumber(t, separatorOf(locale), buffer);
    if (good) {
        const auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), v);
        good = ec == std::errc() && end == buffer.data() + buffer.size() && std::isfinite(v);
    }
    if (isNumber)
        *isNumber = good;
    return good ? v : 0;
}

bool IsCellNumber(const QString &text, const QLocale &locale)
{
    const QStringView t = QStringView(text).trimmed();
    thread_local std::string buffer;
    return !t.isEmpty() && scanNumber(t, separatorOf(locale), buffer);
}

QString TypedNumberPattern(const QLocale &locale)
{
    const QString sep = QRegularExpression::escape(locale.decimalPoint());
    return QStringLiteral("[+-]?\\d*(%1\\d*)?([eE][+-]?\\d*)?").arg(sep);
}
