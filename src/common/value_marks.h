#pragma once
// How a value typed by hand over a chromatogram's value is marked, the same in the window's
// source table and in the reports: the cell's background (the text stays the number, so every
// export keeps it a number), explained under the report's table by a cell of that background
// and the legend beside it.

#include <QColor>
#include <QString>

inline QColor HandValueColor()
{
    return QColor(255, 221, 128);
}

inline QString HandValueLegend()
{
    return QStringLiteral("— значение введено вручную вместо значения хроматограммы");
}
