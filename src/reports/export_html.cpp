// HTML: every page a box of the page's size, every cell placed where it is printed, pictures as
// PNG inside the file, so that the one file shows the report as printed.

#include "card/safe_file.h"
#include "reports/export_formats.h"

#include <QBuffer>

namespace report {

namespace {

// Report units are written as CSS pixels one to one, with two decimals.
QString px(double units)
{
    return QString::number(units, 'f', 2) + QStringLiteral("px");
}

// top is the band's position; c.y is relative to it. The caller has already added the left margin
// to c.x.
QString cellCss(const Cell &c, double top, const THtmlExportSettings &settings)
{
    const StyleDef &st = styleDef(c.style);
    QString css = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                      .arg(px(c.x), px(top + c.y), px(c.width), px(c.height));
    // A gradient gets only its place and, when Background is set, the gradient itself: no frame,
    // font or alignment.
    if (c.kind == CellKind::Gradient) {
        if (settings.Background)
            css += QStringLiteral("background:linear-gradient(to right,%1,%2);")
                       .arg(c.gradientFrom.name(), c.gradientTo.name());
        return css;
    }
    // The cell's own fill overrides the style's. With Background off fills are dropped but frames
    // stay.
    const std::optional<QColor> fill = c.fill ? c.fill : st.fill;
    if (fill && settings.Background)
        css += QStringLiteral("background:%1;").arg(fill->name());
    const int frame = c.frame.value_or(st.frame);
    // Every side uses the style's colour and width, at least one pixel: a frame width of 0.5 is
    // written as 1.00px.
    const QString line =
        QStringLiteral("%1 solid %2").arg(px(std::max(1.0, st.frameWidth)), st.frameColor.name());
    if (frame & FrameLeft)
        css += QStringLiteral("border-left:%1;").arg(line);
    if (frame & FrameTop)
        css += QStringLiteral("border-top:%1;").arg(line);
    if (frame & FrameRight)
        css += QStringLiteral("border-right:%1;").arg(line);
    if (frame & FrameBottom)
        css += QStringLiteral("border-bottom:%1;").arg(line);
    if (c.kind == CellKind::Text) {
        css += QStringLiteral("font-size:%1px;").arg(c.fontPx > 0 ? c.fontPx : st.fontPx);
        if (c.bold.value_or(st.bold))
            css += QStringLiteral("font-weight:bold;");
        // .c is a flex box, so justify-content moves the span and text-align aligns the lines
        // inside it; vertically the class centres, and only AlignTop changes that here.
        if (c.align & Qt::AlignHCenter)
            css += QStringLiteral("text-align:center;justify-content:center;");
        else if (c.align & Qt::AlignRight)
            css += QStringLiteral("text-align:right;justify-content:flex-end;");
        if (c.align & Qt::AlignTop)
            css += QStringLiteral("align-items:flex-start;");
    }
    return css;
}

// The PNG is encoded in memory and written as a data URL, so the HTML needs no picture files
// beside it.
QString pictureData(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

// Builds the whole document as one string and writes it in one call; the result and any error text
// come from WriteAtomically.
bool exportHtml(const Document &doc, const QString &fileName, const THtmlExportSettings &settings,
                QString *error)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<title>") +
            doc.title.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n");
    html += QStringLiteral(
        "body{background:#e0e0e0;margin:0;padding:8px;}\n"
        ".page{position:relative;background:#fff;margin:0 0 8px 0;overflow:hidden;"
        "font-family:'Liberation Sans',Arial,sans-serif;color:#000;page-break-after:always;}\n"
        ".c{position:absolute;box-sizing:border-box;display:flex;align-items:center;"
        "padding:0 2px;overflow:hidden;white-space:pre;line-height:1.15;}\n"
        ".c span{display:block;width:100%;}\n"
        "@media print{body{background:#fff;padding:0}.page{margin:0}}\n");
    // Comes after the .page rule, so it overrides that rule's left and right margins.
    if (settings.Centered)
        html += QStringLiteral(".page{margin-left:auto;margin-right:auto;}\n");
    html += QStringLiteral("</style>\n</head>\n<body>\n");
    const PageSetup &s = doc.setup;
    // Every page becomes one box of the page size; cells are placed at band.y + c.y vertically and
    // shifted right by the left margin only.
    for (const Page &page : doc.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2;\">\n")
                    .arg(px(s.pageWidth()), px(s.pageHeight()));
        for (const Band &band : page.bands) {
            for (const Cell &c : band.cells) {
                // Cells with no width or no height are left out entirely, frames and fills
                // included.
                if (c.width <= 0 || c.height <= 0)
                    continue;
                // A copy, so shifting x leaves the document unchanged.
                Cell placed = c;
                placed.x += s.marginLeft;
                html += QStringLiteral("<div class=\"c\" style=\"") +
                        cellCss(placed, band.y, settings) + QStringLiteral("\">");
                // A picture cell with a null image still gets its div, with frame and fill but no
                // img.
                if (c.kind == CellKind::Picture && !c.picture.isNull()) {
                    html += QStringLiteral(
                                "<img alt=\"\" src=\"%1\" style=\"width:100%;height:100%;\">")
                                .arg(pictureData(c.picture));
                } else if (c.kind == CellKind::Text) {
                    // Each line is escaped on its own and the lines are joined with <br>;
                    // white-space:pre in .c keeps their spaces.
                    QStringList lines;
                    for (const QString &line : c.lines)
                        lines << line.toHtmlEscaped();
                    html += QStringLiteral("<span>") + lines.join(QStringLiteral("<br>")) +
                            QStringLiteral("</span>");
                }
                html += QStringLiteral("</div>\n");
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");

    // UTF-8, matching the charset declared in the head.
    return safefile::WriteAtomically(fileName, html.toUtf8(), error);
}

} // namespace report
