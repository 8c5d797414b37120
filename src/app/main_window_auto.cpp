// The main window's part of the automatic input: "Автоввод данных" and the refill of a card
// with picked chromatograms. The folder timer, the busy flag and the progress of long reads
// are the runner's (auto_input_runner.h).

#include "app/main_window.h"

#include "card/card_data_module.h"

#include <QStatusBar>
#include <QTimer>

void TControlMain::SetupAutoInput()
{
    m_autoInput = std::make_unique<TAutoInputRunner>(
        m_card, statusBar(), [this](bool AViewIsCurrent) { RunAutoLoadAction(AViewIsCurrent); },
        this);
    DirChangeTimer = m_autoInput->Timer();
}

void TControlMain::DirChangeTimerTimer(bool AViewIsCurrent)
{
    m_autoInput->TimerStep(AViewIsCurrent);
}

void TControlMain::RunAutoLoadAction(bool AViewIsCurrent)
{
    if (m_autoInput->Busy())
        return;
    // The table is the analyst's working copy: what it holds (the conclusion being written
    // above all) goes to the card before the card is filled again.
    if (AViewIsCurrent && m_card.CardIsAccept)
        SyncSourceData(TSyncDirection::ToCard);
    const TAutoInputRunner::TTimerPause pause(*m_autoInput);
    m_autoInput->Read([this] {
        switch (m_card.PaspData.DataInputType) {
        case 0:
            ReloadManualCard();
            break;
        case 1:
            m_card.LoadSourceFromDirectory();
            break;
        default:
            break;
        }
    });
    const QString collected = m_card.ErrorMessagesList;
    SyncSourceData(TSyncDirection::ToTable);
    UpdateWindowState();
    // The folder may have changed the card's size: the table laid out anew takes the values
    // again, so that no new row reaches the calculation empty.
    SyncSourceData(TSyncDirection::ToTable);
    onCalcRequested();
    // After opening a card or the card dialog the window is refreshed once more: the messages
    // of this read ("too few chromatograms" above all) must still be there to be shown then.
    if (!AViewIsCurrent)
        m_card.ErrorMessagesList = collected;
}

void TControlMain::ReloadManualCard()
{
    const QString &comp = m_card.PaspData.CompName;
    const int kind = m_card.PaspData.ConcIndex;
    using Mode = TCardDataModule::TReloadByHand;
    // Values the analyst typed over a chromatogram's are replaced only when asked.
    Mode mode = Mode::Keep;
    if (const int changes = m_card.ReloadChromListManual(comp, kind, Mode::Count); changes > 0) {
        m_autoInput->HideProgress();
        const bool replace = AskQuestion(
            QStringLiteral("Хроматограммы дают другие значения для %1 знач., введённых вручную.\n\n"
                           "Заменить их значениями из хроматограмм?\n"
                           "«Да» — заменить, «Нет» — оставить введённые вручную.")
                .arg(changes));
        mode = replace ? Mode::Replace : Mode::Keep;
    }
    const int n = std::clamp(m_card.SourceData.SubGroupCount, 0, MaxSubGroups);
    std::vector<TSubGroupData> before(m_card.SourceData.Data.begin(),
                                      m_card.SourceData.Data.begin() + n);
    m_card.ReloadChromListManual(comp, kind, mode);
    if (!std::equal(before.begin(), before.end(), m_card.SourceData.Data.begin()))
        SetModified(true);
}

void TControlMain::onAutoLoadRequested()
{
    RunAutoLoadAction(true);
}
