// Stages and held limits: the limits of a reference period, the stage of each point, and the
// operations the window and the tool offer.

#include "card/card_stages.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "card/memory_settings_store.h"

#include <algorithm>
#include <cmath>

namespace stages {

namespace {

// True only when all twelve numbers of the set are finite, so a set holding NaN or infinity never
// counts as valid in LimitsOfCalc.
bool allFinite(const TLimitSet &l)
{
    for (const double v : {l.CL, l.UCL, l.LCL, l.UCL_P, l.LCL_P, l.A1Zone, l.B1Zone, l.C1Zone,
                           l.A2Zone, l.B2Zone, l.C2Zone, l.Sigma}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Points of the calculation in the source rows AFirst … ALast: first and last, 0 when none.
std::pair<int, int> pointsOfRows(const std::vector<int> &APointRow, int AFirst, int ALast)
{
    // Points are numbered from 1, so 0 means nothing found yet and is what the caller gets when no
    // point lies in the rows. Example: PointRow {2, 3, 5, 7} with rows 3 … 6 gives first 2 and
    // last 3.
    int first = 0;
    int last = 0;
    for (std::size_t k = 0; k < APointRow.size(); ++k) {
        const int row = APointRow[k];
        if (row < AFirst || row > ALast)
            continue;
        if (first == 0)
            first = static_cast<int>(k) + 1;
        last = static_cast<int>(k) + 1;
    }
    return {first, last};
}

QString dateText(double ADays, const QString &AFormat)
{
    // 0 is no date at all.
    if (ADays == 0)
        return {};
    // A day count that gives no valid date time yields empty text, which callers treat as no date.
    const QDateTime dt = cardtime::ToDateTime(ADays);
    return dt.isValid() ? dt.toString(AFormat) : QString();
}

QString rowsText(int AFirst, int ALast)
{
    // One row reads as "подгруппа 5", a range as "подгруппы 3–7".
    return AFirst == ALast ? QStringLiteral("подгруппа %1").arg(AFirst)
                           : QStringLiteral("подгруппы %1–%2").arg(AFirst).arg(ALast);
}

// Included subgroups of the rows AFirst … ALast.
int includedRows(const TCardDataModule &ACard, int AFirst, int ALast)
{
    // The clamp keeps the subgroup size handed to IsComplete within 0 … MaxMeasures.
    const int n = std::clamp(ACard.SourceData.MeasureCount, 0, MaxMeasures);
    int count = 0;
    // The bounds are clamped to 1 … MaxSubGroups, so Data is only indexed inside that range
    // whatever period the caller passes.
    for (int i = std::max(AFirst, 1); i <= std::min(ALast, MaxSubGroups); ++i) {
        const TSubGroupData &sub = ACard.SourceData.Data[i];
        if (!sub.Exclude && sub.IsComplete(n))
            ++count;
    }
    return count;
}

} // namespace

// The walk goes from the last stage back, so a last stage without valid limits falls back to the
// one before it. The card's own fields are copied only when no stage result has valid limits,
// which includes a card without stages.
TLimitSet LimitsOfCalc(const TCardDataModule &ACard)
{
    // With stages, the lines in force are the last stage's with limits.
    for (auto it = ACard.StageResult.Stages.rbegin(); it != ACard.StageResult.Stages.rend(); ++it) {
        if (it->Limits.Valid)
            return it->Limits;
    }
    TLimitSet l;
    l.CL = ACard.CL;
    l.UCL = ACard.UCL;
    l.LCL = ACard.LCL;
    l.UCL_P = ACard.UCL_P;
    l.LCL_P = ACard.LCL_P;
    l.A1Zone = ACard.A1Zone;
    l.B1Zone = ACard.B1Zone;
    l.C1Zone = ACard.C1Zone;
    l.A2Zone = ACard.A2Zone;
    l.B2Zone = ACard.B2Zone;
    l.C2Zone = ACard.C2Zone;
    // Example for the mean card: CL 10 and UCL 13 give Sigma 1.
    switch (ACard.CalcData.CardType) {
    case TCardType::cardttypeXGas:
        l.Sigma = std::fabs(ACard.XGlobalStdDev);
        break;
    case TCardType::cardttypeX:
        // The control limits are three standard deviations of a subgroup mean away.
        l.Sigma = std::fabs(ACard.UCL - ACard.CL) / 3;
        break;
    default:
        l.Sigma = 0;
        break;
    }
    l.CardType = ACard.CalcData.CardType;
    l.MeasureCount = ACard.CalcData.MeasureCount;
    l.RInPercent = ACard.CalcData.RInPercent;
    // Valid needs an empty calculation message, at least one subgroup in the calculation and all
    // twelve numbers finite.
    l.Valid = ACard.CalcMessage.isEmpty() && ACard.CalcData.SubGroupCount > 0 && allFinite(l);
    return l;
}

TLimitSet LimitsOfRows(const TCardDataModule &ACard, int AFirst, int ALast)
{
    // The card's own calculation on a copy that holds only the period's subgroups.
    TCardDataModule scratch(std::make_unique<MemorySettingsStore>());
    // The scratch module has its own in-memory settings store and a copy of the source data, so
    // Calc runs on it without changing ACard.
    scratch.SourceData = ACard.SourceData;
    TMeasure &src = scratch.SourceData;
    const int count = std::clamp(src.SubGroupCount, 0, MaxSubGroups);
    // Rows outside the period are switched off rather than removed, so row numbers stay as in the
    // card. Example: period 21–35 on a card of 40 rows switches off rows 1–20 and 36–40.
    for (int i = 1; i <= count; ++i) {
        if (i < AFirst || i > ALast)
            src.Data[i].Exclude = true;
    }
    // The gas card's standard range is cleared so the copy computes from the period instead of
    // restricting itself to that range.
    src.StandartWithDiapason = false;
    src.StartStandartDiapason = 0;
    src.EndStandartDiapason = 0;
    scratch.Calc();
    TLimitSet l = LimitsOfCalc(scratch);
    // The card's type and size, whatever the copy made of them.
    l.CardType = ACard.SourceData.CardType;
    // Clamped to the same range as the subgroup size ApplyStages compares held limits with, so a
    // held set can match it.
    l.MeasureCount = std::clamp(ACard.SourceData.MeasureCount, 0, MaxMeasures);
    l.RInPercent = ACard.SourceData.RInPercent;
    return l;
}

int StageOfRow(const TCardStages &AStages, int ARow)
{
    int found = -1;
    for (std::size_t s = 0; s < AStages.Items.size(); ++s) {
        // Items are ordered by Start, so the last stage whose Start is not after ARow wins; stage
        // 0 is taken whatever its Start, so −1 comes only from an empty list. Example: starts 1,
        // 21, 41: row 30 gives 1, row 41 gives 2.
        if (AStages.Items[s].Start <= ARow || s == 0)
            found = static_cast<int>(s);
    }
    return found;
}

int StageLastRow(const TCardStages &AStages, int AIndex, int ACount)
{
    const std::size_t next = static_cast<std::size_t>(AIndex) + 1;
    // A stage ends one row before the next begins; the last stage, or a negative index, runs to
    // ACount. Example: starts 1 and 21 with ACount 40: stage 0 ends at 20, stage 1 at 40.
    if (AIndex >= 0 && next < AStages.Items.size())
        return AStages.Items[next].Start - 1;
    return ACount;
}

bool RowsOfDates(const TCardDataModule &ACard, double AFrom, double ATo, int *AFirst, int *ALast)
{
    const int count = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    // At least 1, so every subgroup's first value is checked for a date even when the size is 0.
    const int n = std::clamp(ACard.SourceData.MeasureCount, 1, MaxMeasures);
    int first = 0;
    int last = 0;
    for (int i = 1; i <= count; ++i) {
        double date = 0;
        // The subgroup's date is its first non-zero value date; 0 is no date.
        for (int j = 1; j <= n && date == 0; ++j)
            date = ACard.SourceData.Data[i].SourceDateTime[j];
        // Undated rows never enter the period; both bounds are inclusive.
        if (date == 0 || date < AFrom || date > ATo)
            continue;
        if (first == 0)
            first = i;
        last = i;
    }
    // With no row found the outputs are left untouched.
    if (first == 0)
        return false;
    *AFirst = first;
    *ALast = last;
    return true;
}

bool FixLimits(TCardDataModule &ACard, int AFirst, int ALast, const QString &AReason,
               QString *AError, double ADateFrom, double ADateTo)
{
    // Stores the message only when a pointer was given and returns false, so each check is one
    // return.
    const auto fail = [AError](const QString &AText) {
        if (AError)
            *AError = AText;
        return false;
    };
    const int rows = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    if (rows < 1)
        return fail(QStringLiteral("В карте нет подгрупп: опорный период выбрать не из чего."));
    if (AFirst < 1 || ALast > rows || AFirst > ALast)
        return fail(QStringLiteral("Опорный период должен лежать в пределах подгрупп 1–%1, "
                                   "первая подгруппа не после последней.")
                        .arg(rows));
    // Work is done on a copy and assigned back only at the end, so any failed check leaves
    // ACard.Stages as it was.
    TCardStages staged = ACard.Stages;
    // A card without stages gets a first stage starting at row 1.
    if (staged.empty())
        staged.Items.push_back(TCardStage{});
    const int s = StageOfRow(staged, AFirst);
    TCardStage &stage = staged.Items[static_cast<std::size_t>(s)];
    const int last = StageLastRow(staged, s, rows);
    // The period must lie inside one stage. Example: starts 1 and 21 on a card of 40 rows: period
    // 15–25 falls in stage 0, which ends at 20, and fails.
    if (AFirst < stage.Start || ALast > last)
        return fail(QStringLiteral("Опорный период выходит за этап %1 (%2).")
                        .arg(s + 1)
                        .arg(rowsText(stage.Start, std::max(last, stage.Start))));
    const QString reason = AReason.trimmed();
    // Computing a fixed stage again needs a reason; a first fixing may have none.
    if (stage.Fixed() && reason.isEmpty())
        return fail(QStringLiteral("Границы этапа %1 уже зафиксированы: чтобы рассчитать их "
                                   "заново, укажите причину.")
                        .arg(s + 1));
    // Checked before the costly calculation on a scratch copy.
    if (includedRows(ACard, AFirst, ALast) < 2)
        return fail(QStringLiteral("В опорном периоде (%1) меньше двух подгрупп, участвующих в "
                                   "расчёте.")
                        .arg(rowsText(AFirst, ALast)));
    const TLimitSet limits = LimitsOfRows(ACard, AFirst, ALast);
    if (!limits.Valid)
        return fail(QStringLiteral("По опорному периоду (%1) границы не рассчитываются.")
                        .arg(rowsText(AFirst, ALast)));
    TFixing fixing;
    fixing.At = cardtime::Now();
    fixing.User = TCardDataModule::OsUserName();
    fixing.Reason = reason;
    fixing.RefFirst = AFirst;
    fixing.RefLast = ALast;
    fixing.RefDateFrom = ADateFrom;
    fixing.RefDateTo = ADateTo;
    fixing.Limits = limits;
    // Appended, so earlier fixings stay as history and Current returns the newest.
    stage.Fixings.push_back(fixing);
    ACard.Stages = std::move(staged);
    return true;
}

bool StartStage(TCardDataModule &ACard, int ARow, const QString &AReason, QString *AError)
{
    const auto fail = [AError](const QString &AText) {
        if (AError)
            *AError = AText;
        return false;
    };
    const int rows = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    TCardStages staged = ACard.Stages;
    // A card without stages gets stage 0 first, so the new stage becomes stage 1.
    if (staged.empty())
        staged.Items.push_back(TCardStage{});
    const TCardStage &lastStage = staged.Items.back();
    const int after = lastStage.Start;
    // The start must be after the last stage's start and at most one past the last row, capped at
    // MaxSubGroups. Example: 40 rows, last start 21: rows 22 … 41 are accepted.
    if (ARow <= after || ARow > std::min(rows + 1, MaxSubGroups))
        return fail(QStringLiteral("Новый этап начинается с подгруппы после %1 и не дальше %2.")
                        .arg(after)
                        .arg(std::min(rows + 1, MaxSubGroups)));
    // A new stage may not cut through the last stage's reference period: with reference 21–35, a
    // start at 30 fails and one at 36 passes.
    if (const TFixing *fixing = lastStage.Current(); fixing && fixing->RefLast >= ARow)
        return fail(QStringLiteral("Опорный период этапа %1 (%2) заходит за подгруппу %3: новый "
                                   "этап может начаться только после него.")
                        .arg(staged.Items.size())
                        .arg(rowsText(fixing->RefFirst, fixing->RefLast))
                        .arg(ARow));
    TCardStage stage;
    stage.Start = ARow;
    stage.StartReason = AReason.trimmed();
    stage.StartedAt = cardtime::Now();
    stage.StartedBy = TCardDataModule::OsUserName();
    // Pushed to the back; since ARow is past the last start, Items stay ordered by Start.
    staged.Items.push_back(stage);
    ACard.Stages = std::move(staged);
    return true;
}

bool RemoveStage(TCardDataModule &ACard, int AIndex, QString *AError)
{
    const int count = static_cast<int>(ACard.Stages.Items.size());
    if (AIndex < 0 || AIndex >= count) {
        if (AError)
            *AError = QStringLiteral("Такого этапа нет.");
        return false;
    }
    // The first stage goes only when it is alone, which leaves Items empty; a later stage's rows
    // then fall to the stage before through StageLastRow.
    if (AIndex == 0 && count > 1) {
        if (AError)
            *AError = QStringLiteral("Первый этап удаляется только последним.");
        return false;
    }
    ACard.Stages.Items.erase(ACard.Stages.Items.begin() + AIndex);
    return true;
}

QString PeriodText(const TCardDataModule &, const TFixing &AFixing)
{
    QString text = rowsText(AFixing.RefFirst, AFixing.RefLast);
    const QString from = dateText(AFixing.RefDateFrom, QStringLiteral("dd.MM.yyyy"));
    const QString to = dateText(AFixing.RefDateTo, QStringLiteral("dd.MM.yyyy"));
    // Dates are added only when both ends have one; a period given by subgroups has 0 for both.
    if (!from.isEmpty() && !to.isEmpty())
        text += QStringLiteral(" (%1 – %2)").arg(from, to);
    return text;
}

QString StageText(const TCardDataModule &ACard, int AIndex)
{
    // An index outside the stages gives empty text.
    if (AIndex < 0 || AIndex >= static_cast<int>(ACard.Stages.Items.size()))
        return {};
    const TCardStage &stage = ACard.Stages.Items[static_cast<std::size_t>(AIndex)];
    const int rows = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    const int last = StageLastRow(ACard.Stages, AIndex, rows);
    QString text = QStringLiteral("Этап %1: ").arg(AIndex + 1);
    // When the stage begins after the last entered row, the text says only where it begins.
    text += last >= stage.Start ? rowsText(stage.Start, last)
                                : QStringLiteral("с подгруппы %1").arg(stage.Start);
    if (!stage.StartReason.isEmpty())
        text += QStringLiteral(" (%1)").arg(stage.StartReason.simplified());
    if (const TFixing *fixing = stage.Current()) {
        text += QStringLiteral("; границы зафиксированы по опорному периоду: %1")
                    .arg(PeriodText(ACard, *fixing));
        const QString at = dateText(fixing->At, QStringLiteral("dd.MM.yyyy HH:mm"));
        if (!at.isEmpty())
            text += QLatin1Char(' ') + at;
        if (!fixing->User.isEmpty())
            text += QStringLiteral(", пользователь ") + fixing->User.simplified();
        if (!fixing->Reason.isEmpty())
            text += QStringLiteral(", причина: ") + fixing->Reason.simplified();
        // More than one fixing means the limits were computed again.
        if (stage.Fixings.size() > 1)
            text += QStringLiteral(" (рассчитаны заново, всего расчётов: %1)")
                        .arg(stage.Fixings.size());
    } else {
        text += QStringLiteral("; границы по подгруппам этапа (не зафиксированы)");
    }
    const std::size_t s = static_cast<std::size_t>(AIndex);
    // The message of the last calculation is added only when the result has an entry for this
    // index.
    if (s < ACard.StageResult.Stages.size() && !ACard.StageResult.Stages[s].Message.isEmpty())
        text += QStringLiteral(". ") + ACard.StageResult.Stages[s].Message;
    return text;
}

} // namespace stages

// ---- the stages in the calculation ----

stages::TLimitSet TCardDataModule::LimitsAt(int k) const
{
    // k is 1-based; a card without stage results or a point out of range falls back to the card's
    // lines.
    if (StageResult.empty() || k < 1 || k > static_cast<int>(StageResult.PointStage.size())) {
        stages::TLimitSet l = stages::LimitsOfCalc(*this);
        // Without stages every point is judged by the card's lines, as it always was.
        l.Valid = true;
        return l;
    }
    // The stage's limits are returned as they stand, valid or not.
    const int s = StageResult.PointStage[static_cast<std::size_t>(k - 1)];
    return StageResult.Stages[static_cast<std::size_t>(s)].Limits;
}

void TCardDataModule::ApplyStages()
{
    // Cleared first so a card whose stages were removed keeps no result from before.
    StageResult = {};
    if (Stages.empty())
        return;
    const int rows = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int n = std::clamp(CalcData.MeasureCount, 0, MaxMeasures);
    // The source row of each point, as the working copy was built.
    for (int i = 1; i <= rows; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        // Same test as the working copy: a row is a point only when switched on and complete.
        if (!sub.Exclude && sub.IsComplete(n))
            StageResult.PointRow.push_back(i);
    }
    // Cut to the calculation's subgroup count, so PointRow never lists more points than the
    // calculation holds.
    StageResult.PointRow.resize(
        std::min(StageResult.PointRow.size(),
                 static_cast<std::size_t>(std::clamp(CalcData.SubGroupCount, 0, MaxSubGroups))));
    // The gas card's standard range counts only when it is used, StandartYes is off and its start
    // and end differ.
    const bool gasRange = CalcData.CardType == TCardType::cardttypeXGas &&
                          SourceData.StandartWithDiapason && !SourceData.StandartYes &&
                          SourceData.StartStandartDiapason != SourceData.EndStandartDiapason;

    for (std::size_t s = 0; s < Stages.Items.size(); ++s) {
        const stages::TCardStage &stage = Stages.Items[s];
        stages::TStageResult::TStage r;
        // Stage 0 always begins at row 1, whatever its Start holds.
        r.FirstRow = s == 0 ? 1 : stage.Start;
        r.LastRow = stages::StageLastRow(Stages, static_cast<int>(s), rows);
        const auto [first, last] =
            stages::pointsOfRows(StageResult.PointRow, r.FirstRow, r.LastRow);
        r.FirstPoint = first;
        r.LastPoint = last;
        const stages::TFixing *fixing = stage.Current();
        // Held limits apply only when valid and made for the same card type and subgroup size; for
        // the R card the percent setting must match too.
        const bool fits = fixing && fixing->Limits.Valid &&
                          fixing->Limits.CardType == SourceData.CardType &&
                          fixing->Limits.MeasureCount == n &&
                          (SourceData.CardType != TCardType::cardttypeR ||
                           fixing->Limits.RInPercent == SourceData.RInPercent);
        int refFirst = r.FirstRow;
        // By default the reference is the stage's own rows, cut at the card's last row.
        int refLast = std::min(r.LastRow, rows);
        if (fits) {
            r.Limits = fixing->Limits;
            r.Held = true;
            refFirst = fixing->RefFirst;
            refLast = fixing->RefLast;
        } else {
            if (fixing)
                r.Message = QStringLiteral("Зафиксированные границы этапа %1 рассчитаны для "
                                           "карты другого типа или размера подгрупп и не "
                                           "применяются")
                                .arg(s + 1);
            // The gas card's standard range is the reference of the stage that holds it.
            if (gasRange) {
                // The reference narrows to the overlap of stage and standard range; without
                // overlap the stage's own rows stay. Example: range 5–15 gives stage 1–40 the
                // reference 5–15, while stage 41–60 keeps 41–60.
                const int a = std::max(refFirst, SourceData.StartStandartDiapason);
                const int b = std::min(refLast, SourceData.EndStandartDiapason);
                if (a <= b) {
                    refFirst = a;
                    refLast = b;
                }
            }
            r.Limits = stages::LimitsOfRows(*this, refFirst, refLast);
            // Only a stage with points gets this message, so a stage starting beyond the card
            // stays silent.
            if (!r.Limits.Valid && r.Message.isEmpty() && first > 0)
                r.Message = QStringLiteral("В этапе %1 нет подгрупп, по которым рассчитываются "
                                           "границы")
                                .arg(s + 1);
        }
        // The reference period as point numbers; 0 when no point falls in it.
        const auto [refA, refB] = stages::pointsOfRows(StageResult.PointRow, refFirst, refLast);
        r.RefFirstPoint = refA;
        r.RefLastPoint = refB;
        StageResult.Stages.push_back(r);
    }
    // The max keeps the stage index of every point non-negative.
    for (const int row : StageResult.PointRow)
        StageResult.PointStage.push_back(std::max(0, stages::StageOfRow(Stages, row)));

    // The card's lines are those of its last stage with limits: the limits now in force.
    const stages::TLimitSet *current = nullptr;
    // The loop runs to the end, so the last stage with valid limits wins.
    for (const stages::TStageResult::TStage &r : StageResult.Stages) {
        if (r.Limits.Valid)
            current = &r.Limits;
    }
    if (!current) {
        // Without valid limits the card's lines stay as Calc made them and the message explains
        // why.
        CalcMessage = StageResult.Stages.front().Message.isEmpty()
                          ? QStringLiteral("Ни в одном этапе нет подгрупп, по которым "
                                           "рассчитываются границы")
                          : StageResult.Stages.front().Message;
        return;
    }
    // The standard range of the gas card no longer decides: the stages do.
    CalcMessage.clear();
    // Sigma is not copied: LimitsOfCalc derives it again from these fields and the card type.
    CL = current->CL;
    UCL = current->UCL;
    LCL = current->LCL;
    UCL_P = current->UCL_P;
    LCL_P = current->LCL_P;
    A1Zone = current->A1Zone;
    B1Zone = current->B1Zone;
    C1Zone = current->C1Zone;
    A2Zone = current->A2Zone;
    B2Zone = current->B2Zone;
    C2Zone = current->C2Zone;
}
