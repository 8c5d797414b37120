#pragma once
// Number text of the two tables: a cell holds its number exactly (the shortest digits that read
// back as the same double, the user's decimal separator) and shows it through the card's number
// format; an empty cell holds no value.

#include <QLocale>
#include <QString>

class TCardDataModule;

// The cell text of a value; empty for no value (NoValue).
QString CellNumberText(double value, const QLocale &locale);

// Reads a cell or a typed or pasted number. The point and the comma are both taken as the
// decimal separator, whatever the locale (spreadsheets of either kind copy their own). An empty
// text and a lone "-" hold no value: NoValue, and count as numbers; any other text that is no
// number gives NoValue with *isNumber false.
double ParseCellNumber(const QString &text, const QLocale &locale, bool *isNumber = nullptr);

// True when the text is a number (something to show through the number format).
bool IsCellNumber(const QString &text, const QLocale &locale);

// A pattern that accepts what may be typed on the way to a number (for the cell editor).
QString TypedNumberPattern(const QLocale &locale);

// The card's number format of a value, unless that shows a non-zero value as nothing but
// zeros (trace levels with few decimals): then four significant digits in the general form.
QString ReadableValueText(const TCardDataModule &card, double value);
