/*
 * Records card edits for undo and redo. TCardContent is a snapshot of the card's measures,
 * passport, stages and rules. TCardChange::Between compares two snapshots. It keeps the header
 * fields, only the subgroup rows that differ, and whole before and after copies of the other three
 * parts. Apply writes one side back into both the card and the snapshot. TCardCommand carries a
 * change on a QUndoCommand, and mergeWith folds a following command with the same merge id into it
 * through Append.
 */
#include "app/card_commands.h"

#include "card/card_data_module.h"

#include <algorithm>
#include <map>

// Copies just the four parts a change compares, so that Between can diff two such snapshots.
void TCardContent::TakeFrom(const TCardDataModule &ACard)
{
    Source = ACard.SourceData;
    Pasp = ACard.PaspData;
    Stages = ACard.Stages;
    Rules = ACard.Rules;
}

// Holds the measure's header fields; the subgroup rows are compared separately in Between.
TCardChange::THead TCardChange::THead::Of(const TMeasure &AMeasure)
{
    THead h;
    h.CardType = AMeasure.CardType;
    h.SubGroupCount = AMeasure.SubGroupCount;
    h.SubGroupCountUser = AMeasure.SubGroupCountUser;
    h.MeasureCount = AMeasure.MeasureCount;
    h.StandartYes = AMeasure.StandartYes;
    h.Standart_X = AMeasure.Standart_X;
    h.Standart_R = AMeasure.Standart_R;
    h.Standart_S = AMeasure.Standart_S;
    h.RInPercent = AMeasure.RInPercent;
    h.StandartWithDiapason = AMeasure.StandartWithDiapason;
    h.StartStandartDiapason = AMeasure.StartStandartDiapason;
    h.EndStandartDiapason = AMeasure.EndStandartDiapason;
    return h;
}

void TCardChange::THead::PutInto(TMeasure &AMeasure) const
{
    AMeasure.CardType = CardType;
    AMeasure.SubGroupCount = SubGroupCount;
    AMeasure.SubGroupCountUser = SubGroupCountUser;
    AMeasure.MeasureCount = MeasureCount;
    AMeasure.StandartYes = StandartYes;
    AMeasure.Standart_X = Standart_X;
    AMeasure.Standart_R = Standart_R;
    AMeasure.Standart_S = Standart_S;
    AMeasure.RInPercent = RInPercent;
    AMeasure.StandartWithDiapason = StandartWithDiapason;
    AMeasure.StartStandartDiapason = StartStandartDiapason;
    AMeasure.EndStandartDiapason = EndStandartDiapason;
}

// For example, if only subgroup 3 differs, m_rows is {3} with its old and new data. Passport,
// stages and rules are stored whole on both sides even when equal.
TCardChange TCardChange::Between(const TCardContent &ABefore, const TCardContent &AAfter)
{
    TCardChange c;
    const TMeasure &now = AAfter.Source;
    c.m_headBefore = THead::Of(ABefore.Source);
    c.m_headAfter = THead::Of(now);
    // Every slot, not only the card's count: a slot beyond it is brought back when it grows.
    for (int i = 1; i <= MaxSubGroups; ++i) {
        if (ABefore.Source.Data[i] == now.Data[i])
            continue;
        c.m_rows.push_back(i);
        c.m_rowsBefore.push_back(ABefore.Source.Data[i]);
        c.m_rowsAfter.push_back(now.Data[i]);
    }
    c.m_paspBefore = ABefore.Pasp;
    c.m_paspAfter = AAfter.Pasp;
    c.m_stagesBefore = ABefore.Stages;
    c.m_stagesAfter = AAfter.Stages;
    c.m_rulesBefore = ABefore.Rules;
    c.m_rulesAfter = AAfter.Rules;
    return c;
}

// Empty means no row changed and each header and part is equal on both sides; mergeWith uses this
// to mark the command obsolete.
bool TCardChange::IsEmpty() const
{
    return m_rows.empty() && m_headBefore == m_headAfter && m_paspBefore == m_paspAfter &&
           m_stagesBefore == m_stagesAfter && m_rulesBefore == m_rulesAfter;
}

void TCardChange::Apply(bool AAfter, TCardDataModule &ACard, TCardContent &AContent) const
{
    const THead &head = AAfter ? m_headAfter : m_headBefore;
    const std::vector<TSubGroupData> &rows = AAfter ? m_rowsAfter : m_rowsBefore;
    // Both the card and AContent get the same side, so the snapshot keeps matching the card for
    // the next Between.
    for (TMeasure *m : {&ACard.SourceData, &AContent.Source}) {
        head.PutInto(*m);
        for (std::size_t k = 0; k < m_rows.size(); ++k)
            m->Data[m_rows[k]] = rows[k];
    }
    ACard.PaspData = AContent.Pasp = AAfter ? m_paspAfter : m_paspBefore;
    ACard.Stages = AContent.Stages = AAfter ? m_stagesAfter : m_stagesBefore;
    ACard.Rules = AContent.Rules = AAfter ? m_rulesAfter : m_rulesBefore;
}

// The merged change runs from this edit's before side to the next edit's after side. For example,
// row 5 going 1→2 and then 2→1 ends as the pair (1,1) and is dropped.
void TCardChange::Append(const TCardChange &ANext)
{
    // Each touched subgroup as it was before this edit and as it is after the next.
    std::map<int, std::pair<TSubGroupData, TSubGroupData>> rows;
    for (std::size_t k = 0; k < m_rows.size(); ++k)
        rows.emplace(m_rows[k], std::make_pair(m_rowsBefore[k], m_rowsAfter[k]));
    for (std::size_t k = 0; k < ANext.m_rows.size(); ++k) {
        const auto [it, added] = rows.emplace(
            ANext.m_rows[k], std::make_pair(ANext.m_rowsBefore[k], ANext.m_rowsAfter[k]));
        // A row both edits touched keeps this edit's before and takes the next edit's after. A row
        // only the next edit touched keeps that edit's own pair.
        if (!added)
            it->second.second = ANext.m_rowsAfter[k];
    }
    m_rows.clear();
    m_rowsBefore.clear();
    m_rowsAfter.clear();
    for (const auto &[row, sides] : rows) {
        if (sides.first == sides.second)
            continue; // the next edit put it back
        m_rows.push_back(row);
        m_rowsBefore.push_back(sides.first);
        m_rowsAfter.push_back(sides.second);
    }
    // The before sides stay this edit's.
    m_headAfter = ANext.m_headAfter;
    m_paspAfter = ANext.m_paspAfter;
    m_stagesAfter = ANext.m_stagesAfter;
    m_rulesAfter = ANext.m_rulesAfter;
}

TCardCommand::TCardCommand(const QString &AText, TCardChange AChange, TApply AApply,
                           TMergeId AMerge)
    : QUndoCommand(AText), m_change(std::move(AChange)), m_apply(std::move(AApply)), m_merge(AMerge)
{}

void TCardCommand::undo()
{
    // False selects the before side of the change.
    m_apply(m_change, false);
}

void TCardCommand::redo()
{
    // When m_done is set, this call only clears it and applies nothing; later redos apply the
    // after side.
    if (m_done) {
        m_done = false;
        return;
    }
    m_apply(m_change, true);
}

bool TCardCommand::mergeWith(const QUndoCommand *AOther)
{
    const auto *other = dynamic_cast<const TCardCommand *>(AOther);
    // NoMerge never merges, even with a command of the same id.
    if (!other || other->m_merge != m_merge || m_merge == NoMerge)
        return false;
    m_change.Append(other->m_change);
    // Typed and taken back again: nothing is left to undo.
    setObsolete(m_change.IsEmpty());
    return true;
}
