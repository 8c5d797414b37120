#pragma once
// Fonts and line breaking of report cells, shared by the layout and the painter so that the
// lines painted are the lines measured.

#include "reports/report_model.h"

#include <QFont>

namespace report {

inline constexpr double GapX = 2.0; // inner padding of a text cell, left and right
inline constexpr double GapY = 1.0; // inner padding, top and bottom

QFont cellFont(const Cell &cell);
double lineHeight(const QFont &font);
double textWidth(const QFont &font, const QString &text);
// Breaks text into lines no wider than width: at word boundaries, inside a word only when the
// word alone is too wide. Explicit line breaks start new lines. An empty text has no lines.
QStringList breakLines(const QString &text, const QFont &font, double width, bool wordWrap);

} // namespace report
