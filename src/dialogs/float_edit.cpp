/*
 * A number line edit that gives back the value it was handed unchanged until the user types; only
 * after an edit does it parse its text. The validator admits half-typed text such as "-" or "1e",
 * and value() turns any text that does not parse into 0.
 */
#include "dialogs/float_edit.h"
#include "card/number_text.h"

#include <QRegularExpressionValidator>

#include <cmath>

namespace {

// A signed decimal number with the locale's separator and an optional exponent, also while it
// is being typed.
QString numberPattern(const QLocale &ALocale)
{
    const QString sep = QRegularExpression::escape(ALocale.decimalPoint());
    // The exponent takes at most three digits; every part is optional, so an empty field passes.
    return QStringLiteral("[+-]?\\d*(%1\\d*)?([eE][+-]?\\d{0,3})?").arg(sep);
}

} // namespace

TFloatEdit::TFloatEdit(const QLocale &ALocale, QWidget *AParent)
    : QLineEdit(AParent), m_locale(ALocale)
{
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(numberPattern(m_locale)), this));
    // textEdited fires only for user typing, not for setText, so setValue does not count as an
    // edit.
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

QString TFloatEdit::FormatText(double AValue, const QLocale &ALocale)
{
    // Zero and non-finite values both show as an empty field.
    if (AValue == 0 || !std::isfinite(AValue))
        return {};
    return TrimmedFixedText(AValue, 8, ALocale.decimalPoint());
}

void TFloatEdit::setValue(double AValue)
{
    m_value = std::isfinite(AValue) ? AValue : 0;
    setText(FormatText(m_value, m_locale));
    // Cleared after setText so the stored exact value is read back again.
    m_edited = false;
}

double TFloatEdit::value() const
{
    if (!m_edited)
        return m_value;
    const QString t = text().trimmed();
    if (t.isEmpty())
        return 0;
    QLocale strict = m_locale;
    // Any group separator in the text makes the parse fail.
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = strict.toDouble(t, &ok);
    // A failed parse or an infinite result, such as "1e999", reads as 0.
    return ok && std::isfinite(v) ? v : 0;
}
