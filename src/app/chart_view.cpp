/*
 * Shows the card chart with tooltips for points of the value and special-cause series, a double
 * click that undoes the zoom, and vertical panning with the right button. All other mouse input
 * goes to QChartView, which does the rubber-band zoom.
 */
#include "app/chart_view.h"

#include "app/card_chart.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QXYSeries>

TChartView::TChartView(TCardChart *chart, QWidget *parent)
    : QChartView(chart, parent), m_chart(chart)
{
    setObjectName(QStringLiteral("Chart1"));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFrameShape(QFrame::NoFrame);
    QXYSeries *values = chart->Series(TChartSeries::ValueSeries);
    // A hovered value point shows the chart's tip for its x; leaving the point hides the tip.
    connect(values, &QXYSeries::hovered, this, [this](const QPointF &point, bool state) {
        if (state)
            QToolTip::showText(QCursor::pos(), m_chart->PointTip(point.x()), this);
        else
            QToolTip::hideText();
    });
    connect(chart->SpecialCauseSeries(), &QXYSeries::hovered, this,
            [this](const QPointF &point, bool state) {
                // The x is rounded to find the special cause's index; the usual point tip follows
                // on the next line.
                if (state)
                    QToolTip::showText(QCursor::pos(),
                                       m_chart->SpecialCauseTip(qRound(point.x())) +
                                           QLatin1Char('\n') + m_chart->PointTip(point.x()),
                                       this);
                else
                    QToolTip::hideText();
            });
}

void TChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_chart->UndoZoom();
    event->accept();
}

void TChartView::mousePressEvent(QMouseEvent *event)
{
    // The right button is taken here before QChartView sees it, so it does not zoom out.
    if (event->button() == Qt::RightButton) {
        // The right button pans (vertically) instead of zooming out.
        m_panning = true;
        m_panLast = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPointF pos = event->position();
        // Scrolls by the vertical move since the last event only; the x change is ignored.
        m_chart->scroll(0, pos.y() - m_panLast.y());
        m_panLast = pos;
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the right button ends the pan; other releases go to QChartView.
    if (event->button() == Qt::RightButton) {
        m_panning = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}
