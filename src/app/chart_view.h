#pragma once
// The window's view of the card chart: rubber-band zoom (also when dragging towards the upper
// left), vertical panning with the right mouse button, undo of the zoom by a double click, and
// a tip with the x and y of the point under the mouse.

#include <QChartView>

class TCardChart;

class TChartView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartView(TCardChart *chart, QWidget *parent = nullptr);

    TCardChart *CardChart() const { return m_chart; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TCardChart *m_chart;
    bool m_panning = false;
    QPointF m_panLast;
};
