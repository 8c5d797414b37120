#pragma once
// Stages of a card and limits held from a reference period.
//
// A card without stages is computed as it always was: every limit from the whole card (or, for
// the gas card, from its standard range). Once the analyst fixes the limits from a reference
// period (subgroups a … b, or the subgroups of a date range), the centre line and the limits of
// that period are kept in the card file and every point of the stage is judged against them,
// whatever comes later, until the analyst computes them again (with a reason). A new stage
// starts at a given subgroup (after a change of column, standard or method): its points are
// judged against its own limits, computed from its own subgroups until they too are fixed.
//
// Stages are numbered by their first subgroup, as the rows of the source table count (switched
// off rows included). The operations below change a card module's `Stages`; the limits of each
// stage and the stage of each point are worked out at the end of `Calc` (`StageResult`).

#include "card/card_types.h"

#include <QString>

#include <vector>

class TCardDataModule;

namespace stages {

// The lines a point is judged against.
struct TLimitSet
{
    double CL = 0;
    double UCL = 0;
    double LCL = 0;
    double UCL_P = 0;
    double LCL_P = 0;
    double A1Zone = 0;
    double B1Zone = 0;
    double C1Zone = 0;
    double A2Zone = 0;
    double B2Zone = 0;
    double C2Zone = 0;
    // The standard deviation of a charted value (mean and gas cards): the Westgard rules and
    // the zones of the gas card work with it. 0 for the other types.
    double Sigma = 0;
    // What the limits were computed for: held limits of another card type or subgroup size
    // are not applied.
    TCardType CardType = TCardType::cardttypeX;
    int MeasureCount = 0;
    bool RInPercent = false;
    bool Valid = false; // computed from at least one subgroup

    bool operator==(const TLimitSet &) const = default;
};

// One fixing (or computing again) of a stage's limits: when, by whom, why, from which period.
struct TFixing
{
    double At = 0; // day count, as every date of the card
    QString User;
    QString Reason;
    int RefFirst = 0;
    int RefLast = 0;
    double RefDateFrom = 0; // the period as the analyst gave it in dates; 0: by subgroups
    double RefDateTo = 0;
    TLimitSet Limits;

    bool operator==(const TFixing &) const = default;
};

struct TCardStage
{
    int Start = 1;       // first subgroup (source row) of the stage
    QString StartReason; // why a new stage began (empty for the first)
    double StartedAt = 0;
    QString StartedBy;
    // Every fixing in order; the last one holds the limits. None: the stage is not fixed and
    // its limits come from its own subgroups.
    std::vector<TFixing> Fixings;

    bool Fixed() const { return !Fixings.empty(); }
    const TFixing *Current() const { return Fixings.empty() ? nullptr : &Fixings.back(); }
    bool operator==(const TCardStage &) const = default;
};

struct TCardStages
{
    std::vector<TCardStage> Items; // by Start, the first starting at 1

    bool empty() const { return Items.empty(); }
    bool operator==(const TCardStages &) const = default;
};

// What Calc made of the stages (empty when the card has none).
struct TStageResult
{
    struct TStage
    {
        TLimitSet Limits;
        int FirstRow = 0; // source rows of the stage (the last one may lie beyond the card)
        int LastRow = 0;
        int FirstPoint = 0; // points of the calculation (CalcData indexes) in the stage; 0 none
        int LastPoint = 0;
        int RefFirstPoint = 0; // the reference period's points; 0 none
        int RefLastPoint = 0;
        bool Held = false; // the limits are the fixed ones
        QString Message;   // why the stage has no limits or its fixed ones are not used
    };
    std::vector<TStage> Stages;
    std::vector<int> PointStage; // per point k (index k − 1): its stage (index into Stages)
    std::vector<int> PointRow;   // per point k: its source row

    bool empty() const { return Stages.empty(); }
};

// The limits of the card computed from the source rows AFirst … ALast alone (switched-off rows
// and incomplete subgroups left out, the gas card's standard range not used).
TLimitSet LimitsOfRows(const TCardDataModule &ACard, int AFirst, int ALast);
// The limits of the card's last calculation (the card's global lines).
TLimitSet LimitsOfCalc(const TCardDataModule &ACard);

// The stage a source row belongs to (index into Items), −1 when the card has no stages.
int StageOfRow(const TCardStages &AStages, int ARow);
// The last source row of stage AIndex (the row before the next stage, or ACount).
int StageLastRow(const TCardStages &AStages, int AIndex, int ACount);

// The first and last source row whose values were measured within the days AFrom … ATo
// (the date of a subgroup is that of its first value with a date); false when none.
bool RowsOfDates(const TCardDataModule &ACard, double AFrom, double ATo, int *AFirst, int *ALast);

// Fixes (or computes again) the limits of the stage holding AFirst from the rows AFirst …
// ALast. A card without stages gets its first one. Computing a fixed stage again needs a
// reason. False with a message (in Russian) when the period is not usable.
bool FixLimits(TCardDataModule &ACard, int AFirst, int ALast, const QString &AReason,
               QString *AError = nullptr, double ADateFrom = 0, double ADateTo = 0);
// Starts a new stage at source row ARow. False with a message when the row is not after the
// start of the last stage.
bool StartStage(TCardDataModule &ACard, int ARow, const QString &AReason,
                QString *AError = nullptr);
// Removes stage AIndex (its points join the stage before); the first stage goes only with the
// others, and then the card is computed as a card without stages.
bool RemoveStage(TCardDataModule &ACard, int AIndex, QString *AError = nullptr);

// Texts shared by the window, the report and the tool.
// "Этап 2: подгруппы 21–40; границы зафиксированы по подгруппам 21–35 13.12.2026 10:15,
// ivanov: замена колонки" and the like.
QString StageText(const TCardDataModule &ACard, int AIndex);
// "подгруппы 1–20" or "подгруппы 1–20 (01.03.2024 – 05.03.2024)".
QString PeriodText(const TCardDataModule &ACard, const TFixing &AFixing);

} // namespace stages
