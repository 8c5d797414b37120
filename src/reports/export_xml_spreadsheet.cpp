// The Excel 2003 XML spreadsheet: one sheet, the report's cells on one grid, no pictures (the
// format has none). A number cell holds the full value, shown in the report's number format.

#include "card/safe_file.h"
#include "reports/export_formats.h"
#include "reports/export_grid.h"

#include <QLocale>
#include <QMap>
#include <QXmlStreamWriter>

#include <tuple>

namespace report {

namespace {

// Used both as the default namespace and as the ss prefix, so unprefixed elements such as Workbook
// and Row and the ss: attributes all resolve to the one spreadsheet namespace.
const QString Ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

// The look of one cell; cells with equal keys share one Style element. Colours are kept as
// uppercase "#RRGGBB" text, and an empty fill means no Interior is written.
struct StyleKey
{
    QString fill;
    QString frameColor;
    int frame = 0;
    int fontPx = 12;
    bool bold = false;
    QString hAlign;
    QString numberFormat;
    // Compares every field, so two keys count as one style only when all of them match; this
    // ordering is what lets QMap use the key.
    bool operator<(const StyleKey &o) const
    {
        return std::tie(fill, frameColor, frame, fontPx, bold, hAlign, numberFormat) <
               std::tie(o.fill, o.frameColor, o.frame, o.fontPx, o.bold, o.hAlign, o.numberFormat);
    }
};

// The cell's own fill, frame, font size and boldness win over its style's. For example, a cell
// with no fill whose style fills #ffcc00 gets "#FFCC00" when background is on, and an empty fill
// when it is off.
StyleKey keyOf(const GridCell &g, bool background)
{
    const Cell &c = *g.cell;
    const StyleDef &st = styleDef(c.style);
    StyleKey k;
    const std::optional<QColor> fill = c.fill ? c.fill : st.fill;
    if (background && fill)
        k.fill = fill->name().toUpper();
    k.frame = c.frame.value_or(st.frame);
    k.frameColor = st.frameColor.name().toUpper();
    k.fontPx = c.fontPx > 0 ? c.fontPx : st.fontPx;
    k.bold = c.bold.value_or(st.bold);
    // Centre is checked before right, so an alignment that carries both flags is written as
    // Center.
    if (c.align & Qt::AlignHCenter)
        k.hAlign = QStringLiteral("Center");
    else if (c.align & Qt::AlignRight)
        k.hAlign = QStringLiteral("Right");
    else
        k.hAlign = QStringLiteral("Left");
    // Only cells that gridCellNumber reads as numbers carry a format. Text cells that otherwise
    // look alike therefore share a style with each other, but not with number cells.
    if (const auto number = gridCellNumber(g))
        k.numberFormat = number->format;
    return k;
}

} // namespace

// Works in two passes over the grid. The first pass names each distinct style; the second writes
// the XML, looking up each cell's style by its index. The whole document is built in memory before
// the file is written.
bool exportXmlSpreadsheet(const Document &doc, const QString &fileName,
                          const TXmlSpreadsheetExportSettings &settings, QString *error)
{
    const Grid grid = buildGrid(doc, settings.SuppressPageHeadersFooters, settings.EmptyLines);
    QMap<StyleKey, QString> styles;
    // Runs parallel to grid.cells, index for index, so the write loop can find a cell's key
    // through the same counter.
    QList<StyleKey> cellStyles;
    for (const GridCell &g : grid.cells) {
        const StyleKey k = keyOf(g, settings.Background);
        if (!styles.contains(k))
            styles.insert(k, QStringLiteral("s%1").arg(styles.size() + 1));
        cellStyles << k;
    }

    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeProcessingInstruction(QStringLiteral("mso-application"),
                                 QStringLiteral("progid=\"Excel.Sheet\""));
    w.writeStartElement(QStringLiteral("Workbook"));
    w.writeAttribute(QStringLiteral("xmlns"), Ss);
    w.writeAttribute(QStringLiteral("xmlns:ss"), Ss);
    w.writeAttribute(QStringLiteral("xmlns:o"),
                     QStringLiteral("urn:schemas-microsoft-com:office:office"));
    w.writeStartElement(QStringLiteral("o:DocumentProperties"));
    w.writeTextElement(QStringLiteral("o:Title"), doc.title);
    w.writeTextElement(QStringLiteral("o:Author"), settings.Creator);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Styles"));
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        const StyleKey &k = it.key();
        w.writeStartElement(QStringLiteral("Style"));
        w.writeAttribute(QStringLiteral("ss:ID"), it.value());
        w.writeEmptyElement(QStringLiteral("Alignment"));
        w.writeAttribute(QStringLiteral("ss:Horizontal"), k.hAlign);
        w.writeAttribute(QStringLiteral("ss:Vertical"), QStringLiteral("Center"));
        w.writeAttribute(QStringLiteral("ss:WrapText"), QStringLiteral("1"));
        if (k.frame != FrameNone) {
            w.writeStartElement(QStringLiteral("Borders"));
            const std::pair<int, const char *> sides[] = {{FrameLeft, "Left"},
                                                          {FrameTop, "Top"},
                                                          {FrameRight, "Right"},
                                                          {FrameBottom, "Bottom"}};
            for (const auto &[flag, name] : sides) {
                if (!(k.frame & flag))
                    continue;
                w.writeEmptyElement(QStringLiteral("Border"));
                w.writeAttribute(QStringLiteral("ss:Position"), QString::fromLatin1(name));
                w.writeAttribute(QStringLiteral("ss:LineStyle"), QStringLiteral("Continuous"));
                w.writeAttribute(QStringLiteral("ss:Weight"), QStringLiteral("1"));
                w.writeAttribute(QStringLiteral("ss:Color"), k.frameColor);
            }
            w.writeEndElement();
        }
        w.writeEmptyElement(QStringLiteral("Font"));
        w.writeAttribute(QStringLiteral("ss:FontName"), QStringLiteral("Arial"));
        // Converts pixels to points (0.75 = 72/96), so a 12 px font becomes size 9.
        w.writeAttribute(QStringLiteral("ss:Size"), QString::number(k.fontPx * 0.75));
        if (k.bold)
            w.writeAttribute(QStringLiteral("ss:Bold"), QStringLiteral("1"));
        if (!k.fill.isEmpty()) {
            w.writeEmptyElement(QStringLiteral("Interior"));
            w.writeAttribute(QStringLiteral("ss:Color"), k.fill);
            w.writeAttribute(QStringLiteral("ss:Pattern"), QStringLiteral("Solid"));
        }
        if (!k.numberFormat.isEmpty()) {
            w.writeEmptyElement(QStringLiteral("NumberFormat"));
            w.writeAttribute(QStringLiteral("ss:Format"), k.numberFormat);
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Worksheet"));
    w.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("Report"));
    w.writeStartElement(QStringLiteral("Table"));
    for (double width : grid.columnWidths) {
        w.writeEmptyElement(QStringLiteral("Column"));
        // Also in points: a 100 px column is written as 75.00.
        w.writeAttribute(QStringLiteral("ss:Width"), QString::number(width * 0.75, 'f', 2));
    }
    // A single counter walks grid.cells across all rows. The cells must be ordered by row, because
    // a cell whose row differs from the current one ends that row's inner loop.
    qsizetype next = 0;
    for (int r = 0; r < grid.rows.size(); ++r) {
        w.writeStartElement(QStringLiteral("Row"));
        w.writeAttribute(QStringLiteral("ss:Height"),
                         QString::number(grid.rows.at(r).height * 0.75, 'f', 2));
        for (; next < grid.cells.size() && grid.cells.at(next).row == r; ++next) {
            const GridCell &g = grid.cells.at(next);
            w.writeStartElement(QStringLiteral("Cell"));
            // ss:Index is 1-based and is given on every cell, because a row may skip columns. A
            // cell spanning columns 2 to 4 gets Index 3 and MergeAcross 2.
            w.writeAttribute(QStringLiteral("ss:Index"), QString::number(g.firstColumn + 1));
            if (g.lastColumn > g.firstColumn)
                w.writeAttribute(QStringLiteral("ss:MergeAcross"),
                                 QString::number(g.lastColumn - g.firstColumn));
            w.writeAttribute(QStringLiteral("ss:StyleID"), styles.value(cellStyles.at(next)));
            // Picture cells and empty texts still get a styled Cell, for their frame and fill, but
            // no Data.
            if (g.cell->kind == CellKind::Text && !g.text.isEmpty()) {
                w.writeStartElement(QStringLiteral("Data"));
                const auto number = gridCellNumber(g);
                w.writeAttribute(QStringLiteral("ss:Type"),
                                 number ? QStringLiteral("Number") : QStringLiteral("String"));
                // The shortest text that reads back as the same double, always with a '.' decimal
                // point, so the sheet holds the full value even where the report showed a rounded
                // text.
                w.writeCharacters(
                    number ? QString::number(number->value, 'g', QLocale::FloatingPointShortest)
                           : g.text);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // Table
    w.writeEndElement(); // Worksheet
    w.writeEndElement(); // Workbook
    w.writeEndDocument();
    // Nothing touches the target file until the whole document exists; it is then written in one
    // piece.
    return safefile::WriteAtomically(fileName, bytes, error);
}

} // namespace report
