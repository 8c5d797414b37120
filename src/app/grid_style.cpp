#include "app/grid_style.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QFont tableFont(bool bold)
{
    QFont f;
    // Tahoma where it exists; a font of similar width elsewhere.
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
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
