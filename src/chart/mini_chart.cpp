/*
 * Draws the overview's small chart from a TOverviewRow and maps each overview state to a colour.
 * PaintMiniChart scales the finite limits and recent values into a rectangle, draws the limit
 * lines, then the value path, and finally marks the latest point in the state's colour.
 * MiniChartImage wraps it into a white picture with a small margin.
 */
#include "chart/mini_chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

// Normal, and any value that the switch does not name, falls through to green.
QColor OverviewStateColor(TOverviewState AState)
{
    switch (AState) {
    case TOverviewState::Error:
        return QColor(170, 60, 170);
    case TOverviewState::ChangedOutside:
        return QColor(200, 40, 100);
    case TOverviewState::Action:
        return QColor(230, 70, 60);
    case TOverviewState::SpecialCauses:
        return QColor(240, 140, 40);
    case TOverviewState::Warning:
        return QColor(245, 215, 60);
    case TOverviewState::FewData:
        return QColor(180, 180, 180);
    case TOverviewState::Normal:
        break;
    }
    return QColor(110, 190, 110);
}

void PaintMiniChart(QPainter &APainter, const QRectF &ARect, const TOverviewRow &ARow,
                    const QColor &AInk)
{
    if (ARow.Recent.empty())
        return;
    // The scale takes the limits and values that are numbers; any of them may be missing.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto take = [&](double v) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    take(ARow.LCL);
    take(ARow.UCL);
    for (const double v : ARow.Recent)
        take(v);
    // If no value is finite, low stays +inf and high stays -inf, so the test fails and nothing is
    // drawn.
    if (!(low <= high))
        return;
    // Equal ends are widened by 1 each. For example, when all values are 5 the scale runs from 4
    // to 6, so the division in y never divides by zero.
    if (high <= low) {
        high += 1;
        low -= 1;
    }
    const auto y = [&](double v) {
        // low maps to the bottom edge and high to the top. With bottom 100, height 50, low 0 and
        // high 10, the value 5 gives 75.
        return ARect.bottom() - (v - low) / (high - low) * ARect.height();
    };
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    const auto line = [&](double v, const QColor &c, Qt::PenStyle style) {
        if (!std::isfinite(v))
            return;
        APainter.setPen(QPen(c, 1, style));
        APainter.drawLine(QPointF(ARect.left(), y(v)), QPointF(ARect.right(), y(v)));
    };
    line(ARow.UCL, Qt::red, Qt::SolidLine);
    line(ARow.LCL, Qt::red, Qt::SolidLine);
    if (ARow.HasWarningLimits) {
        line(ARow.UCL_P, QColor(220, 150, 0), Qt::DashLine);
        line(ARow.LCL_P, QColor(220, 150, 0), Qt::DashLine);
    }
    line(ARow.CL, Qt::darkGreen, Qt::DotLine);
    const auto n = qsizetype(ARow.Recent.size());
    // With a single value the step is 0, so the point sits at the left edge. With 5 values across
    // a width of 80 the step is 20.
    const double step = n > 1 ? ARect.width() / double(n - 1) : 0;
    QPainterPath path;
    bool started = false;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = ARow.Recent[std::size_t(i)];
        // A non-finite value is skipped, and the next finite point joins the previous one directly
        // across the gap.
        if (!std::isfinite(v))
            continue;
        const QPointF p(ARect.left() + step * double(i), y(v));
        if (started)
            path.lineTo(p);
        else
            path.moveTo(p);
        started = true;
    }
    APainter.setPen(QPen(AInk, 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawPath(path);
    // The marker stands in the last slot only when the last value itself is finite. A missing last
    // value gets no marker.
    const double last = ARow.Recent.back();
    if (std::isfinite(last)) {
        APainter.setBrush(OverviewStateColor(ARow.State));
        APainter.drawEllipse(QPointF(ARect.left() + step * double(n - 1), y(last)), 2.5, 2.5);
    }
    // Restoring gives the caller's pen, brush and render hints back.
    APainter.restore();
}

QImage MiniChartImage(const TOverviewRow &ARow, const QSize &ASize)
{
    QImage image(ASize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A 3-pixel margin keeps the point marker and the edge lines inside the picture. The ink is
    // the default black.
    PaintMiniChart(painter, QRectF(QPointF(0, 0), QSizeF(ASize)).adjusted(3, 3, -3, -3), ARow);
    return image;
}
