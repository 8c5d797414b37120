/*
 * Turns the pages of a prepared report into one spreadsheet grid and reads numbers out of cell
 * texts. buildGrid works in two passes: it first picks the bands that become rows and gathers
 * their cell edges, then, once the columns are fixed, places every cell on a column span and trims
 * the cells of each row so none overlap. parseNumberText recognises a text that is a plain number
 * and builds the format that shows it the same way, and gridCellNumber applies this to a grid
 * cell. GridCell::cell points into the Document, so the document must outlive the grid.
 */
#include "reports/export_grid.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

bool isPageBand(const Band &band)
{
    return band.name == QLatin1String("PageHeader") || band.name == QLatin1String("PageFooter");
}

// Needs sorted edges. Searching for x - 1.0 lets an edge up to one unit left of x count: with
// edges {0, 50, 120} and x = 50.6 the first edge not below 49.6 is 50, index 1. An x past the last
// edge clamps to the last index.
int columnOf(const QList<double> &edges, double x)
{
    // The edge nearest to x.
    const auto it = std::lower_bound(edges.begin(), edges.end(), x - 1.0);
    return static_cast<int>(std::min<qsizetype>(it - edges.begin(), edges.size() - 1));
}

} // namespace

Grid buildGrid(const Document &doc, bool suppressPageBands, bool emptyLines)
{
    Grid grid;
    QList<double> edges{0.0};
    // The flag is true only for the first kept band of each page.
    QList<std::pair<const Band *, bool>> bands; // band, starts a page
    for (const Page &page : doc.pages) {
        bool first = true;
        for (const Band &band : page.bands) {
            if (suppressPageBands && isPageBand(band))
                continue;
            bool hasContent = false;
            // A band counts as having content when any cell is a picture, a text cell with
            // non-empty text, or has a frame of its own or from its style.
            for (const Cell &c : band.cells)
                hasContent = hasContent || c.kind == CellKind::Picture ||
                             (c.kind == CellKind::Text && !c.text.isEmpty()) ||
                             c.frame.value_or(styleDef(c.style).frame) != FrameNone;
            if (!emptyLines && !hasContent)
                continue;
            bands.append({&band, first});
            first = false;
            for (const Cell &c : band.cells) {
                // Gradient and zero-width cells add no edges, so background strips never cut
                // columns; the placing loop below skips them the same way.
                if (c.kind == CellKind::Gradient || c.width <= 0)
                    continue;
                edges << c.x << c.x + c.width;
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    // Edges closer than two units are one edge.
    QList<double> merged;
    // Each edge is compared with the last kept edge, not its neighbour: 0, 1.5, 3 gives 0 and 3.
    // Duplicates collapse, and 0.0 is always the first edge.
    for (double e : edges)
        if (merged.isEmpty() || e - merged.last() >= 2.0)
            merged << e;
    for (qsizetype i = 0; i + 1 < merged.size(); ++i)
        grid.columnWidths << merged.at(i + 1) - merged.at(i);
    // A grid with no cells still gets one column of 100 units.
    if (grid.columnWidths.isEmpty())
        grid.columnWidths << 100.0;

    for (const auto &[band, pageStart] : bands) {
        const int row = static_cast<int>(grid.rows.size());
        // The first row of the grid never carries a page break, even though it starts a page.
        grid.rows.append({band->height, pageStart && row > 0});
        for (const Cell &c : band->cells) {
            if (c.kind == CellKind::Gradient || c.width <= 0)
                continue;
            GridCell g;
            g.row = row;
            g.firstColumn = columnOf(merged, c.x);
            // The column that ends at the right edge is the one before that edge's index: with
            // edges {0, 50, 120} a cell at 50 of width 70 gets columns 1 to 1. The max keeps one
            // column for a cell whose two edges merged into one.
            g.lastColumn = std::max(g.firstColumn, columnOf(merged, c.x + c.width) - 1);
            g.cell = &c;
            g.text = c.lines.join(QLatin1Char('\n'));
            grid.cells << g;
        }
    }
    // Spreadsheet cells of a row go left to right and never overlap.
    std::stable_sort(grid.cells.begin(), grid.cells.end(),
                     [](const GridCell &a, const GridCell &b) {
                         return a.row != b.row ? a.row < b.row : a.firstColumn < b.firstColumn;
                     });
    QList<GridCell> kept;
    for (GridCell g : grid.cells) {
        // A cell starting inside the span of the cell kept before it is pushed right past it:
        // previous last column 3 and a cell over 2..5 becomes 4..5; one over 2..3 is dropped
        // below.
        if (!kept.isEmpty() && kept.last().row == g.row && g.firstColumn <= kept.last().lastColumn)
            g.firstColumn = kept.last().lastColumn + 1;
        // A cell starting at the final edge gets firstColumn equal to the number of columns and is
        // dropped here.
        if (g.firstColumn > g.lastColumn || g.firstColumn >= grid.columnWidths.size())
            continue;
        kept << g;
    }
    grid.cells = kept;
    return grid;
}

std::optional<NumberText> parseNumberText(const QString &text)
{
    // Groups: sign, integer digits, a point or comma, decimals, exponent, and a percent with an
    // optional space; leading plus signs, spaces and digit group separators make the text no
    // number.
    static const QRegularExpression re(
        QStringLiteral("^(-?)(\\d+)(?:([.,])(\\d+))?(?:E([+-]?\\d+))?( ?%)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString decimals = m.captured(4);
    QString plain = m.captured(1) + m.captured(2);
    if (!decimals.isEmpty())
        plain += QLatin1Char('.') + decimals;
    if (m.hasCaptured(5) && !m.captured(5).isEmpty())
        plain += QLatin1Char('e') + m.captured(5);
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Any text that does not convert to a finite double yields nullopt rather than an infinite
    // value.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    NumberText n;
    n.value = value;
    // The integer digits are not counted: "0" shows any number of them.
    n.format = QStringLiteral("0");
    if (!decimals.isEmpty())
        n.format += QLatin1Char('.') + QString(decimals.size(), QLatin1Char('0'));
    if (m.hasCaptured(5) && !m.captured(5).isEmpty())
        n.format += QStringLiteral("E+00");
    // The unit is a literal of the format: a bare % would multiply the value by 100.
    if (m.hasCaptured(6) && !m.captured(6).isEmpty())
        n.format += QLatin1Char('"') + m.captured(6) + QLatin1Char('"');
    return n;
}

std::optional<NumberText> gridCellNumber(const GridCell &cell)
{
    if (cell.cell->kind != CellKind::Text)
        return std::nullopt;
    std::optional<NumberText> number = parseNumberText(cell.text);
    // The value is replaced only when the report's number is finite; the format still comes from
    // the text, so the cell shows the same digits as the report.
    if (number && std::isfinite(cell.cell->number))
        number->value = cell.cell->number;
    return number;
}

} // namespace report
