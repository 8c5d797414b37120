#pragma once
// The look the source table and the results table share: font, fixed headers, row height and
// scroll bars.

class QTableWidget;

void ApplyCardGridStyle(QTableWidget &grid);
