/*
 * Renders the card's control chart offscreen into a picture of a given size. It builds a throwaway
 * scene that holds one TCardChart, sizes the chart to the image, and feeds it the card's data,
 * special causes and titles. Layout is settled once before the drawing and once after it. Then the
 * scene is painted onto the image with antialiasing.
 */
#include "chart/chart_image.h"

#include "chart/card_chart.h"
#include "chart/chart_texts.h"

#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>

namespace {

// Qt Charts lays out its items through posted events; run them so the picture is complete.
void settle(TCardChart &chart)
{
    // Activating the layout applies the geometry set on the chart at once, rather than waiting for
    // a later layout pass.
    if (QGraphicsLayout *layout = chart.layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, 0);
}

} // namespace

QImage RenderCardChartImage(TCardDataModule &card, const QSize &size, const QColor &background)
{
    // The image is filled before the size check, so an empty size still returns an image in the
    // requested format.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    if (size.isEmpty())
        return image;

    QGraphicsScene scene;
    // The scene deletes the chart when it goes out of scope at the end of the function.
    auto *chart = new TCardChart; // owned by the scene
    scene.addItem(chart);
    chart->SetBackgroundColor(background);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The chart takes its final size here, before the series are drawn into it.
    settle(*chart);
    chart->DrawCard(card);
    chart->SetSpecialCauses(card, CardSpecialCauses(card));
    chart->SetTitles(CardChartTitles(card));
    // The picture leaves out the current-subgroup marker.
    chart->SetMarkVisible(false);
    // This second settle lays out the axes, titles and series that the calls above changed.
    settle(*chart);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Source and target are the same rectangle, so the scene is painted at a scale of 1:1.
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                 QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}
