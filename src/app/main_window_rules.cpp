// The main window's part of the card's rules and held limits: "Правила контроля", "Зафиксировать
// границы", "Новый этап", and the linked level cards read before every calculation.

#include "app/main_window.h"

#include "app/source_table.h"
#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "dialogs/card_rules_dialog.h"
#include "dialogs/stage_dialog.h"

#include <QAction>
#include <QGroupBox>

// Creates the three card actions, each owned by the window, with a Ctrl shortcut and one hint used
// as both tooltip and status tip, then connects each to its handler.
void TControlMain::BuildRuleActions()
{
    const auto make = [this](const char *name, const QString &caption, const QKeySequence &key,
                             const QString &hint) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    RulesAction =
        make("RulesAction", QStringLiteral("Правила контроля…"), QKeySequence(Qt::CTRL | Qt::Key_G),
             QStringLiteral("Критерии особых причин или правила Вестгарда, карты "
                            "других уровней"));
    FixLimitsAction = make("FixLimitsAction", QStringLiteral("Зафиксировать границы…"),
                           QKeySequence(Qt::CTRL | Qt::Key_L),
                           QStringLiteral("Рассчитать границы по опорному периоду и держать их"));
    NewStageAction =
        make("NewStageAction", QStringLiteral("Новый этап…"), QKeySequence(Qt::CTRL | Qt::Key_E),
             QStringLiteral("Начать этап со своими границами (после замены "
                            "колонки, стандарта, методики)"));
    connect(RulesAction, &QAction::triggered, this, &TControlMain::onRulesRequested);
    connect(FixLimitsAction, &QAction::triggered, this, &TControlMain::onFixLimitsRequested);
    connect(NewStageAction, &QAction::triggered, this, &TControlMain::onNewStageRequested);
}

void TControlMain::UpdateRuleActions()
{
    // Every action follows whether a card is accepted; the null test covers actions not built yet.
    const bool card = m_card.CardIsAccept;
    for (QAction *a : {RulesAction, FixLimitsAction, NewStageAction}) {
        if (a)
            a->setEnabled(card);
    }
    // Once the card has stages they decide the limits: the gas card's range is shown as it is
    // but not changed here.
    const bool staged = card && !m_card.Stages.empty();
    StandartControlBox()->setEnabled(!staged);
    StandartControlBox()->setToolTip(
        staged ? QStringLiteral("Границы карты заданы этапами: «Действие» → «Зафиксировать "
                                "границы…», «Новый этап…»")
               : QString());
}

void TControlMain::ReadLinkedLevels()
{
    // Linked levels exist only under Westgard rules with levels listed; otherwise the linked
    // levels and messages are emptied and the reader is released, so a later Westgard read starts
    // with a new reader.
    if (!m_card.Rules.IsWestgard() || m_card.Rules.Levels.isEmpty()) {
        m_card.LinkedLevels.clear();
        m_card.LinkedMessages.clear();
        m_levelReader.reset();
        return;
    }
    // The reader is kept between calls and made on first need.
    if (!m_levelReader)
        m_levelReader = std::make_unique<cardrules::TLevelReader>();
    // The messages are emptied before Read fills them through the pointer, so only this read's
    // messages remain; a card not loaded from a file passes an empty file name.
    m_card.LinkedMessages.clear();
    m_card.LinkedLevels = m_levelReader->Read(
        m_card, m_card.CardIsLoaded ? m_card.Settings.LastCardFileName : QString(),
        &m_card.LinkedMessages);
}

void TControlMain::onRulesRequested()
{
    if (!m_card.CardIsAccept)
        return;
    // The table is committed before the dialog works on m_card.
    CommitTable();
    // When the dialog returns false, nothing is recalculated, recorded or refreshed.
    if (!TCardRulesDialog::ExecFor(
            m_card, m_card.CardIsLoaded ? m_card.Settings.LastCardFileName : QString(),
            TDialogHooks{}, this))
        return;
    // The card is recalculated with the new rules before the edit is recorded as a Rules edit, and
    // the actions and range box are refreshed last.
    RecalcAndDraw();
    RecordCardEdit(QStringLiteral("изменение правил контроля"), -1, cardhistory::TKind::Rules);
    UpdateRuleActions();
}

void TControlMain::onFixLimitsRequested()
{
    if (!m_card.CardIsAccept)
        return;
    CommitTable();
    // The dialog gets the source table's current row along with the card, in FixLimits mode.
    if (!TStageDialog::ExecFor(m_card, TStageDialog::TMode::FixLimits,
                               m_sourceGrid->CurrentGridRow(), this))
        return;
    RecalcAndDraw();
    RecordCardEdit(QStringLiteral("фиксацию границ"), -1, cardhistory::TKind::Rules);
    UpdateRuleActions();
}

void TControlMain::onNewStageRequested()
{
    if (!m_card.CardIsAccept)
        return;
    CommitTable();
    // The steps match onFixLimitsRequested; only the dialog mode and the history text differ.
    if (!TStageDialog::ExecFor(m_card, TStageDialog::TMode::NewStage,
                               m_sourceGrid->CurrentGridRow(), this))
        return;
    RecalcAndDraw();
    RecordCardEdit(QStringLiteral("новый этап"), -1, cardhistory::TKind::Rules);
    UpdateRuleActions();
}
