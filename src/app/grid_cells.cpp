/*
 * Converts between doubles and table cell text. scanNumber checks the whole text against the
 * number form and rewrites it with a point, and ParseCellNumber hands that to std::from_chars, so
 * a comma and a point read alike; IsCellNumber runs only the scan. CellNumberText and
 * ReadableValueText go the other way through GeneralNumberText, and ReadableValueText leaves the
 * card's format only when that format would hide a small value.
 */
#include "app/grid_cells.h"

#include "card/card_data_module.h"
#include "card/number_text.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Scans a number: [sign] digits [sep digits] [e [sign] digits], with at least one digit in the
// mantissa, the separator a point or a comma. Writes it to `out` with a point.
bool scanNumber(QStringView t, std::string &out)
{
    out.clear();
    qsizetype i = 0;
    const qsizetype n = t.size();
    // digit(k) is false past the end, so every look-ahead below stays in bounds.
    auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        out += char(t[i++].unicode());
    int mantissaDigits = 0;
    while (digit(i)) {
        out += char(t[i++].unicode());
        ++mantissaDigits;
    }
    // Example: "-1,5e3" is written out as "-1.5e3", and ".5" passes because digits after the
    // separator count toward the mantissa.
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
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
        // An exponent mark with no digits after it, as in "2e" or "2e-", fails the whole text.
        if (!digit(i))
            return false;
        while (digit(i))
            out += char(t[i++].unicode());
    }
    // Anything left over, such as an inner space or a trailing letter, fails, since the caller has
    // already trimmed the outer spaces.
    return i == n;
}

} // namespace

QString CellNumberText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return {};
    return GeneralNumberText(value, locale.decimalPoint());
}

double ParseCellNumber(const QString &text, const QLocale &, bool *isNumber)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t == u"-") {
        if (isNumber)
            *isNumber = true;
        return NoValue;
    }
    // The buffer keeps its capacity between calls, with one buffer per thread.
    thread_local std::string buffer;
    double v = 0;
    bool good = scanNumber(t, buffer);
    if (good) {
        const auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), v);
        // The parse must consume the whole buffer and give a finite value, so an overflow such as
        // "1e999" fails here.
        good = ec == std::errc() && end == buffer.data() + buffer.size() && std::isfinite(v);
    }
    if (isNumber)
        *isNumber = good;
    return good ? v : NoValue;
}

bool IsCellNumber(const QString &text, const QLocale &)
{
    const QStringView t = QStringView(text).trimmed();
    thread_local std::string buffer;
    return !t.isEmpty() && scanNumber(t, buffer);
}

QString TypedNumberPattern(const QLocale &)
{
    // Every part may be empty, so half-typed input such as "-", "3," or "2e" passes while each
    // keystroke is checked.
    return QStringLiteral("[+-]?\\d*([.,]\\d*)?([eE][+-]?\\d*)?");
}

QString ReadableValueText(const TCardDataModule &card, double value)
{
    const QString text = card.FormatValue(value);
    // Only non-zero finite values go through the digit check. Example: 0.0004 formatted as "0.00"
    // has no non-zero digit, so it is shown with four significant digits.
    if (value == 0 || !std::isfinite(value))
        return text;
    for (const QChar c : text) {
        if (c.isDigit() && c != QLatin1Char('0'))
            return text;
    }
    return GeneralNumberText(value, card.FormatLocale.decimalPoint(), 4);
}
