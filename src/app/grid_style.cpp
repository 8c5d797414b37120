/*
 * Gives a QTableWidget the shared table look: a 13-pixel interface font, bold in the column
 * header, fixed column and row sizes, no row header, both scroll bars always shown and contiguous
 * selection.
 */
#include "app/grid_style.h"

#include "common/interface_fonts.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QFont tableFont(bool bold)
{
    QFont f;
    f.setFamilies(InterfaceFontFamilies());
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

} // namespace

void ApplyCardGridStyle(QTableWidget &grid)
{
    grid.setFont(tableFont(false));
    QHeaderView *header = grid.horizontalHeader();
    header->setFont(tableFont(true));
    // With Fixed sections the user cannot drag column widths, so the widths come only from code.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    grid.verticalHeader()->setVisible(false);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(22);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid.setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid.setWordWrap(false);
}
