// OpenDocument text: each run of bands with the same columns becomes one table, a band one row;
// pictures are PNG files in the package; every page after the first starts on a new page.

#include "card/safe_file.h"
#include "reports/export_formats.h"
#include "reports/zip_writer.h"

#include <QBuffer>
#include <QMap>
#include <QXmlStreamWriter>

namespace report {

namespace {

// Report units are converted through UnitsPerInch and written with four decimals.
QString inches(double units)
{
    return QString::number(units / UnitsPerInch, 'f', 4) + QStringLiteral("in");
}

// One table column of a band: a cell's span, or a gap between cells when cell is null.
struct Column
{
    double x = 0;
    double width = 0;
    const Cell *cell = nullptr; // null for a gap between cells
};

// Walks the cells left to right and keeps a running right edge x. A cell starting more than half a
// unit right of it gets a gap column first: cells at 0 (width 40) and 50 (width 30) give (0, 40,
// first), (40, 10, gap), (50, 30, second), and a first cell at 10 gives a leading gap 0..10. The
// half-unit tolerance keeps rounding from making sliver gaps.
QList<Column> columnsOf(const Band &band)
{
    QList<const Cell *> cells;
    for (const Cell &c : band.cells)
        if (c.kind != CellKind::Gradient && c.width > 0)
            cells << &c;
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell *a, const Cell *b) { return a->x < b->x; });
    QList<Column> cols;
    double x = 0;
    for (const Cell *c : cells) {
        if (c->x < x - 0.5)
            continue; // overlapping cell (page header texts over the strip): not representable
        if (c->x > x + 0.5)
            cols.append({x, c->x - x, nullptr});
        cols.append({c->x, c->width, c});
        x = c->x + c->width;
    }
    return cols;
}

// Positions and widths rounded to tenths of a unit: (0, 40), (40, 10) gives "0:400;400:100;".
// Bands with equal signatures can share one table.
QString signature(const QList<Column> &cols)
{
    QString s;
    for (const Column &c : cols)
        s += QString::number(qRound(c.x * 10)) + QLatin1Char(':') +
             QString::number(qRound(c.width * 10)) + QLatin1Char(';');
    return s;
}

// Collects styles and pictures while it writes the content, so content() must run before
// manifest() and pictures(); styles() and meta() depend only on the document and settings.
class OdtWriter
{
public:
    OdtWriter(const Document &doc, const TOdtExportSettings &settings)
        : m_doc(doc), m_settings(settings)
    {}

    QByteArray content();
    QByteArray styles() const;
    QByteArray meta() const;
    QByteArray manifest() const;
    const QMap<QString, QByteArray> &pictures() const { return m_pictures; }

private:
    QString cellStyle(const Cell *cell);
    QString paragraphStyle(const Cell *cell);
    QString columnStyle(double width);
    QString rowStyle(double height);
    void writeCell(QXmlStreamWriter &w, const Column &col);

    // Both are held by reference: the writer must not outlive the document or the settings.
    const Document &m_doc;
    const TOdtExportSettings &m_settings;
    // The key is a family prefix plus the style's XML, so equal definitions share one name. Names
    // are numbered by the map's size over all families, so they stay distinct: a first cell style
    // is ce1, a paragraph style after it P2.
    QMap<QString, QString> m_styleNames;            // style definition -> name
    // Kept in creation order for output; table styles are added here directly and never enter
    // m_styleNames.
    QList<std::pair<QString, QString>> m_styleDefs; // name, definition (XML)
    QMap<QString, QByteArray> m_pictures;
};

// A gap column (null cell) gets no border and no background. For a cell each of the four sides is
// written, as "none" when its frame bit is off, always 0.5pt wide in the style's frame colour.
QString OdtWriter::cellStyle(const Cell *cell)
{
    QString def = QStringLiteral("<style:table-cell-properties fo:padding=\"0.02in\" "
                                 "style:vertical-align=\"middle\"");
    if (cell) {
        const StyleDef &st = styleDef(cell->style);
        const std::optional<QColor> fill = cell->fill ? cell->fill : st.fill;
        if (fill && m_settings.Background)
            def += QStringLiteral(" fo:background-color=\"%1\"").arg(fill->name());
        const int frame = cell->frame.value_or(st.frame);
        const QString line = QStringLiteral("0.5pt solid %1").arg(st.frameColor.name());
        const std::pair<int, const char *> sides[] = {
            {FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};
        for (const auto &[flag, name] : sides)
            def +=
                QStringLiteral(" fo:border-%1=\"%2\"")
                    .arg(QString::fromLatin1(name), (frame & flag) ? line : QStringLiteral("none"));
    } else {
        def += QStringLiteral(" fo:border=\"none\"");
    }
    def += QStringLiteral("/>");
    const QString full = QStringLiteral("table-cell|") + def;
    if (!m_styleNames.contains(full)) {
        const QString name = QStringLiteral("ce%1").arg(m_styleNames.size() + 1);
        m_styleNames.insert(full, name);
        m_styleDefs.append({name, QStringLiteral("<style:style style:name=\"%1\" "
                                                 "style:family=\"table-cell\">%2</style:style>")
                                      .arg(name, def)});
    }
    return m_styleNames.value(full);
}

// Pixels become points at 0.75 per pixel: 12 px is written as 9pt. A gap column gets 12 px, normal
// weight and start alignment.
QString OdtWriter::paragraphStyle(const Cell *cell)
{
    QString align = QStringLiteral("start");
    int px = 12;
    bool bold = false;
    if (cell) {
        const StyleDef &st = styleDef(cell->style);
        px = cell->fontPx > 0 ? cell->fontPx : st.fontPx;
        bold = cell->bold.value_or(st.bold);
        // Centre is tested before right; every other horizontal alignment gives start.
        if (cell->align & Qt::AlignHCenter)
            align = QStringLiteral("center");
        else if (cell->align & Qt::AlignRight)
            align = QStringLiteral("end");
    }
    const QString def =
        QStringLiteral("<style:paragraph-properties fo:text-align=\"%1\" fo:margin-top=\"0in\" "
                       "fo:margin-bottom=\"0in\"/><style:text-properties "
                       "style:font-name=\"Liberation Sans\" fo:font-family=\"'Liberation Sans'\" "
                       "fo:font-size=\"%2pt\" fo:font-weight=\"%3\"/>")
            .arg(align, QString::number(px * 0.75),
                 bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    const QString full = QStringLiteral("paragraph|") + def;
    if (!m_styleNames.contains(full)) {
        const QString name = QStringLiteral("P%1").arg(m_styleNames.size() + 1);
        m_styleNames.insert(full, name);
        m_styleDefs.append({name, QStringLiteral("<style:style style:name=\"%1\" "
                                                 "style:family=\"paragraph\">%2</style:style>")
                                      .arg(name, def)});
    }
    return m_styleNames.value(full);
}

QString OdtWriter::columnStyle(double width)
{
    const QString def = QStringLiteral("<style:table-column-properties style:column-width=\"%1\"/>")
                            .arg(inches(width));
    const QString full = QStringLiteral("column|") + def;
    if (!m_styleNames.contains(full)) {
        const QString name = QStringLiteral("co%1").arg(m_styleNames.size() + 1);
        m_styleNames.insert(full, name);
        m_styleDefs.append({name, QStringLiteral("<style:style style:name=\"%1\" "
                                                 "style:family=\"table-column\">%2</style:style>")
                                      .arg(name, def)});
    }
    return m_styleNames.value(full);
}

// A minimum height, so a row can grow with its text but never gets lower than the band.
QString OdtWriter::rowStyle(double height)
{
    const QString def = QStringLiteral("<style:table-row-properties style:min-row-height=\"%1\"/>")
                            .arg(inches(height));
    const QString full = QStringLiteral("row|") + def;
    if (!m_styleNames.contains(full)) {
        const QString name = QStringLiteral("ro%1").arg(m_styleNames.size() + 1);
        m_styleNames.insert(full, name);
        m_styleDefs.append({name, QStringLiteral("<style:style style:name=\"%1\" "
                                                 "style:family=\"table-row\">%2</style:style>")
                                      .arg(name, def)});
    }
    return m_styleNames.value(full);
}

// Writes one cell per column, gaps included as an empty paragraph, so every row of a table has as
// many cells as the table has columns. Every cell is typed as a string.
void OdtWriter::writeCell(QXmlStreamWriter &w, const Column &col)
{
    w.writeStartElement(QStringLiteral("table:table-cell"));
    w.writeAttribute(QStringLiteral("table:style-name"), cellStyle(col.cell));
    w.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
    w.writeStartElement(QStringLiteral("text:p"));
    w.writeAttribute(QStringLiteral("text:style-name"), paragraphStyle(col.cell));
    if (col.cell && col.cell->kind == CellKind::Picture && !col.cell->picture.isNull()) {
        // Numbered by the map's size; the same image in two cells is stored twice.
        const QString name = QStringLiteral("Pictures/image%1.png").arg(m_pictures.size() + 1);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        col.cell->picture.save(&buffer, "PNG");
        m_pictures.insert(name, png);
        // Anchored as a character inside the cell's paragraph and sized to the cell, not to the
        // image.
        w.writeStartElement(QStringLiteral("draw:frame"));
        w.writeAttribute(QStringLiteral("text:anchor-type"), QStringLiteral("as-char"));
        w.writeAttribute(QStringLiteral("svg:width"), inches(col.cell->width));
        w.writeAttribute(QStringLiteral("svg:height"), inches(col.cell->height));
        w.writeAttribute(QStringLiteral("draw:name"), col.cell->name);
        w.writeEmptyElement(QStringLiteral("draw:image"));
        w.writeAttribute(QStringLiteral("xlink:href"), name);
        w.writeAttribute(QStringLiteral("xlink:type"), QStringLiteral("simple"));
        w.writeAttribute(QStringLiteral("xlink:show"), QStringLiteral("embed"));
        w.writeAttribute(QStringLiteral("xlink:actuate"), QStringLiteral("onLoad"));
        w.writeEndElement();
    } else if (col.cell) {
        // The lines stay in one paragraph, separated by line breaks.
        for (qsizetype i = 0; i < col.cell->lines.size(); ++i) {
            if (i > 0)
                w.writeEmptyElement(QStringLiteral("text:line-break"));
            w.writeCharacters(col.cell->lines.at(i));
        }
    }
    w.writeEndElement();
    w.writeEndElement();
}

// The body goes into its own buffer first because the styles it uses are only known once it is
// written; they are then placed ahead of it in the automatic styles.
QByteArray OdtWriter::content()
{
    QByteArray body;
    QXmlStreamWriter w(&body);
    int tableNo = 0;
    QString openSignature;
    bool tableOpen = false;
    // Safe to call when no table is open.
    const auto closeTable = [&] {
        if (tableOpen)
            w.writeEndElement();
        tableOpen = false;
    };
    for (int p = 0; p < m_doc.pageCount(); ++p) {
        bool pageStart = true;
        for (const Band &band : m_doc.pages.at(p).bands) {
            const bool pageBand = band.name == QLatin1String("PageHeader") ||
                                  band.name == QLatin1String("PageFooter");
            // With the setting on, page header and footer bands produce no rows at all.
            if (pageBand && m_settings.SuppressPageHeadersFooters)
                continue;
            const QList<Column> cols = columnsOf(band);
            // A band with no columns is skipped without closing the open table.
            if (cols.isEmpty())
                continue;
            const QString sig = signature(cols);
            // A new table starts when none is open, when the columns differ from the open table's,
            // or at the first band of a page; later bands of the page with the same columns join
            // the open table.
            if (!tableOpen || sig != openSignature || pageStart) {
                closeTable();
                ++tableNo;
                const QString tableStyle = QStringLiteral("Table%1").arg(tableNo);
                double total = 0;
                for (const Column &c : cols)
                    total += c.width;
                // Each table gets its own style, and the first table of every page after the first
                // carries the page break.
                m_styleDefs.append(
                    {tableStyle,
                     QStringLiteral(
                         "<style:style style:name=\"%1\" style:family=\"table\">"
                         "<style:table-properties style:width=\"%2\" table:align=\"left\""
                         "%3/></style:style>")
                         .arg(tableStyle, inches(total),
                              pageStart && p > 0 ? QStringLiteral(" fo:break-before=\"page\"")
                                                 : QString())});
                w.writeStartElement(QStringLiteral("table:table"));
                w.writeAttribute(QStringLiteral("table:name"), tableStyle);
                w.writeAttribute(QStringLiteral("table:style-name"), tableStyle);
                for (const Column &c : cols) {
                    w.writeEmptyElement(QStringLiteral("table:table-column"));
                    w.writeAttribute(QStringLiteral("table:style-name"), columnStyle(c.width));
                }
                tableOpen = true;
                openSignature = sig;
                pageStart = false;
            }
            w.writeStartElement(QStringLiteral("table:table-row"));
            w.writeAttribute(QStringLiteral("table:style-name"), rowStyle(band.height));
            for (const Column &c : cols)
                writeCell(w, c);
            w.writeEndElement();
        }
        // Closed at the end of every page, so no table runs into the next page.
        closeTable();
    }

    QByteArray styles;
    for (const auto &def : m_styleDefs)
        styles += def.second.toUtf8();
    // The prefixes used by the body and the styles are declared on this root, since they are
    // written as plain names.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<office:document-content "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                     "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                     "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                     "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                     "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\">"
                     "<office:automatic-styles>";
    out += styles;
    out += "</office:automatic-styles><office:body><office:text>";
    out += body;
    out += "</office:text></office:body></office:document-content>";
    return out;
}

// One page layout from the report's page setup, all in inches, used by the single master page.
QByteArray OdtWriter::styles() const
{
    const PageSetup &s = m_doc.setup;
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<office:document-styles "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
               "office:version=\"1.2\">"
               "<office:automatic-styles><style:page-layout style:name=\"pm1\">"
               "<style:page-layout-properties fo:page-width=\"%1\" fo:page-height=\"%2\" "
               "style:print-orientation=\"%3\" fo:margin-left=\"%4\" fo:margin-right=\"%5\" "
               "fo:margin-top=\"%6\" fo:margin-bottom=\"%7\"/></style:page-layout>"
               "</office:automatic-styles><office:master-styles>"
               "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"
               "</office:master-styles></office:document-styles>")
        .arg(inches(s.pageWidth()), inches(s.pageHeight()),
             s.orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                     : QStringLiteral("portrait"),
             inches(s.marginLeft), inches(s.marginRight), inches(s.marginTop),
             inches(s.marginBottom))
        .toUtf8();
}

QByteArray OdtWriter::meta() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("office:document-meta"));
    w.writeAttribute(QStringLiteral("xmlns:office"),
                     QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:meta"),
                     QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:dc"),
                     QStringLiteral("http://purl.org/dc/elements/1.1/"));
    w.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
    w.writeStartElement(QStringLiteral("office:meta"));
    w.writeTextElement(QStringLiteral("meta:initial-creator"), m_settings.Creator);
    w.writeTextElement(QStringLiteral("dc:title"), m_doc.title);
    w.writeTextElement(QStringLiteral("dc:language"), m_settings.Language);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Lists every part of the package, pictures included, so it is complete only after content().
QByteArray OdtWriter::manifest() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("manifest:manifest"));
    w.writeAttribute(QStringLiteral("xmlns:manifest"),
                     QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"));
    w.writeAttribute(QStringLiteral("manifest:version"), QStringLiteral("1.2"));
    const auto entry = [&](const QString &path, const QString &type) {
        w.writeEmptyElement(QStringLiteral("manifest:file-entry"));
        w.writeAttribute(QStringLiteral("manifest:full-path"), path);
        w.writeAttribute(QStringLiteral("manifest:media-type"), type);
    };
    entry(QStringLiteral("/"), QStringLiteral("application/vnd.oasis.opendocument.text"));
    entry(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("styles.xml"), QStringLiteral("text/xml"));
    entry(QStringLiteral("meta.xml"), QStringLiteral("text/xml"));
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it)
        entry(it.key(), QStringLiteral("image/png"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace

// content() runs first because it fills the pictures and styles the other parts need. The whole
// package is built in memory and then written in one call, whose result and error text are
// returned.
bool exportOdt(const Document &doc, const QString &fileName, const TOdtExportSettings &settings,
               QString *error)
{
    OdtWriter writer(doc, settings);
    const QByteArray content = writer.content();
    ZipWriter zip;
    // The mimetype entry goes in first, as the first entry of the package.
    zip.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    zip.add(QStringLiteral("content.xml"), content);
    zip.add(QStringLiteral("styles.xml"), writer.styles());
    zip.add(QStringLiteral("meta.xml"), writer.meta());
    for (auto it = writer.pictures().cbegin(); it != writer.pictures().cend(); ++it)
        zip.add(it.key(), it.value());
    zip.add(QStringLiteral("META-INF/manifest.xml"), writer.manifest());

    return safefile::WriteAtomically(fileName, zip.finish(), error);
}

} // namespace report
