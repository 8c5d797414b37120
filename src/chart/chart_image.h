#pragma once
// The card's control chart drawn offscreen into an image (the report picture).

#include <QColor>
#include <QImage>
#include <QSize>

class TCardDataModule;

// Draws the chart of the card's last calculation (without the current-subgroup marker) into an
// image of `size` on `background`. Needs a QGuiApplication; works on the offscreen platform.
QImage RenderCardChartImage(TCardDataModule &card, const QSize &size, const QColor &background);
