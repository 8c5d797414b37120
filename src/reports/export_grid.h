#pragma once
// A report's cells on one spreadsheet grid, for the table exporters: every band is a row, the
// columns are cut at every distinct left and right edge of the cells, and a cell spans the
// columns between its edges.

#include "reports/report_model.h"

namespace report {

struct GridCell
{
    int row = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    const Cell *cell = nullptr;
    QString text; // lines joined with line feeds
};

struct GridRow
{
    double height = 0;
    bool pageBreakBefore = false;
};

struct Grid
{
    QList<double> columnWidths; // report units
    QList<GridRow> rows;
    QList<GridCell> cells;
};

// suppressPageBands: leave the page header and footer out. emptyLines: keep rows without text.
Grid buildGrid(const Document &doc, bool suppressPageBands, bool emptyLines);

// The number a cell's text shows, when it is a plain number in the point or comma notation of
// the report ("1,235", "-0.5", "1.2346E+00"), with the spreadsheet format that shows it the same
// way ("0.000", "0.0000E+00"); nullopt for any other text.
// A number followed by a unit of its own ("12.500 %", "1.23%") is the number with the unit kept
// in the format ("0.000\" %\"").
struct NumberText
{
    double value = 0;
    QString format;
};
std::optional<NumberText> parseNumberText(const QString &text);

// What a spreadsheet cell of the grid holds: the number its text shows, in the format that shows
// it so, with the full value behind the text where the report carries it (Cell::number), not
// the rounded one; nullopt for a text that is no number.
std::optional<NumberText> gridCellNumber(const GridCell &cell);

} // namespace report
