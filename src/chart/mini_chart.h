#pragma once
// The small chart of the card overview (the last values with the centre line and the limits)
// and the colours of the overview's states, shared by the window "Обзор карт" and its report.

#include "card/card_overview.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// The colour of a state; always shown together with the state's text.
QColor OverviewStateColor(TOverviewState AState);

// Paints the row's recent values into ARect: action limits red, warning limits dashed amber,
// the centre line dotted green, the values as a line in AInk, the latest point in its state's
// colour. Nothing is painted for a row without values.
void PaintMiniChart(QPainter &APainter, const QRectF &ARect, const TOverviewRow &ARow,
                    const QColor &AInk = Qt::black);

// The same as a picture of that size on white.
QImage MiniChartImage(const TOverviewRow &ARow, const QSize &ASize);
