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
#include <QInputDialog>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStatusBar>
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

void TControlMain::RecordCardEdit(const QString &AName, int AMerge, cardhistory::TKind AKind)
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
    cardhistory::TEdit edit = cardhistory::DescribeEdit(AKind, m_content->Source, m_content->Pasp,
                                                        now->Source, now->Pasp);
    // An edit of the same kind as the command before it, with no save between (the range spun
    // step by step, the conclusion typed): the stack joins them, and so does the history.
    const int top = m_undoStack->index();
    const QUndoCommand *previous = top > 0 ? m_undoStack->command(top - 1) : nullptr;
    const bool joins = AMerge >= 0 && previous && previous->id() == AMerge &&
                       top != m_undoStack->cleanIndex() && !m_card.History.Records.empty() &&
                       m_card.History.Records.back().Kind == edit.Record.Kind;
    if (edit.NeedsReason && !joins) {
        // A subgroup switched off with a reason given already needs no second question.
        QString reason;
        if (edit.Record.kind() == cardhistory::TKind::SubGroupOff) {
            for (int row : cardhistory::ParseSubGroupList(edit.Record.SubGroups)) {
                if (row >= 1 && row <= MaxSubGroups &&
                    !now->Source.Data[row].ExcludeReason.trimmed().isEmpty())
                    reason = now->Source.Data[row].ExcludeReason.trimmed();
            }
        }
        if (reason.isEmpty() && !AskHistoryReason(edit.NeedsReasonWhy, &reason)) {
            // No reason, no edit: the card, the table and the stack stay as before it.
            ApplyCardChange(change, false);
            statusBar()->showMessage(QStringLiteral("Изменение отменено: не указана причина."),
                                     10000);
            return;
        }
        edit.Record.Reason = reason;
    }
    m_content = std::move(now);
    m_undoStack->push(new TCardCommand(
        AName, std::move(change),
        [this](const TCardChange &c, bool after) { ApplyCardChange(c, after); },
        static_cast<TCardCommand::TMergeId>(AMerge)));
    // The history never stops an edit: its digest is of the card as the stack now holds it.
    const QByteArray digest = m_card.ContentDigestOf(m_content->Source, m_content->Pasp,
                                                     m_content->Stages, m_content->Rules);
    if (joins)
        m_card.History.UpdateLast(edit.Record.New, digest);
    else
        m_card.AddHistory(std::move(edit.Record), digest);
}

bool TControlMain::AskHistoryReason(const QString &AWhy, QString *AReason)
{
    // The question runs an event loop: no refill of the table under it.
    const TAutoInputRunner::TBusyScope busy(*m_autoInput);
    QString reason;
    bool answered = false;
    if (m_env.HistoryReasonBox) {
        answered = m_env.HistoryReasonBox(AWhy, &reason);
    } else {
        for (;;) {
            bool ok = false;
            reason = QInputDialog::getText(
                this, QStringLiteral("Причина изменения"),
                AWhy + QStringLiteral("\nУкажите причину: она будет записана в историю "
                                      "изменений карты."),
                QLineEdit::Normal, reason, &ok);
            if (!ok)
                break;
            if (!reason.trimmed().isEmpty()) {
                answered = true;
                break;
            }
        }
    }
    reason = reason.trimmed();
    if (!answered || reason.isEmpty())
        return false;
    *AReason = reason;
    return true;
}

void TControlMain::RecordFill(bool AKeepClean)
{
    const bool wasClean = m_undoStack->isClean();
    RecordCardEdit(QStringLiteral("заполнение из хроматограмм"), -1, cardhistory::TKind::Fill);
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
    if (AUndo ? !m_undoStack->canUndo() : !m_undoStack->canRedo())
        return;
    // The undo or redo is a record of its own: nothing leaves the history.
    const TCardContent before = *m_content;
    const QString name = AUndo ? m_undoStack->undoText() : m_undoStack->redoText();
    if (AUndo)
        m_undoStack->undo();
    else
        m_undoStack->redo();
    cardhistory::TEdit edit =
        cardhistory::DescribeEdit(AUndo ? cardhistory::TKind::Undo : cardhistory::TKind::Redo,
                                  before.Source, before.Pasp, m_content->Source, m_content->Pasp);
    edit.Record.Note = name;
    m_card.AddHistory(std::move(edit.Record),
                      m_card.ContentDigestOf(m_content->Source, m_content->Pasp, m_content->Stages,
                                             m_content->Rules));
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
