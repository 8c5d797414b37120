// The special-cause criteria on a computed card.

#include "card/special_causes.h"

#include "card/card_data_module.h"

#include <algorithm>
#include <cmath>

namespace {

// Where a point lies: its side of the centre line and how far out.
struct Place
{
    int side = 0;  // +1 above, −1 below, 0 on the centre line (or not a number)
    int level = 0; // 0 zone C, 1 zone B, 2 zone A, 3 beyond zone A
};

Place placeOf(double v, const SpecialCauseZones &z)
{
    Place p;
    if (std::isnan(v)) {
        // Not a number: outside the limits for criterion 1, as the subgroup note has it, and
        // part of no run.
        p.level = 3;
        return p;
    }
    if (v > z.Centre) {
        p.side = 1;
        p.level = v > z.Upper[2] ? 3 : v > z.Upper[1] ? 2 : v > z.Upper[0] ? 1 : 0;
    } else if (v < z.Centre) {
        p.side = -1;
        p.level = v < z.Lower[2] ? 3 : v < z.Lower[1] ? 2 : v < z.Lower[0] ? 1 : 0;
    }
    return p;
}

using Findings = std::vector<SpecialCauseFinding>;

// Maximal runs of equal non-zero keys (point i has key keys[i − 1]) of at least `length`
// points.
void addRuns(Findings &out, int criterion, const std::vector<int> &keys, int length)
{
    const int n = static_cast<int>(keys.size());
    if (n == 0)
        return;
    int start = 1;
    for (int i = 1; i <= n + 1; ++i) {
        const bool ends = i > n || keys[static_cast<std::size_t>(i - 1)] !=
                                       keys[static_cast<std::size_t>(start - 1)];
        if (!ends)
            continue;
        const int last = i - 1;
        if (keys[static_cast<std::size_t>(start - 1)] != 0 && last - start + 1 >= length)
            out.push_back({criterion, start, last, start + length - 1});
        start = i;
    }
}

int stepSign(double from, double to)
{
    const double d = to - from;
    return d > 0 ? 1 : d < 0 ? -1 : 0; // a step that is no number ends every run
}

// Criterion 3: `length` points in a row each above (or each below) the one before.
void addTrends(Findings &out, const std::vector<double> &v, int length)
{
    const int n = static_cast<int>(v.size());
    int start = 1; // first point of the current run
    int dir = 0;
    for (int i = 2; i <= n + 1; ++i) {
        const int s = i <= n ? stepSign(v[static_cast<std::size_t>(i - 2)],
                                        v[static_cast<std::size_t>(i - 1)])
                             : 0;
        if (i <= n && s != 0 && s == dir)
            continue;
        // The run start … i − 1 has ended.
        if (dir != 0 && i - start >= length)
            out.push_back({3, start, i - 1, start + length - 1});
        start = i - 1;
        dir = s;
    }
}

// Criterion 4: `length` points in a row going up and down by turns.
void addAlternations(Findings &out, const std::vector<double> &v, int length)
{
    const int n = static_cast<int>(v.size());
    int start = 1;
    int prev = 0;
    for (int i = 2; i <= n + 1; ++i) {
        const int s = i <= n ? stepSign(v[static_cast<std::size_t>(i - 2)],
                                        v[static_cast<std::size_t>(i - 1)])
                             : 0;
        if (i <= n && s != 0 && (prev == 0 ? i - start == 1 : s == -prev)) {
            prev = s;
            continue;
        }
        if (prev != 0 && i - start >= length)
            out.push_back({4, start, i - 1, start + length - 1});
        // A step the wrong way starts the next run at the point before it; a flat step, at the
        // point after it.
        start = s == 0 ? i : i - 1;
        prev = s;
    }
}

// Criteria 5 and 6: `count` of `window` consecutive points beyond the line at `level` thirds
// on one side. Patterns that share a point make one finding.
void addCounts(Findings &out, int criterion, const std::vector<Place> &places, int level, int count,
               int window)
{
    for (const int side : {1, -1}) {
        std::vector<int> hits;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].side == side && places[i].level >= level)
                hits.push_back(static_cast<int>(i) + 1);
        }
        const int h = static_cast<int>(hits.size());
        SpecialCauseFinding open;
        for (int i = 0; i + count - 1 < h; ++i) {
            const int first = hits[static_cast<std::size_t>(i)];
            const int last = hits[static_cast<std::size_t>(i + count - 1)];
            if (last - first > window - 1)
                continue;
            if (open.Criterion != 0 && first <= open.Last) {
                open.Last = last;
                continue;
            }
            if (open.Criterion != 0)
                out.push_back(open);
            open = {criterion, first, last, last};
        }
        if (open.Criterion != 0)
            out.push_back(open);
    }
}

bool allFinite(const SpecialCauseZones &z)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(z.Upper[i]) || !std::isfinite(z.Lower[i]))
            return false;
    }
    return std::isfinite(z.Centre);
}

} // namespace

bool SpecialCauseZonesOf(const TCardDataModule &ACard, SpecialCauseZones *AZones)
{
    SpecialCauseZones z;
    z.Centre = ACard.CL;
    switch (ACard.CalcData.CardType) {
    case TCardType::cardttypeX: {
        // The zone lines of the calculation (from the standard values when they are given), so
        // that a point drawn on a line is judged by that very line. A negative σ0 turns the
        // pairs over; the upper line is always the larger.
        const double pairs[3][2] = {{ACard.C1Zone, ACard.C2Zone},
                                    {ACard.B1Zone, ACard.B2Zone},
                                    {ACard.A1Zone, ACard.A2Zone}};
        for (int i = 0; i < 3; ++i) {
            z.Upper[i] = std::max(pairs[i][0], pairs[i][1]);
            z.Lower[i] = std::min(pairs[i][0], pairs[i][1]);
        }
        break;
    }
    case TCardType::cardttypeXGas: {
        // Limits at CL ± 3s and warning limits at CL ± 2s: the thirds are s (σ0 when given,
        // which the calculation leaves in XGlobalStdDev too).
        const double s = std::fabs(ACard.XGlobalStdDev);
        z.Upper[0] = z.Centre + s;
        z.Lower[0] = z.Centre - s;
        z.Upper[1] = ACard.UCL_P;
        z.Lower[1] = ACard.LCL_P;
        z.Upper[2] = ACard.UCL;
        z.Lower[2] = ACard.LCL;
        break;
    }
    default:
        return false;
    }
    if (!allFinite(z))
        return false;
    if (AZones)
        *AZones = z;
    return true;
}

std::vector<double> SpecialCauseValuesOf(const TCardDataModule &ACard)
{
    const int n = std::clamp(ACard.CalcData.SubGroupCount, 0, MaxSubGroups);
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k)
        values.push_back(ACard.ResultData[k].Calc_Average);
    return values;
}

std::vector<SpecialCauseFinding> FindSpecialCauses(const std::vector<double> &AValues,
                                                   const SpecialCauseZones &AZones, unsigned AMask)
{
    Findings out;
    const auto on = [AMask](int criterion) { return (AMask >> (criterion - 1)) & 1u; };
    std::vector<Place> places;
    places.reserve(AValues.size());
    for (const double v : AValues)
        places.push_back(placeOf(v, AZones));
    const auto keys = [&](auto key) {
        std::vector<int> k;
        k.reserve(places.size());
        for (const Place &p : places)
            k.push_back(key(p));
        return k;
    };

    if (on(1)) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].level == 3) {
                const int k = static_cast<int>(i) + 1;
                out.push_back({1, k, k, k});
            }
        }
    }
    if (on(2))
        addRuns(out, 2, keys([](const Place &p) { return p.side; }), 9);
    if (on(3))
        addTrends(out, AValues, 6);
    if (on(4))
        addAlternations(out, AValues, 14);
    if (on(5))
        addCounts(out, 5, places, 2, 2, 3);
    if (on(6))
        addCounts(out, 6, places, 1, 4, 5);
    if (on(7)) // zone C on either side, the centre line included
        addRuns(out, 7, keys([](const Place &p) { return p.level == 0 ? 1 : 0; }), 15);
    if (on(8))
        addRuns(out, 8, keys([](const Place &p) { return p.side != 0 && p.level >= 1 ? 1 : 0; }),
                8);

    std::sort(out.begin(), out.end(),
              [](const SpecialCauseFinding &a, const SpecialCauseFinding &b) {
                  if (a.Criterion != b.Criterion)
                      return a.Criterion < b.Criterion;
                  if (a.First != b.First)
                      return a.First < b.First;
                  return a.Signal < b.Signal;
              });
    return out;
}

std::vector<SpecialCauseFinding> FindSpecialCauses(const TCardDataModule &ACard, unsigned AMask)
{
    SpecialCauseZones zones;
    if (!SpecialCauseZonesOf(ACard, &zones))
        return {};
    if (ACard.StageResult.empty())
        return FindSpecialCauses(SpecialCauseValuesOf(ACard), zones, AMask);
    // With stages each point has the zones of its own stage: the values are measured in thirds
    // of their stage's band, around its centre line.
    std::vector<double> values = SpecialCauseValuesOf(ACard);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const stages::TLimitSet l = ACard.LimitsAt(static_cast<int>(i) + 1);
        const double third = ACard.CalcData.CardType == TCardType::cardttypeXGas
                                 ? l.Sigma
                                 : std::fabs(l.UCL - l.CL) / 3;
        // A stage without limits has no zones: its points lie on the centre line.
        values[i] = l.Valid && third > 0 && std::isfinite(third) ? (values[i] - l.CL) / third : 0;
    }
    SpecialCauseZones unit;
    unit.Centre = 0;
    for (int i = 0; i < 3; ++i) {
        unit.Upper[i] = i + 1;
        unit.Lower[i] = -(i + 1);
    }
    return FindSpecialCauses(values, unit, AMask);
}

std::vector<SpecialCauseFinding> CardSpecialCauses(const TCardDataModule &ACard)
{
    // A card judged by the Westgard rules shows those instead (card_rules.h).
    if (!ACard.Settings.CheckSpecialCauses || ACard.Rules.IsWestgard())
        return {};
    return FindSpecialCauses(ACard, static_cast<unsigned>(ACard.Settings.SpecialCauseMask) &
                                        SpecialCauseAllCriteria);
}

int SpecialCauseSubGroupNumber(const TCardDataModule &ACard, int AIndex)
{
    if (AIndex < 1 || AIndex > MaxSubGroups)
        return AIndex;
    const int number = ACard.CalcData.SubGroupIndex[AIndex];
    return number > 0 ? number : AIndex;
}

QString SpecialCauseText(int ACriterion, int AFirstNumber, int ALastNumber)
{
    if (AFirstNumber == ALastNumber)
        return QStringLiteral("Критерий %1: подгруппа %2").arg(ACriterion).arg(AFirstNumber);
    return QStringLiteral("Критерий %1: подгруппы %2–%3")
        .arg(ACriterion)
        .arg(AFirstNumber)
        .arg(ALastNumber);
}

QString SpecialCauseText(const TCardDataModule &ACard, const SpecialCauseFinding &AFinding)
{
    return SpecialCauseText(AFinding.Criterion, SpecialCauseSubGroupNumber(ACard, AFinding.First),
                            SpecialCauseSubGroupNumber(ACard, AFinding.Last));
}
