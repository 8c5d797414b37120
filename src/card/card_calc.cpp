// Calc: the working copy of the card, the statistics of every subgroup and of the whole card,
// the centre line, the action and warning limits and the zones; PointState: where each point
// stands against them; GetPrim: the subgroup notes, the words of the states.
//
// Calc never fails: every division is guarded and degenerate data (no subgroup, one value per
// subgroup, a zero mean) gives 0 in the affected results.

#include "card/card_data_module.h"
#include "card/cochran_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Control chart factors (ISO 8258, Table 2) for one subgroup size, with the warning factors of
// the range chart with σ known (d2 − 2·d3 cut at 0, and d2 + 2·d3).
struct TFactors
{
    double A, A2, B3, B4, B5, B6, D1, D2, D3, D4, c4, d2;
    double WarnLower, WarnUpper;
};

// Rows for n = 1 … 6. D2 for n = 4 is 4.698 and c4 for n = 3 is 0.8862 (d2 + 3·d3 and
// √(π)/2; tables once printed 4.696 and 0.8886).
// n = 1 has no range or spread within a subgroup; it takes the n = 2 row except A = 3/√1, so
// that a mean chart of single values with σ0 given gets the usual X0 ± 3σ0.
// The warning factors for n = 6 follow the same rule as the others (d2 = 2.534, d3 = 0.848).
constexpr TFactors kFactors[MaxMeasures] = {
    {3.000, 1.880, 0, 3.267, 0, 2.606, 0, 3.686, 0, 3.267, 0.7979, 1.128, 0, 2.834},
    {2.121, 1.880, 0, 3.267, 0, 2.606, 0, 3.686, 0, 3.267, 0.7979, 1.128, 0, 2.834},
    {1.732, 1.023, 0, 2.568, 0, 2.276, 0, 4.358, 0, 2.574, 0.8862, 1.693, 0, 3.469},
    {1.500, 0.729, 0, 2.266, 0, 2.088, 0, 4.698, 0, 2.282, 0.9213, 2.059, 0.299, 3.819},
    {1.342, 0.577, 0, 2.089, 0, 1.964, 0, 4.918, 0, 2.114, 0.9400, 2.326, 0.598, 4.054},
    {1.225, 0.483, 0.030, 1.970, 0.029, 1.874, 0, 5.078, 0, 2.004, 0.9515, 2.534, 0.838, 4.230},
};

const TFactors &factorsFor(int n)
{
    return kFactors[std::clamp(n, 1, MaxMeasures) - 1];
}

// --- step 1 ---

void BuildCalcData(const TMeasure &src, TMeasure &dst)
{
    // Counts may come from a damaged file; nothing is indexed beyond the model's capacities.
    const int count = std::clamp(src.SubGroupCount, 0, MaxSubGroups);
    dst = src;
    dst.MeasureCount = std::clamp(src.MeasureCount, 0, MaxMeasures);

    // Standard range normalisation: the tests look at the card's own values.
    if (src.StartStandartDiapason == src.EndStandartDiapason) {
        dst.StartStandartDiapason = 1;
        dst.EndStandartDiapason = count;
        dst.StandartWithDiapason = false;
    }
    if (src.StartStandartDiapason == 1 && src.EndStandartDiapason == src.SubGroupCount)
        dst.StandartWithDiapason = false;
    if (src.StandartYes)
        dst.StandartWithDiapason = false;

    const bool useRange = dst.CardType == TCardType::cardttypeXGas && dst.StandartWithDiapason;
    int k = 0;
    for (int i = 1; i <= count; ++i) {
        const TSubGroupData &sub = src.Data[i];
        // Switched off, or a value still missing: not a point of the card.
        if (sub.Exclude || !sub.IsComplete(dst.MeasureCount))
            continue;
        ++k;
        dst.Data[k] = sub;
        // The number shown wherever the point appears (table, results, chart, reports) is the
        // subgroup's own number in the card, the one the switched-off subgroups are named by.
        dst.SubGroupIndex[k] = i;
        dst.Data[k].Etalon =
            useRange && dst.StartStandartDiapason <= i && i <= dst.EndStandartDiapason;
    }
    dst.SubGroupCount = k;
}

// --- step 2 ---

double CalcXAverage(const TSourceArray &x, int n)
{
    if (n < 1)
        return 0;
    double sum = 0;
    for (int j = 1; j <= n; ++j)
        sum += x[j];
    return sum / n;
}

double CalcXAverageSQRDisp(const TSourceArray &x, int n, double mean)
{
    if (n < 2)
        return 0;
    double sum = 0;
    for (int j = 1; j <= n; ++j)
        sum += (x[j] - mean) * (x[j] - mean);
    return std::sqrt(sum / (n - 1));
}

void CalcDiapason(const TSourceArray &x, int n, TSubGroupResult &r)
{
    double smallest = x[1];
    double largest = x[1];
    for (int j = 2; j <= n; ++j) {
        smallest = std::min(smallest, x[j]);
        largest = std::max(largest, x[j]);
    }
    const double range = std::fabs(largest - smallest);
    r.Calc_Diapason = range;
    // A zero or negative mean cannot scale the range: the relative range is not defined.
    r.Calc_DiapasonPer = r.Calc_Average > 0 ? range * 100 / r.Calc_Average
                                            : std::numeric_limits<double>::quiet_NaN();
    r.Calc_DiapasonPerSqr = r.Calc_DiapasonPer * r.Calc_DiapasonPer;
}

// A subgroup takes part in the card statistics unless a gas card estimates them from its
// standard range only and the subgroup lies outside it.
bool inCardStatistics(const TMeasure &card, int k)
{
    return !(card.CardType == TCardType::cardttypeXGas && card.StandartWithDiapason &&
             !card.Data[k].Etalon);
}

} // namespace

void TCardDataModule::Calc()
{
    // Step 1: the working copy without the excluded subgroups.
    BuildCalcData(SourceData, CalcData);
    const int N = CalcData.SubGroupCount;
    const int n = CalcData.MeasureCount;
    const TCardType type = CalcData.CardType;
    CalcMessage.clear();
    if (type == TCardType::cardttypeXGas && CalcData.StandartWithDiapason) {
        bool any = false;
        for (int k = 1; k <= N && !any; ++k)
            any = CalcData.Data[k].Etalon;
        // Limits from no subgroup at all would be 0 and put every point beyond them.
        if (!any)
            CalcMessage = QStringLiteral("В диапазоне стандартных значений (подгруппы %1–%2) нет "
                                         "ни одной подгруппы, участвующей в расчёте: границы не "
                                         "рассчитаны")
                              .arg(CalcData.StartStandartDiapason)
                              .arg(CalcData.EndStandartDiapason);
    }

    // Step 2: each subgroup.
    for (int k = 1; k <= N; ++k) {
        const TSourceArray &x = CalcData.Data[k].Source;
        TSubGroupResult &r = ResultData[k];
        r.Calc_Average = CalcXAverage(x, n);
        r.Calc_StdDev =
            type != TCardType::cardttypeXGas ? CalcXAverageSQRDisp(x, n, r.Calc_Average) : 0;
        CalcDiapason(x, n, r);
    }

    // Step 3: the card statistics over the included subgroups.
    GlobalMeasureX.fill(0);
    double sumAverage = 0;
    double sumStdDev = 0;
    SummaDiapason = 0;
    SummaDiapasonPer = 0;
    SummaDiapasonPerSqr = 0;
    int m = 0;
    int mPer = 0;
    for (int k = 1; k <= N; ++k) {
        if (!inCardStatistics(CalcData, k))
            continue;
        ++m;
        for (int j = 1; j <= n; ++j)
            GlobalMeasureX[j] += CalcData.Data[k].Source[j];
        const TSubGroupResult &r = ResultData[k];
        sumAverage += r.Calc_Average;
        sumStdDev += r.Calc_StdDev;
        SummaDiapason += r.Calc_Diapason;
        // Subgroups whose relative range is not defined have no part in its statistics.
        if (!std::isnan(r.Calc_DiapasonPer)) {
            ++mPer;
            SummaDiapasonPer += r.Calc_DiapasonPer;
            SummaDiapasonPerSqr += r.Calc_DiapasonPerSqr;
        }
    }
    if (m > 0) {
        GlobalAverage = sumAverage / m;
        GlobalDiapason = SummaDiapason / m;
        GlobalDiapasonPer = mPer > 0 ? SummaDiapasonPer / mPer : 0;
        GlobalDiapasonPerSqr = mPer > 0 ? SummaDiapasonPerSqr / mPer : 0;
        GlobalStdDev = sumStdDev / m;
    } else {
        GlobalAverage = GlobalDiapason = GlobalDiapasonPer = GlobalDiapasonPerSqr = 0;
        GlobalStdDev = 0;
    }

    CalcXGlobalStdDev(m);
    CalcRGlobalStdDev();
    CalcSpirtStdDev();
    CalcLimits();
    ApplyStages();
    RuleResult = cardrules::Judge(*this, LinkedLevels);
    RuleResult.Messages = LinkedMessages + RuleResult.Messages;
}

// Step 4: the spread of the subgroup means, or σ0 when standard values are given.
void TCardDataModule::CalcXGlobalStdDev(int AIncludedCount)
{
    if (CalcData.StandartYes) {
        XGlobalStdDev = CalcData.Standart_S;
        XGlobalStdDevOtn =
            CalcData.Standart_X > 0 ? CalcData.Standart_S * 100 / CalcData.Standart_X : 0;
        return;
    }
    double sum = 0;
    for (int k = 1; k <= CalcData.SubGroupCount; ++k) {
        if (!inCardStatistics(CalcData, k))
            continue;
        const double d = ResultData[k].Calc_Average - GlobalAverage;
        sum += d * d;
    }
    // Divisor: the number of values minus one (for single values, the sample deviation).
    const int dof = CalcData.MeasureCount * AIncludedCount - 1;
    XGlobalStdDev = dof > 0 ? std::sqrt(sum / dof) : 0;
    XGlobalStdDevOtn = GlobalAverage > 0 ? XGlobalStdDev * 100 / GlobalAverage : 0;
}

// Step 5: the spread of the ranges over all subgroups of the working copy.
void TCardDataModule::CalcRGlobalStdDev()
{
    const int N = CalcData.SubGroupCount;
    double sum = 0;
    double sumPer = 0;
    int definedPer = 0;
    for (int k = 1; k <= N; ++k) {
        const double d = ResultData[k].Calc_Diapason - GlobalDiapason;
        sum += d * d;
        if (std::isnan(ResultData[k].Calc_DiapasonPer))
            continue;
        const double dPer = ResultData[k].Calc_DiapasonPer - GlobalDiapasonPer;
        sumPer += dPer * dPer;
        ++definedPer;
    }
    const int dof = CalcData.MeasureCount * N - 1;
    RGlobalStdDev = dof > 0 ? std::sqrt(sum / dof) : 0;
    const int dofPer = CalcData.MeasureCount * definedPer - 1;
    RGlobalStdDevPer = dofPer > 0 ? std::sqrt(sumPer / dofPer) : 0;
}

// Step 6: σ of the spirit card. Outlying pairs are rejected by Cochran's test from σ only;
// they stay in the working copy, in the chart and in the tables.
void TCardDataModule::CalcSpirtStdDev()
{
    if (CalcData.CardType != TCardType::cardttypeRSpirt) {
        O_StdDev = 0;
        return;
    }
    const int N = CalcData.SubGroupCount;
    const int n = CalcData.MeasureCount;
    if (!CalcData.StandartYes) {
        std::vector<bool> rejected(static_cast<std::size_t>(N) + 1, false);
        // A pair whose relative range is not defined takes no part in the test.
        int remaining = 0;
        for (int k = 1; k <= N; ++k) {
            rejected[static_cast<std::size_t>(k)] = std::isnan(ResultData[k].Calc_DiapasonPerSqr);
            remaining += rejected[static_cast<std::size_t>(k)] ? 0 : 1;
        }
        // Each pass rejects one pair at most, so N + 1 passes always end the loop.
        for (int pass = 0; pass <= N; ++pass) {
            // After a rejection the test is repeated with the pairs that remain (ISO 5725-2).
            const double critical = cochran::CriticalValue(remaining, n);
            double largest = 0;
            int candidate = 1;
            double sum = 0;
            for (int k = 1; k <= N; ++k) {
                if (rejected[static_cast<std::size_t>(k)])
                    continue;
                const double w2 = ResultData[k].Calc_DiapasonPerSqr;
                if (w2 >= largest) { // on equal values the later subgroup wins
                    largest = w2;
                    candidate = k;
                }
                sum += w2;
            }
            const double c = sum > 0 ? largest / sum : largest;
            if (!(c > critical))
                break;
            rejected[static_cast<std::size_t>(candidate)] = true;
            --remaining;
            if (N < 3 || remaining < 2)
                break;
        }
        double sum = 0;
        int kept = 0;
        for (int k = 1; k <= N; ++k) {
            if (rejected[static_cast<std::size_t>(k)])
                continue;
            sum += ResultData[k].Calc_DiapasonPerSqr;
            ++kept;
        }
        CalcData.Standart_S = kept > 0 ? std::sqrt(sum / (2.0 * kept)) : 0;
    }
    O_StdDev = GlobalDiapasonPer / factorsFor(n).d2;
}

// Step 7: centre line, limits and zones.
void TCardDataModule::CalcLimits()
{
    UCL = LCL = UCL_P = LCL_P = 0;
    A1Zone = B1Zone = C1Zone = A2Zone = B2Zone = C2Zone = 0;
    const TCardType type = CalcData.CardType;
    // The spirit card always works from its σ (estimated in step 6 or typed in).
    if (type == TCardType::cardttypeRSpirt)
        CalcData.StandartYes = true;

    const TFactors &f = factorsFor(CalcData.MeasureCount);
    const bool known = CalcData.StandartYes;
    const double s0 = CalcData.Standart_S;
    const double x0 = CalcData.Standart_X;

    const auto setZones = [this](double centre, double third) {
        C1Zone = centre + third;
        C2Zone = centre - third;
        B1Zone = centre + 2 * third;
        B2Zone = centre - 2 * third;
        A1Zone = centre + 3 * third;
        A2Zone = centre - 3 * third;
    };
    const auto setAction = [this](double a, double b) {
        UCL = std::max(a, b);
        LCL = std::min(a, b);
    };
    const auto setWarning = [this](double a, double b) {
        UCL_P = std::max(a, b);
        LCL_P = std::min(a, b);
    };

    switch (type) {
    case TCardType::cardttypeX:
        if (known) {
            CL = x0;
            UCL = x0 + f.A * s0;
            LCL = x0 - f.A * s0;
            // The chart shows zones for every mean chart: thirds of the σ0 band as well.
            setZones(x0, f.A * s0 / 3);
        } else {
            // The mean chart always works from the absolute mean range.
            CL = GlobalAverage;
            UCL = GlobalAverage + f.A2 * GlobalDiapason;
            LCL = GlobalAverage - f.A2 * GlobalDiapason;
            setZones(GlobalAverage, f.A2 * GlobalDiapason / 3);
        }
        break;
    case TCardType::cardttypeR:
        if (known) {
            CL = f.d2 * s0;
            setAction(f.D1 * s0, f.D2 * s0);
            setWarning(f.WarnLower * s0, f.WarnUpper * s0);
        } else {
            const double rBar = CalcData.RInPercent ? GlobalDiapasonPer : GlobalDiapason;
            CL = rBar;
            setAction(f.D3 * rBar, f.D4 * rBar);
        }
        break;
    case TCardType::cardttypeS:
        if (known) {
            CL = f.c4 * s0;
            setAction(f.B5 * s0, f.B6 * s0);
        } else {
            CL = GlobalStdDev;
            setAction(f.B3 * GlobalStdDev, f.B4 * GlobalStdDev);
        }
        break;
    case TCardType::cardttypeRSpirt:
        CL = f.d2 * s0;
        UCL = f.D2 * s0;
        LCL = 0;
        setWarning(f.WarnLower * s0, f.WarnUpper * s0);
        break;
    case TCardType::cardttypeXGas: {
        const double centre = known ? x0 : GlobalAverage;
        const double s = known ? s0 : XGlobalStdDev;
        CL = centre;
        setAction(centre + 3 * s, centre - 3 * s);
        setWarning(centre + 2 * s, centre - 2 * s);
        break;
    }
    default:
        // Codes 5 and 6 are computed nowhere: the limits stay 0 and CL as it was.
        break;
    }
}

TPointState TCardDataModule::PointState(int ASubGroup) const
{
    if (ASubGroup < 1 || ASubGroup > std::min(CalcData.SubGroupCount, MaxSubGroups) ||
        !CalcMessage.isEmpty())
        return TPointState::NoValue;
    // A point of a stage is judged against that stage's lines.
    const stages::TLimitSet limits = LimitsAt(ASubGroup);
    if (!limits.Valid)
        return TPointState::NoValue;
    const TSubGroupResult &r = ResultData[ASubGroup];
    double v = 0;
    bool withWarning = false;
    switch (CalcData.CardType) {
    case TCardType::cardttypeX:
        v = r.Calc_Average;
        break;
    case TCardType::cardttypeR:
        v = CalcData.RInPercent ? r.Calc_DiapasonPer : r.Calc_Diapason;
        break;
    case TCardType::cardttypeS:
        v = r.Calc_StdDev;
        break;
    case TCardType::cardttypeRSpirt:
        v = r.Calc_DiapasonPer;
        withWarning = true;
        break;
    case TCardType::cardttypeXGas:
        v = r.Calc_Average;
        withWarning = true;
        break;
    default:
        return TPointState::NoValue;
    }
    // A value that is not defined (a relative range of a zero mean) crosses no limit.
    if (std::isnan(v))
        return TPointState::NoValue;
    if (v > limits.UCL)
        return TPointState::ActionAbove;
    if (v < limits.LCL)
        return TPointState::ActionBelow;
    if (withWarning && v > limits.UCL_P)
        return TPointState::WarningAbove;
    if (withWarning && v < limits.LCL_P)
        return TPointState::WarningBelow;
    return TPointState::Inside;
}

QString TCardDataModule::PointStateText(TPointState AState)
{
    switch (AState) {
    case TPointState::ActionAbove:
        return QStringLiteral("Выше предела действия");
    // A value under a lower limit is said to be under it, not "above" it.
    case TPointState::ActionBelow:
        return QStringLiteral("Ниже предела действия");
    case TPointState::WarningAbove:
        return QStringLiteral("Выше предела предупреждения");
    case TPointState::WarningBelow:
        return QStringLiteral("Ниже предела предупреждения");
    case TPointState::Inside:
    case TPointState::NoValue:
        break;
    }
    return {};
}

QString TCardDataModule::GetPrim(int ASubGroup) const
{
    return PointStateText(PointState(ASubGroup));
}
