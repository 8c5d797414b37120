#pragma once
// The control chart of a card on Qt Charts. The rest of the program talks to this class only
// (draw a card, mark a subgroup, undo zoom, render), so the chart library stays replaceable;
// the same class draws the window's chart and the offscreen report picture.

#include "card/card_types.h"
#include "card/special_causes.h"
#include "chart/chart_texts.h"

#include <QChart>
#include <QColor>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointF>

#include <array>
#include <vector>

class QAbstractSeries;
class QAreaSeries;
class QXYSeries;
class QValueAxis;
class QCategoryAxis;
class TCardDataModule;

// Series in drawing order: later ones are drawn over earlier ones.
enum class TChartSeries
{
    A1S,
    B1S,
    C1S,
    A2S,
    B2S,
    C2S,
    ValueSeries,
    LCLSeries,
    CLSeries,
    UCLSeries,
    UCLPSeries,
    LCLPSeries,
    MarkSeries,
};
inline constexpr int ChartSeriesCount = 13;

class TCardChart : public QChart
{
    Q_OBJECT
public:
    TCardChart();
    ~TCardChart() override;

    // Rebuilds every series from the card's last calculation and sets which ones are shown.
    // Each point stands at its subgroup's number in the card (PointSubGroupNumber); a point
    // without a value is not drawn. The view keeps a zoom the analyst chose.
    void DrawCard(const TCardDataModule &card);
    // Axis and value-series titles (set with the results).
    void SetTitles(const TCardChartTitles &titles);
    // The marker on point `runningNumber` of the calculation (0, or a point without a value: no
    // marker).
    void MarkCurrentSubGroup(const TCardDataModule &card, int runningNumber);
    // The special-cause findings of the drawn card: a mark on each signal point (none when the
    // list is empty, so a card without the check looks as it always did).
    void SetSpecialCauses(const TCardDataModule &card,
                          const std::vector<SpecialCauseFinding> &findings);
    // Rings around the subgroups First … Last of a finding (CalcData indexes); 0, 0 clears.
    void HighlightRun(const TCardDataModule &card, int first, int last);
    QXYSeries *SpecialCauseSeries() const { return m_causeSeries; }
    // The marks of the card's Westgard rules (drawn by SetSpecialCauses from the card's last
    // calculation): rejections and warnings apart, each with its words in the legend.
    QXYSeries *RuleRejectionSeries() const { return m_rejectSeries; }
    QXYSeries *RuleWarningSeries() const { return m_warnSeries; }
    // The reference periods of the stages (one shaded band each), empty without stages.
    QList<QAbstractSeries *> ReferenceBands() const { return m_referenceBands; }
    QXYSeries *RunSeries() const { return m_runSeries; }
    // The tip of a special-cause mark: the findings that end at subgroup number `x`, one per
    // line.
    QString SpecialCauseTip(int x) const;
    // The tip of the point nearest to `x`: its subgroup, its value (or that it has none) and its
    // note.
    QString PointTip(double x) const;
    // Reports hide the marker while they take the picture.
    void SetMarkVisible(bool visible);
    bool MarkVisible() const;
    // Value-axis labels in the form "0.#######".
    void SetValueAxisFormat();
    // Back to the full view of the drawn card.
    void UndoZoom();
    void SetBackgroundColor(const QColor &color);
    // The standard look: a light grey gradient from left to right.
    void SetStandardBackground();

    // Queries (tests, point tip).
    QXYSeries *Series(TChartSeries id) const;
    QList<QPointF> Points(TChartSeries id) const;
    bool IsActive(TChartSeries id) const;
    bool InLegend(TChartSeries id) const;
    QColor PointColor(TChartSeries id, int index) const;
    // The colour of a point beyond a limit, by its state alone (red beyond an action limit,
    // orange beyond a warning limit); invalid for a point inside or without a value.
    static QColor PointStateColor(TPointState AState);
    QString Title(TChartSeries id) const;
    QString ValueAxisTitle() const;
    QString BottomAxisTitle() const;
    QStringList ValueAxisLabels() const;
    QValueAxis *BottomAxis() const { return m_axisX; }
    QCategoryAxis *ValueAxis() const { return m_axisY; }

private:
    void SetActive(TChartSeries id, bool active);
    void UpdateLegendMarkers();
    void ApplyHomeRange();
    void RebuildValueAxisLabels();
    void RebuildBottomTicks();
    void WidenBottomTicksFor(double ASpan);

    // Limits stage by stage: each line steps at the first point of a stage.
    void DrawStageLines(const TCardDataModule &card);
    void SetRuleMarks(const TCardDataModule &card);

    std::array<QXYSeries *, ChartSeriesCount> m_series{};
    QXYSeries *m_causeSeries = nullptr;
    QXYSeries *m_rejectSeries = nullptr;
    QXYSeries *m_warnSeries = nullptr;
    QList<QAbstractSeries *> m_referenceBands; // the bands shown now
    static constexpr int ReferenceBandCount = 8;
    QList<QAreaSeries *> m_bandPool;
    QXYSeries *m_runSeries = nullptr;
    QHash<int, QStringList> m_causeTips;
    QList<QPointF> m_points; // every point of the calculation, y not a number where it has none
    QStringList m_pointNotes;
    QValueAxis *m_axisX = nullptr;
    QCategoryAxis *m_axisY = nullptr;
    QLocale m_locale;
    QString m_valueAxisTitle;
    double m_homeMinX = 0, m_homeMaxX = 1, m_homeMinY = 0, m_homeMaxY = 1;
    bool m_rebuildingAxis = false;
};
