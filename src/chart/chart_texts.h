#pragma once
// Texts and values the chart, its limit labels and the reports derive from the last calculation.
// No widgets here, so the same rules serve the window, the offscreen picture and the tests.

#include "card/card_types.h"

#include <QLocale>
#include <QString>

class TCardDataModule;

// The charted value of subgroup k (1 … CalcData.SubGroupCount) by the card type.
double PointValue(const TCardDataModule &card, int k);

// A number in the general form with `digits` significant digits and the locale's separator.
QString GeneralNumberText(double value, const QLocale &locale, int digits = 7);

// The chart's value-axis label form "0.#######": up to seven decimals, trailing zeros dropped.
QString ValueAxisLabelText(double value, const QLocale &locale);

struct TCardChartTitles
{
    QString ValueAxis;
    QString ValueSeries;
};

// Titles of the value axis and the value series by the card type of the calculation data.
TCardChartTitles CardChartTitles(const TCardDataModule &card);

// The limit labels under the chart: text and visibility of each.
struct TLimitLabel
{
    QString Text;
    bool Visible = false;
};

struct TLimitLabels
{
    TLimitLabel CLEdit;
    TLimitLabel LCLEdit;
    TLimitLabel UCLEdit;
    TLimitLabel LCLPEdit;
    TLimitLabel UCLPEdit;
    TLimitLabel OmegaEdit;
    TLimitLabel StdDevEdit;
};

// When the card's limits are not computed (CalcMessage), no limit is shown as a number: the box
// says so and why.
TLimitLabels CardLimitLabels(const TCardDataModule &card);

// Which limit series are drawn for a card type (zone lines: only the mean card).
struct TLimitSeriesActive
{
    bool CL = true; // none of the lines when the limits are not computed
    bool LCL = true;
    bool UCL = true;
    bool LCLP = false;
    bool UCLP = false;
    bool Zones = false;
};

TLimitSeriesActive LimitSeriesActive(const TCardDataModule &card);
