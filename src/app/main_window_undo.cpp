// "Отменить" and "Повторить" of the main window. Every edit path of the window ends in
// RecordCardEdit: the card as the edit left it is compared with the card as the stack's current
// command left it (m_content), and what differs becomes one command. Undo and redo put a side of
// the command back and show the card as after any edit. The "*" of the title follows the
// stack's clean state: set where the card was opened or saved.

#include "app/main_window.h"

#include "app/card_commands.h"
#include "app/source_table.h"
#include "card/card_data_module.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QUndoStack>

void TControlMain::BuildUndoActions()
{
    m_undoStack = new QUndoStack(this);
    m_content = std::make_unique<TCardContent>();
    m_content->TakeFrom(m_card);
    UndoAction = new QAction(QStringLiteral("Отменить"), this);
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = new QAction(QStringLiteral("Повторить"), this);
    RedoAction->setObjectName(QStringLiteral("RedoAction"));
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(UndoAction, &QAction::triggered, this, [this] { OnUndoRedoRequested(true); });
    connect(RedoAction, &QAction::triggered, this, [this] { OnUndoRedoRequested(false); });
    connect(m_undoStack, &QUndoStack::indexChanged, this, [this] { UpdateUndoActions(); });
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    UpdateUndoActions();
}

void TControlMain::UpdateUndoActions()
{
    const auto named = [](const QString &verb, const QString &what) {
        return what.isEmpty() ? verb : verb + QLatin1Char(' ') + what;
    };
    UndoAction->setText(named(QStringLiteral("Отменить"), m_undoStack->undoText()));
    RedoAction->setText(named(QStringLiteral("Повторить"), m_undoStack->redoText()));
    UndoAction->setEnabled(m_undoStack->canUndo());
    RedoAction->setEnabled(m_undoStack->canRedo());
    for (QAction *a : {UndoAction, RedoAction}) {
        a->setToolTip(a->text());
        a->setStatusTip(a->text());
    }
}

bool TControlMain::IsModified() const
{
    return m_modifiedOutside || !m_undoStack->isClean();
}

void TControlMain::SetModified(bool modified)
{
    if (modified) {
        if (m_modifiedOutside)
            return;
        m_modifiedOutside = true;
    } else {
        m_modifiedOutside = false;
        m_undoStack->setClean();
    }
    UpdateWindowState();
}

void TControlMain::ResetUndo(bool AClean)
{
    m_undoStack->clear();
    // Slots beyond the card's size hold nothing, as the table shows it.
    m_card.ClearBeyondSize();
    m_content->TakeFrom(m_card);
    m_modifiedOutside = false;
    m_undoStack->setClean();
    // A card that has never been saved stays unsaved whatever is undone.
    if (!AClean)
        m_undoStack->resetClean();
    UpdateTitle();
}

void TControlMain::RecordCardEdit(const QString &AName, int AMerge)
{
    if (m_applyingChange || !m_card.CardIsAccept)
        return;
    // The card as the window holds it: the table is the working copy of its values, which
    // reach the card module at the next calculation or save.
    auto now = std::make_unique<TCardContent>();
    now->TakeFrom(m_card);
    m_sourceGrid->ValuesInto(now->Source);
    TCardChange change = TCardChange::Between(*m_content, *now);
    if (change.IsEmpty())
        return;
    m_content = std::move(now);
    m_undoStack->push(new TCardCommand(
        AName, std::move(change),
        [this](const TCardChange &c, bool after) { ApplyCardChange(c, after); },
        static_cast<TCardCommand::TMergeId>(AMerge)));
}

void TControlMain::RecordFill(bool AKeepClean)
{
    const bool wasClean = m_undoStack->isClean();
    RecordCardEdit(QStringLiteral("заполнение из хроматограмм"));
    if (AKeepClean && wasClean && !m_undoStack->isClean())
        m_undoStack->setClean();
}

void TControlMain::OnUndoRedoRequested(bool AUndo)
{
    if (m_autoInput->Busy() || !m_card.CardIsAccept)
        return;
    // A value still in its editor is an edit of its own, and a change that reached the card by
    // no named edit is kept as one: neither is lost by going back.
    m_sourceGrid->CommitEditor();
    RecordCardEdit(QStringLiteral("изменение карты"));
    if (AUndo)
        m_undoStack->undo();
    else
        m_undoStack->redo();
}

void TControlMain::ApplyCardChange(const TCardChange &AChange, bool AAfter)
{
    const QScopedValueRollback applying(m_applyingChange, true);
    // The card takes the table's values first (the card as the stack stands), so that the
    // subgroups the command leaves alone keep what the analyst typed.
    m_sourceGrid->SyncToCard();
    AChange.Apply(AAfter, m_card, *m_content);
    m_card.FillSubGroupIndex();
    // Another folder, filter or component: the next folder look reads the folder whole.
    if (AChange.ChangesPassport())
        m_card.ForgetFolderLook();
    SyncSourceData(TSyncDirection::ToTable);
    UpdateWindowState();
    // The table laid out anew (another size) takes the values again.
    SyncSourceData(TSyncDirection::ToTable);
    RecalcAndDraw();
    UpdateRuleActions();
    // The cell of the first subgroup the command touched, so that the analyst sees it.
    if (!AChange.Rows().empty()) {
        const int row = AChange.Rows().front();
        if (row <= m_sourceGrid->rowCount()) {
            m_sourceGrid->SetCurrentGridCell(std::max(2, m_sourceGrid->CurrentGridCol()), row);
            // The chart's mark and the chromatogram field follow the cell, as after a click.
            MarkCurrentSubGroup();
            ShowSourceNameDate();
        }
    }
}
