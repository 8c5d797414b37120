// The main window's automatic input: the folder timer, "Автоввод данных", and the progress of
// long chromatogram reads in the status bar.

#include "app/main_window.h"

#include "card/card_data_module.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int TimerIntervalMSecs = 1000;
// A read is shown only when it has this many files; smaller ones are over before a bar helps.
constexpr int ProgressMinFiles = 2;
// How often the window repaints during a read: often enough to look alive, seldom enough to
// cost nothing beside the reading.
constexpr qint64 ProgressRepaintMSecs = 50;

} // namespace

void TControlMain::SetupAutoInput()
{
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ChromProgressBar"));
    m_progressBar->setFormat(QStringLiteral("%v / %m"));
    m_progressBar->setMaximumWidth(260);
    m_progressBar->hide();
    statusBar()->addPermanentWidget(m_progressBar);
    m_card.ChromProgress = [this](int done, int total) { OnChromProgress(done, total); };

    // The folder test learns from the system's notices what changed, so that a large unchanged
    // folder costs nothing; folders on network file systems are still polled.
    if (!m_card.FolderChanges)
        m_card.FolderChanges = MakeFolderChanges();

    DirChangeTimer = new QTimer(this);
    DirChangeTimer->setObjectName(QStringLiteral("DirChangeTimer"));
    DirChangeTimer->setInterval(TimerIntervalMSecs);
    connect(DirChangeTimer, &QTimer::timeout, this, [this] { DirChangeTimerTimer(true); });
    DirChangeTimer->start();
}

void TControlMain::DirChangeTimerTimer(bool AViewIsCurrent)
{
    if (!m_card.AutoLoadRefresh || !(m_card.CardIsAccept || m_card.WaitingForChroms) ||
        m_autoInputBusy)
        return;
    DirChangeTimer->stop();
    if (m_card.AutoLoad()) {
        {
            const QScopedValueRollback busy(m_autoInputBusy, true);
            m_card.LoadChromListAuto(m_card.PaspData.ChromDir);
        }
        RunAutoLoadAction(AViewIsCurrent);
    }
    DirChangeTimer->start();
}

void TControlMain::RunAutoLoadAction(bool AViewIsCurrent)
{
    if (m_autoInputBusy)
        return;
    // The table is the analyst's working copy: what it holds (the conclusion being written
    // above all) goes to the card before the card is filled again.
    if (AViewIsCurrent && m_card.CardIsAccept)
        SyncSourceData(TSyncDirection::ToCard);
    const bool timerWasActive = DirChangeTimer->isActive();
    DirChangeTimer->stop();
    {
        const QScopedValueRollback busy(m_autoInputBusy, true);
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
    }
    m_progressBar->hide();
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
    if (timerWasActive)
        DirChangeTimer->start();
}

void TControlMain::ReloadManualCard()
{
    const QString &comp = m_card.PaspData.CompName;
    const int kind = m_card.PaspData.ConcIndex;
    using Mode = TCardDataModule::TReloadByHand;
    // Values the analyst typed over a chromatogram's are replaced only when asked.
    Mode mode = Mode::Keep;
    if (const int changes = m_card.ReloadChromListManual(comp, kind, Mode::Count); changes > 0) {
        m_progressBar->hide();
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

void TControlMain::OnChromProgress(int done, int total)
{
    if (total < ProgressMinFiles)
        return;
    if (done <= 0) {
        m_progressBar->setRange(0, total);
        m_progressBar->setValue(0);
        m_progressBar->show();
        m_progressShownAt = 0;
    } else {
        m_progressBar->setValue(std::min(done, total));
    }
    if (done >= total) {
        m_progressBar->hide();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (done > 0 && now - m_progressShownAt < ProgressRepaintMSecs)
        return;
    m_progressShownAt = now;
    // Paint the bar and the window, but take no input meanwhile: the card is half read. The
    // timer waits, so that no step starts inside this one.
    const bool timerWasActive = DirChangeTimer->isActive();
    DirChangeTimer->stop();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (timerWasActive)
        DirChangeTimer->start();
}
