/*
 * Converts between report literals and plain text, and puts variable values into memo texts.
 * Values set through Variables are kept as expressions; value() passes them through evaluate(),
 * and expand() scans a memo for bracketed names and splices in those values.
 */
#include "reports/report_variables.h"

#include "card/card_data_module.h"

namespace report {

QString QuoteReportText(const QString &AText)
{
    QString text = AText;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Quotes are doubled after the blanks are put in. So it's becomes 'it''s' once enclosed, and
    // evaluate() turns that back into it's. Tabs and line breaks do not come back.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString FmF(const TCardDataModule &ACard, double AValue)
{
    return QuoteReportText(ACard.FormatValue(AValue));
}

QString Variables::evaluate(const QString &expression)
{
    if (expression.size() >= 2 && expression.startsWith(QLatin1Char('\'')) &&
        expression.endsWith(QLatin1Char('\''))) {
        QString inner = expression.mid(1, expression.size() - 2);
        // A one-character text is returned unchanged, and '' gives the empty text.
        inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return inner;
    }
    return expression;
}

QString Variables::value(const QString &name) const
{
    return evaluate(m_values.value(name));
}

QString Variables::expand(const QString &memoText) const
{
    QString out;
    out.reserve(memoText.size());
    qsizetype i = 0;
    while (i < memoText.size()) {
        const QChar ch = memoText.at(i);
        if (ch == QLatin1Char('[')) {
            const qsizetype close = memoText.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                const QString name = memoText.mid(i + 1, close - i - 1);
                // For an unassigned name only the '[' is copied, and the scan goes on from the
                // next character. So in "[[A]" the inner "[A]" can still expand.
                if (m_values.contains(name)) {
                    out += value(name);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += ch;
        ++i;
    }
    return out;
}

} // namespace report
