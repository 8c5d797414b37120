#pragma once
// The analyst's edits of the card as commands of the main window's undo stack. A command holds
// what one edit changed of the card's content, before and after: the subgroups it touched (not
// the whole card of a thousand slots), the card's type, sizes, standard values and range, the
// passport with the conclusion, the stages and the rules. Undo and redo put one side back into
// the card; the window then shows the card as after any edit.

#include "card/card_stages.h"
#include "card/card_types.h"
#include "card/westgard.h"

#include <QUndoCommand>

#include <functional>
#include <vector>

class TCardDataModule;

// What the analyst edits of a card, as one value.
struct TCardContent
{
    TMeasure Source;
    TCardPasport Pasp;
    stages::TCardStages Stages;
    westgard::TCardRules Rules;

    // The card module's content as it stands.
    void TakeFrom(const TCardDataModule &ACard);
};

// One edit of the card: what it changed, before and after.
class TCardChange
{
public:
    // What AAfter differs by from ABefore; empty when nothing does.
    static TCardChange Between(const TCardContent &ABefore, const TCardContent &AAfter);
    bool IsEmpty() const;
    // Puts the content before (AAfter false) or after the edit into the card module and into
    // AContent, the window's copy of the card as the stack stands.
    void Apply(bool AAfter, TCardDataModule &ACard, TCardContent &AContent) const;
    // This edit and ANext, which followed it, as one edit.
    void Append(const TCardChange &ANext);
    // Whether the edit changed the passport (the folder, its filters or the component).
    bool ChangesPassport() const { return !(m_paspBefore == m_paspAfter); }
    // The subgroups the edit touched.
    const std::vector<int> &Rows() const { return m_rows; }

private:
    // TMeasure without its subgroups.
    struct THead
    {
        TCardType CardType = TCardType::cardttypeX;
        int SubGroupCount = 0;
        int SubGroupCountUser = 0;
        int MeasureCount = 0;
        bool StandartYes = false;
        double Standart_X = 0;
        double Standart_R = 0;
        double Standart_S = 0;
        bool RInPercent = false;
        bool StandartWithDiapason = false;
        int StartStandartDiapason = 0;
        int EndStandartDiapason = 0;
        bool operator==(const THead &) const = default;
        static THead Of(const TMeasure &AMeasure);
        void PutInto(TMeasure &AMeasure) const;
    };

    THead m_headBefore, m_headAfter;
    std::vector<int> m_rows; // ascending
    std::vector<TSubGroupData> m_rowsBefore, m_rowsAfter;
    TCardPasport m_paspBefore, m_paspAfter;
    stages::TCardStages m_stagesBefore, m_stagesAfter;
    westgard::TCardRules m_rulesBefore, m_rulesAfter;
};

// A command of the undo stack made after its edit was done: its first redo (by the push) does
// nothing; later ones, and undo, hand the change to the window.
class TCardCommand : public QUndoCommand
{
public:
    // Edits of one kind that follow each other without a save between them become one command
    // (the conclusion typed letter by letter, the range spun step by step).
    enum TMergeId
    {
        NoMerge = -1,
        MergeConclusion = 1,
        MergeRange = 2,
    };
    using TApply = std::function<void(const TCardChange &AChange, bool AAfter)>;

    TCardCommand(const QString &AText, TCardChange AChange, TApply AApply,
                 TMergeId AMerge = NoMerge);

    void undo() override;
    void redo() override;
    int id() const override { return m_merge; }
    bool mergeWith(const QUndoCommand *AOther) override;
    const TCardChange &Change() const { return m_change; }

private:
    TCardChange m_change;
    TApply m_apply;
    TMergeId m_merge;
    bool m_done = true; // pushed after the edit: the card already holds its result
};
