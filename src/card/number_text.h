#pragma once
// Number text of the card file.

#include <QString>

// The shortest general form with up to 15 significant digits, no digit grouping and the given
// decimal separator; exponent notation when the value has more than 15 digits before the
// separator or is below 0.00001 in magnitude ("1E20", "1,5E-7"). Not for non-finite values.
QString GeneralNumberText(double value, const QString &decimalSeparator);
