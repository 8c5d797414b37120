#pragma once
// Special-cause criteria: the eight patterns of the "Сравнение" pictures, checked on the last
// calculation of a mean card (code 0) or a gas card (code 4). No widgets: the chart, the results
// table, the report and the command-line tool all ask here.
//
// Conventions (the analyst sees the same ones in the README):
//   - zones are the thirds of the control band around the centre line: zone C up to 1/3,
//     B up to 2/3, A up to the control limit; a point exactly on a line belongs to the inner
//     zone, so a point on a control limit is in zone A, not beyond it;
//   - a point exactly on the centre line is on neither side: it ends a one-side run
//     (criteria 2, 5, 6), lies in zone C (it counts for 7 and ends a run of 8);
//   - equal neighbours end a rising, falling or alternating run (criteria 3, 4);
//   - one finding per maximal run, with its first and last subgroup and the subgroup at which
//     the rule first holds; criterion 1 gives one finding per point.

#include <QString>

#include <vector>

class TCardDataModule;

inline constexpr int SpecialCauseCriterionCount = 8;
// Bit N − 1 selects criterion N.
inline constexpr unsigned SpecialCauseAllCriteria = 0xFFu;

struct SpecialCauseFinding
{
    int Criterion = 0; // 1 … 8
    int First = 0;     // first subgroup of the run: index k into CalcData, 1-based
    int Last = 0;      // last subgroup of the run
    int Signal = 0;    // the subgroup at which the rule first holds (First ≤ Signal ≤ Last)

    bool operator==(const SpecialCauseFinding &) const = default;
};

// The lines the points are judged against. Upper[0], Upper[1], Upper[2] are the lines at 1, 2
// and 3 thirds above the centre line (the last one the upper control limit); Lower the same
// below.
struct SpecialCauseZones
{
    double Centre = 0;
    double Upper[3] = {0, 0, 0};
    double Lower[3] = {0, 0, 0};
};

// The zones of the card's last calculation; false when the card type is not examined (only
// codes 0 and 4 are) or a line is not a finite number.
bool SpecialCauseZonesOf(const TCardDataModule &ACard, SpecialCauseZones *AZones);

// The charted values of the subgroups that took part in the last calculation, CalcData order.
std::vector<double> SpecialCauseValuesOf(const TCardDataModule &ACard);

// The findings on a series of values (index 1 = values[0]) for the criteria selected in AMask,
// ordered by criterion, then by first subgroup.
std::vector<SpecialCauseFinding> FindSpecialCauses(const std::vector<double> &AValues,
                                                   const SpecialCauseZones &AZones, unsigned AMask);

// The findings on the card's last calculation for the criteria in AMask, whatever the
// settings say; empty for card types that are not examined.
std::vector<SpecialCauseFinding> FindSpecialCauses(const TCardDataModule &ACard, unsigned AMask);

// What the program shows: the findings for the criteria chosen in the settings, or none while
// "Проверять критерии особых причин" is off.
std::vector<SpecialCauseFinding> CardSpecialCauses(const TCardDataModule &ACard);

// The number the analyst sees for subgroup k of CalcData: its number in the card (SubGroupIndex;
// k itself when the card was not numbered).
int SpecialCauseSubGroupNumber(const TCardDataModule &ACard, int AIndex);

// "Критерий 2: подгруппы 3–11", or "Критерий 1: подгруппа 5" for a single subgroup, with the
// subgroups numbered as the analyst sees them.
QString SpecialCauseText(const TCardDataModule &ACard, const SpecialCauseFinding &AFinding);
QString SpecialCauseText(int ACriterion, int AFirstNumber, int ALastNumber);
