/*
 * Collects bands as items and lays them out into pages only in build. Each add call breaks the
 * band's texts into lines at once. It also records the table header then active, a keep-with-next
 * flag, and whether a page break was asked for before it. build first flows the items down the
 * body area between page header and footer, starting a page when an item does not fit and
 * repeating its table header there. It then adds the header and footer to every page with the page
 * numbers filled in.
 */
#include "reports/report_builder.h"

#include "reports/report_text.h"

namespace report {

namespace {

void layoutCell(Cell &cell)
{
    if (cell.kind != CellKind::Text)
        return;
    const QFont font = cellFont(cell);
    if (cell.autoWidth)
        cell.width = textWidth(font, cell.text) + 2 * GapX + 1;
    cell.lines = breakLines(cell.text, font, cell.width - 2 * GapX, cell.wordWrap);
    const double needed = cell.lines.size() * lineHeight(font) + 2 * GapY;
    // The height only grows, so a cell given height 0 ends up exactly as tall as its lines plus
    // the top and bottom gaps.
    cell.height = std::max(cell.height, needed);
}

void fillPageNumbers(Band &band, int page, int total)
{
    for (Cell &cell : band.cells) {
        cell.text.replace(QStringLiteral("[PAGE#]"), QString::number(page));
        cell.text.replace(QStringLiteral("[TOTALPAGES]"), QString::number(total));
    }
    // Filling the numbers can change a text's length, so the band is laid out again.
    Builder::layoutBand(band);
}

} // namespace

Builder::Builder(const PageSetup &setup, const QString &title) : m_setup(setup), m_title(title) {}

void Builder::layoutBand(Band &band)
{
    double height = band.height;
    for (Cell &cell : band.cells) {
        layoutCell(cell);
        height = std::max(height, cell.y + cell.height);
    }
    band.height = height;
    // Stretching waits until the band's final height is known, so every stretch cell reaches the
    // band's bottom.
    for (Cell &cell : band.cells)
        if (cell.stretch)
            cell.height = height - cell.y;
}

void Builder::addBand(Band band, bool keepWithNext)
{
    layoutBand(band);
    // The pending page break belongs to this band and is cleared so the next band follows on the
    // same page.
    m_items.append({std::move(band), m_activeHeader, keepWithNext, m_pageBreak});
    m_pageBreak = false;
}

void Builder::addPageBreak()
{
    m_pageBreak = true;
}

void Builder::addSplittableBand(Band band)
{
    layoutBand(band);
    // A band of several cells, a picture, or a single line cannot be split and is kept whole.
    if (band.cells.size() != 1 || band.cells.first().kind != CellKind::Text ||
        band.cells.first().lines.size() <= 1) {
        m_items.append({std::move(band), m_activeHeader});
        return;
    }
    // One band per line: a page break may then fall between any two lines.
    const Cell whole = band.cells.first();
    const double lh = lineHeight(cellFont(whole));
    for (qsizetype i = 0; i < whole.lines.size(); ++i) {
        Band part;
        part.name = band.name;
        Cell c = whole;
        c.text = whole.lines.at(i);
        c.lines = QStringList{whole.lines.at(i)};
        c.wordWrap = false;
        const bool first = i == 0;
        const bool last = i == whole.lines.size() - 1;
        // Only the first and last parts carry the top and bottom gaps. Three lines therefore give
        // lh + GapY, lh and lh + GapY, which together match the whole cell's padded text.
        c.height = lh + (first ? GapY : 0) + (last ? GapY : 0);
        // A framed cell becomes side frames on every part, with the top on the first and the
        // bottom on the last, so the parts still draw one box.
        if (whole.frame.value_or(styleDef(whole.style).frame) != FrameNone) {
            int sides = FrameLeft | FrameRight;
            if (first)
                sides |= FrameTop;
            if (last)
                sides |= FrameBottom;
            c.frame = sides;
        }
        part.height = c.height;
        part.cells = {c};
        m_items.append({std::move(part), m_activeHeader});
    }
}

void Builder::beginTable(Band header)
{
    layoutBand(header);
    // The header itself has no header to repeat. It is kept with the next band so it is not left
    // alone at the foot of a page.
    m_items.append({std::move(header), -1, true, m_pageBreak});
    m_pageBreak = false;
    // Bands added until endTable record this index and bring the header back on each new page.
    m_activeHeader = static_cast<int>(m_items.size()) - 1;
}

void Builder::endTable()
{
    m_activeHeader = -1;
}

Document Builder::build()
{
    Document doc;
    doc.title = m_title;
    doc.setup = m_setup;

    if (m_pageHeader)
        layoutBand(*m_pageHeader);
    if (m_pageFooter)
        layoutBand(*m_pageFooter);
    const double headerHeight = m_pageHeader ? m_pageHeader->height : 0;
    const double footerHeight = m_pageFooter ? m_pageFooter->height : 0;
    const double bodyTop = m_setup.marginTop + headerHeight;
    const double bodyBottom = m_setup.pageHeight() - m_setup.marginBottom - footerHeight;

    // First pass: flow the bands.
    double y = bodyTop;
    doc.pages.append(Page{});
    auto place = [&](const Band &band) {
        Band placed = band;
        placed.y = y;
        doc.pages.last().bands.append(placed);
        y += band.height;
    };
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        double needed = item.band.height;
        // A heading is not left alone at the foot of a page.
        if (item.keepWithNext && i + 1 < m_items.size())
            needed += m_items.at(i + 1).band.height;
        const bool repeats = item.repeatHeader >= 0;
        // A new page is started only when the current one already holds something. A band taller
        // than the body is therefore placed on a fresh page and runs past the bottom. The 1e-6
        // absorbs rounding in the sums of heights.
        if ((item.newPage || y + needed > bodyBottom + 1e-6) && y > bodyTop + 1e-6) {
            doc.pages.append(Page{});
            y = bodyTop;
            // Only the item that opens a new page brings its table header along.
            if (repeats)
                place(m_items.at(item.repeatHeader).band);
        }
        place(item.band);
    }

    // Second pass: page header and footer with the page number and the page count.
    const int total = doc.pageCount();
    for (int p = 0; p < total; ++p) {
        Page &page = doc.pages[p];
        if (m_pageHeader) {
            Band header = *m_pageHeader;
            fillPageNumbers(header, p + 1, total);
            header.y = m_setup.marginTop;
            // Prepending puts the header first among the page's bands; the body bands were already
            // placed below it from bodyTop.
            page.bands.prepend(header);
        }
        if (m_pageFooter) {
            Band footer = *m_pageFooter;
            fillPageNumbers(footer, p + 1, total);
            footer.y = m_setup.pageHeight() - m_setup.marginBottom - footer.height;
            page.bands.append(footer);
        }
    }
    return doc;
}

} // namespace report
