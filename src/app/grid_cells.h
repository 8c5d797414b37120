#pragma once
// Number text of the two tables: cells hold numbers as text in a fixed form (six decimals in the
// source table, eight in the results) with the user's decimal separator, and show them through
// the card's own number format.

#include <QLocale>
#include <QString>

// The cell text of a number: `decimals` fixed decimals, the locale's separator.
QString CellNumberText(double value, int decimals, const QLocale &locale);

// Reads a cell's number. An empty cell and a lone "-" read as 0 and count as numbers; any other
// text that is no number gives 0 with *isNumber false.
double ParseCellNumber(const QString &text, const QLocale &locale, bool *isNumber = nullptr);

// True when the text is a number in the cell form (something to show through the number format).
bool IsCellNumber(const QString &text, const QLocale &locale);

// A pattern that accepts what may be typed on the way to a number (for the cell editor).
QString TypedNumberPattern(const QLocale &locale);
