#include "app/auto_input_runner.h"

#include "card/card_data_module.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProgressBar>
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

TAutoInputRunner::TAutoInputRunner(TCardDataModule &ACard, QStatusBar *AStatusBar,
                                   std::function<void(bool)> AAction, QObject *AParent)
    : QObject(AParent), m_card(ACard), m_action(std::move(AAction))
{
    m_progressBar = new QProgressBar(AStatusBar);
    m_progressBar->setObjectName(QStringLiteral("ChromProgressBar"));
    m_progressBar->setFormat(QStringLiteral("%v / %m"));
    m_progressBar->setMaximumWidth(260);
    m_progressBar->hide();
    AStatusBar->addPermanentWidget(m_progressBar);
    m_card.ChromProgress = [this](int done, int total) { OnChromProgress(done, total); };

    // The folder test learns from the system's notices what changed, so that a large unchanged
    // folder costs nothing; folders on network file systems are still polled.
    if (!m_card.FolderChanges)
        m_card.FolderChanges = MakeFolderChanges();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("DirChangeTimer"));
    m_timer->setInterval(TimerIntervalMSecs);
    connect(m_timer, &QTimer::timeout, this, [this] { TimerStep(true); });
    m_timer->start();
}

TAutoInputRunner::~TAutoInputRunner()
{
    // The card module outlives the window: it must not call back into it.
    m_card.ChromProgress = nullptr;
}

TAutoInputRunner::TTimerPause::TTimerPause(const TAutoInputRunner &ARunner)
    : m_timer(ARunner.m_timer), m_wasActive(m_timer->isActive())
{
    m_timer->stop();
}

TAutoInputRunner::TTimerPause::~TTimerPause()
{
    if (m_wasActive)
        m_timer->start();
}

void TAutoInputRunner::TimerStep(bool AViewIsCurrent)
{
    if (!m_card.AutoLoadRefresh || !(m_card.CardIsAccept || m_card.WaitingForChroms) || m_busy)
        return;
    m_timer->stop();
    if (m_card.AutoLoad()) {
        {
            const TBusyScope busy(*this);
            m_card.LoadChromListAuto(m_card.PaspData.ChromDir);
        }
        if (m_action)
            m_action(AViewIsCurrent);
    }
    m_timer->start();
}

void TAutoInputRunner::Read(const std::function<void()> &ARead)
{
    {
        const TBusyScope busy(*this);
        ARead();
    }
    m_progressBar->hide();
}

void TAutoInputRunner::HideProgress()
{
    m_progressBar->hide();
}

void TAutoInputRunner::OnChromProgress(int ADone, int ATotal)
{
    if (ATotal < ProgressMinFiles)
        return;
    if (ADone <= 0) {
        m_progressBar->setRange(0, ATotal);
        m_progressBar->setValue(0);
        m_progressBar->show();
        m_progressShownAt = 0;
    } else {
        m_progressBar->setValue(std::min(ADone, ATotal));
    }
    if (ADone >= ATotal) {
        m_progressBar->hide();
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (ADone > 0 && now - m_progressShownAt < ProgressRepaintMSecs)
        return;
    m_progressShownAt = now;
    // Paint the bar and the window, but take no input meanwhile: the card is half read. The
    // timer waits, so that no step starts inside this one.
    const TTimerPause pause(*this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
