#pragma once
// The window's view of the card chart: rubber-band zoom (also when dragging towards the upper
// left), vertical panning with the right mouse button, undo of the zoom by a double click, and
// a tip naming the subgroup, the value and the note of the point under the mouse.

#include <QChartView>

class TCardChart;

class TChartView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartView(TCardChart *chart, QWidget *parent = nullptr);

    TCardChart *CardChart() const { return m_chart; }
    // The tip for the mouse at `pos` (viewport coordinates): the value point within a few pixels,
    // with the special-cause findings that end there; empty away from every point.
    QString TipAt(const QPoint &pos) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    TCardChart *m_chart;
    bool m_panning = false;
    QPointF m_panLast;
};
