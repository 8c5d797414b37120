#include "chart/chart_view.h"

#include "chart/card_chart.h"

#include <QHelpEvent>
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
    // Tips come from the mouse position rather than the series' hover signal, which fires only
    // on the line's pen and not reliably on the point marks.
    setMouseTracking(true);
}

QString TChartView::TipAt(const QPoint &pos) const
{
    const QList<QPointF> points = m_chart->Points(TChartSeries::ValueSeries);
    QXYSeries *values = m_chart->Series(TChartSeries::ValueSeries);
    const QPointF scene = mapToScene(pos);
    const QPointF inChart = m_chart->mapFromScene(scene);
    constexpr double Near = 8.0; // pixels
    int best = -1;
    double bestDistance = Near * Near;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = m_chart->mapToPosition(points[i], values);
        const double dx = p.x() - inChart.x();
        const double dy = p.y() - inChart.y();
        if (dx * dx + dy * dy <= bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    if (best < 0)
        return {};
    const double x = points[best].x();
    // The findings that end here: the special-cause patterns and the rules alike.
    const QString causes = m_chart->SpecialCauseTip(qRound(x));
    return causes.isEmpty() ? m_chart->PointTip(x)
                            : causes + QLatin1Char('\n') + m_chart->PointTip(x);
}

bool TChartView::viewportEvent(QEvent *event)
{
    // The scene answers a tip request with its items' tips, none here, which would hide ours.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = TipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QChartView::viewportEvent(event);
}

void TChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_chart->UndoZoom();
    event->accept();
}

void TChartView::mousePressEvent(QMouseEvent *event)
{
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
        m_chart->scroll(0, pos.y() - m_panLast.y());
        m_panLast = pos;
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        const QString tip = TipAt(event->position().toPoint());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    }
    QChartView::mouseMoveEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_panning = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}
