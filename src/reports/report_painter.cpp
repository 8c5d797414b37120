/*
 * Paints a laid-out Document with QPainter. paintPage shifts by the left margin and paints each
 * band's cells at the band's y. paintCell draws the fill or gradient, then the picture or the text
 * lines, then the frame over them. renderPage and paintDocument scale report units to the device's
 * resolution. The layout must already have set each cell's lines and height, because nothing is
 * re-measured here.
 */
#include "reports/report_painter.h"

#include "reports/report_text.h"

#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPainter>

namespace report {

namespace {

void drawFrame(QPainter &p, const QRectF &r, int sides, const QColor &color, double width)
{
    if (sides == FrameNone)
        return;
    QPen pen(color);
    // A hairline must stay visible on a 96 dpi screen page: at least one device pixel.
    const double scale = p.worldTransform().m11();
    // A pen width of 0 is Qt's cosmetic one-pixel line. At 96 dpi (scale 1), 0.5 * 1 < 1 gives a
    // hairline; at 1200 dpi (scale 12.5) it gives 6.25 px, so 0.5 units is kept.
    pen.setWidthF(width * scale < 1.0 ? 0.0 : width);
    // Square caps extend each side by half the pen, so adjoining sides meet at the corners.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (sides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (sides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (sides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (sides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
}

void paintText(QPainter &p, const Cell &cell, const QRectF &r)
{
    const StyleDef &st = styleDef(cell.style);
    const QFont font = cellFont(cell);
    const double lh = lineHeight(font);
    p.setFont(font);
    p.setPen(st.fontColor);
    const double textHeight = cell.lines.size() * lh;
    double top = r.top() + GapY;
    // Centring ignores GapY, so text taller than the cell starts above its top.
    if (cell.align & Qt::AlignVCenter)
        top = r.top() + (r.height() - textHeight) / 2.0;
    else if (cell.align & Qt::AlignBottom)
        top = r.bottom() - GapY - textHeight;
    const Qt::Alignment horizontal = cell.align & Qt::AlignHorizontal_Mask;
    for (const QString &line : cell.lines) {
        const QRectF lineRect(r.left() + GapX, top, r.width() - 2 * GapX, lh);
        // Each line gets its own rect, centred in its line height; TextDontClip lets a line
        // overflow rather than be cut.
        p.drawText(lineRect, int(horizontal | Qt::AlignVCenter) | Qt::TextDontClip, line);
        top += lh;
    }
}

void paintCell(QPainter &p, const Cell &cell, double bandTop)
{
    const StyleDef &st = styleDef(cell.style);
    const QRectF r(cell.x, bandTop + cell.y, cell.width, cell.height);
    // An empty cell paints nothing, its frame included.
    if (cell.width <= 0 || cell.height <= 0)
        return;
    if (cell.kind == CellKind::Gradient) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, cell.gradientFrom);
        g.setColorAt(1, cell.gradientTo);
        p.fillRect(r, g);
    } else {
        // The cell's own fill overrides the style's.
        const std::optional<QColor> fill = cell.fill ? cell.fill : st.fill;
        if (fill)
            p.fillRect(r, *fill);
    }
    if (cell.kind == CellKind::Picture && !cell.picture.isNull()) {
        // Kept in proportion and centred in its frame.
        QSizeF size = cell.picture.size();
        // A 400×200 picture in a 300×300 cell becomes 300×150, placed 75 units below the cell's
        // top.
        size.scale(r.size(), Qt::KeepAspectRatio);
        const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.drawImage(target, cell.picture);
    } else if (cell.kind == CellKind::Text) {
        paintText(p, cell, r);
    }
    // Only the frame's sides can be overridden per cell; its colour and width are always the
    // style's.
    drawFrame(p, r, cell.frame.value_or(st.frame), st.frameColor, st.frameWidth);
}

} // namespace

void paintPage(QPainter &painter, const Document &doc, int pageIndex)
{
    // An index out of range paints nothing.
    if (pageIndex < 0 || pageIndex >= doc.pageCount())
        return;
    // save and restore leave the caller's transform and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Only the left margin is applied; band.y is used as pagination set it.
    painter.translate(doc.setup.marginLeft, 0);
    for (const Band &band : doc.pages.at(pageIndex).bands)
        for (const Cell &cell : band.cells)
            paintCell(painter, cell, band.y);
    painter.restore();
}

QImage renderPage(const Document &doc, int pageIndex, double dpi)
{
    // At 300 dpi the scale is 3.125, so a portrait page is 2480 × 3508 pixels.
    const double scale = dpi / UnitsPerInch;
    const QSize size(qRound(doc.setup.pageWidth() * scale), qRound(doc.setup.pageHeight() * scale));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 300 dpi gives 300 / 0.0254 ≈ 11811 dots per metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPage(painter, doc, pageIndex);
    painter.end();
    return image;
}

bool paintDocument(const Document &doc, QPagedPaintDevice &device)
{
    // The layout is set before begin, so the first page already has it.
    device.setPageLayout(doc.setup.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A 1200 dpi printer gives a scale of 12.5.
    const double scale = device.logicalDpiX() / UnitsPerInch;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // A new page comes only between pages, so none is left blank at the start.
        if (i > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, doc, i);
        painter.restore();
    }
    return painter.end();
}

} // namespace report
