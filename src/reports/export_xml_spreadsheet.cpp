// The Excel 2003 XML spreadsheet: one sheet, the report's cells on one grid, no pictures (the
// format has none).

#include "reports/export_formats.h"
#include "reports/export_grid.h"

#include <QMap>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <tuple>

namespace report {

namespace {

const QString Ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");

struct StyleKey
{
    QString fill;
    QString frameColor;
    int frame = 0;
    int fontPx = 12;
    bool bold = false;
    QString hAlign;
    QString numberFormat;
    bool operator<(const StyleKey &o) const
    {
        return std::tie(fill, frameColor, frame, fontPx, bold, hAlign, numberFormat) <
               std::tie(o.fill, o.frameColor, o.frame, o.fontPx, o.bold, o.hAlign, o.numberFormat);
    }
};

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
    if (c.align & Qt::AlignHCenter)
        k.hAlign = QStringLiteral("Center");
    else if (c.align & Qt::AlignRight)
        k.hAlign = QStringLiteral("Right");
    else
        k.hAlign = QStringLiteral("Left");
    if (const auto number = parseNumberText(g.text))
        k.numberFormat = number->format;
    return k;
}

} // namespace

bool exportXmlSpreadsheet(const Document &doc, const QString &fileName,
                          const TXmlSpreadsheetExportSettings &settings, QString *error)
{
    const Grid grid = buildGrid(doc, settings.SuppressPageHeadersFooters, settings.EmptyLines);
    QMap<StyleKey, QString> styles;
    QList<StyleKey> cellStyles;
    for (const GridCell &g : grid.cells) {
        const StyleKey k = keyOf(g, settings.Background);
        if (!styles.contains(k))
            styles.insert(k, QStringLiteral("s%1").arg(styles.size() + 1));
        cellStyles << k;
    }

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeProcessingInstruction(QStringLiteral("mso-application"),
                                 QStringLiteral("progid=\"Excel.Sheet\""));
    w.writeDefaultNamespace(Ss);
    w.writeNamespace(Ss, QStringLiteral("ss"));
    w.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                     QStringLiteral("o"));
    w.writeStartElement(Ss, QStringLiteral("Workbook"));
    w.writeStartElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                        QStringLiteral("DocumentProperties"));
    w.writeTextElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                       QStringLiteral("Title"), doc.title);
    w.writeTextElement(QStringLiteral("urn:schemas-microsoft-com:office:office"),
                       QStringLiteral("Author"), settings.Creator);
    w.writeEndElement();

    w.writeStartElement(Ss, QStringLiteral("Styles"));
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        const StyleKey &k = it.key();
        w.writeStartElement(Ss, QStringLiteral("Style"));
        w.writeAttribute(Ss, QStringLiteral("ID"), it.value());
        w.writeEmptyElement(Ss, QStringLiteral("Alignment"));
        w.writeAttribute(Ss, QStringLiteral("Horizontal"), k.hAlign);
        w.writeAttribute(Ss, QStringLiteral("Vertical"), QStringLiteral("Center"));
        w.writeAttribute(Ss, QStringLiteral("WrapText"), QStringLiteral("1"));
        if (k.frame != FrameNone) {
            w.writeStartElement(Ss, QStringLiteral("Borders"));
            const std::pair<int, const char *> sides[] = {{FrameLeft, "Left"},
                                                          {FrameTop, "Top"},
                                                          {FrameRight, "Right"},
                                                          {FrameBottom, "Bottom"}};
            for (const auto &[flag, name] : sides) {
                if (!(k.frame & flag))
                    continue;
                w.writeEmptyElement(Ss, QStringLiteral("Border"));
                w.writeAttribute(Ss, QStringLiteral("Position"), QString::fromLatin1(name));
                w.writeAttribute(Ss, QStringLiteral("LineStyle"), QStringLiteral("Continuous"));
                w.writeAttribute(Ss, QStringLiteral("Weight"), QStringLiteral("1"));
                w.writeAttribute(Ss, QStringLiteral("Color"), k.frameColor);
            }
            w.writeEndElement();
        }
        w.writeEmptyElement(Ss, QStringLiteral("Font"));
        w.writeAttribute(Ss, QStringLiteral("FontName"), QStringLiteral("Arial"));
        w.writeAttribute(Ss, QStringLiteral("Size"), QString::number(k.fontPx * 0.75));
        if (k.bold)
            w.writeAttribute(Ss, QStringLiteral("Bold"), QStringLiteral("1"));
        if (!k.fill.isEmpty()) {
            w.writeEmptyElement(Ss, QStringLiteral("Interior"));
            w.writeAttribute(Ss, QStringLiteral("Color"), k.fill);
            w.writeAttribute(Ss, QStringLiteral("Pattern"), QStringLiteral("Solid"));
        }
        if (!k.numberFormat.isEmpty()) {
            w.writeEmptyElement(Ss, QStringLiteral("NumberFormat"));
            w.writeAttribute(Ss, QStringLiteral("Format"), k.numberFormat);
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(Ss, QStringLiteral("Worksheet"));
    w.writeAttribute(Ss, QStringLiteral("Name"), QStringLiteral("Report"));
    w.writeStartElement(Ss, QStringLiteral("Table"));
    for (double width : grid.columnWidths) {
        w.writeEmptyElement(Ss, QStringLiteral("Column"));
        w.writeAttribute(Ss, QStringLiteral("Width"), QString::number(width * 0.75, 'f', 2));
    }
    qsizetype next = 0;
    for (int r = 0; r < grid.rows.size(); ++r) {
        w.writeStartElement(Ss, QStringLiteral("Row"));
        w.writeAttribute(Ss, QStringLiteral("Height"),
                         QString::number(grid.rows.at(r).height * 0.75, 'f', 2));
        for (; next < grid.cells.size() && grid.cells.at(next).row == r; ++next) {
            const GridCell &g = grid.cells.at(next);
            w.writeStartElement(Ss, QStringLiteral("Cell"));
            w.writeAttribute(Ss, QStringLiteral("Index"), QString::number(g.firstColumn + 1));
            if (g.lastColumn > g.firstColumn)
                w.writeAttribute(Ss, QStringLiteral("MergeAcross"),
                                 QString::number(g.lastColumn - g.firstColumn));
            w.writeAttribute(Ss, QStringLiteral("StyleID"), styles.value(cellStyles.at(next)));
            if (g.cell->kind == CellKind::Text && !g.text.isEmpty()) {
                w.writeStartElement(Ss, QStringLiteral("Data"));
                const auto number = parseNumberText(g.text);
                w.writeAttribute(Ss, QStringLiteral("Type"),
                                 number ? QStringLiteral("Number") : QStringLiteral("String"));
                w.writeCharacters(number ? QString::number(number->value, 'g', 17) : g.text);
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
    if (w.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace report
