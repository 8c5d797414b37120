#include "app/auto_input_runner.h"

#include "card/card_data_module.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int TimerIntervalMSecs = 1000;
// A read is shown only when it has this many files; smaller ones are over before a bar helps.
constexpr int ProgressMinFiles = 2;
// How often the window repaints during a read: often enough to look alive, seldom enough to
// cost nothing beside the reading (ten times a second).
constexpr qint64 ProgressRepaintMSecs = 100;

// Events that come from the analyst's mouse, keyboard or touch, or through a shortcut.
bool isInput(QEvent::Type AType)
{
    switch (AType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

// Lets through, while a folder is read, the input the window allows; input to windows opened
// during the read (a dialog of the save) is theirs.
class TAutoInputRunner::TInputGuard : public QObject
{
public:
    explicit TInputGuard(TAutoInputRunner &ARunner) : m_runner(ARunner)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                m_before.insert(w);
        }
        qApp->installEventFilter(this);
    }
    ~TInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // The system's input reaches a window first, which hands it to the widget under the
        // pointer or with the focus: judged there.
        if (!isInput(AEvent->type()) || AWatched->isWindowType())
            return false;
        if (const auto *w = qobject_cast<QWidget *>(AWatched); w && !m_before.contains(w->window()))
            return false;
        if (m_runner.m_inputAllowed && m_runner.m_inputAllowed(AWatched, AEvent))
            return false;
        if (!m_told && m_runner.m_inputBlocked) {
            m_told = true;
            m_runner.m_inputBlocked();
        }
        return true;
    }

private:
    TAutoInputRunner &m_runner;
    QSet<QWidget *> m_before;
    bool m_told = false;
};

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

void TAutoInputRunner::SetInputDuringRead(std::function<bool(QObject *, QEvent *)> AAllowed,
                                          std::function<void()> ABlocked)
{
    m_inputAllowed = std::move(AAllowed);
    m_inputBlocked = std::move(ABlocked);
}

TAutoInputRunner::TViewInputScope::TViewInputScope(TAutoInputRunner &ARunner, bool ASaveAllowed)
    : m_runner(ARunner), m_was(ARunner.m_viewInput), m_wasSaveAllowed(ARunner.m_saveAllowed)
{
    m_runner.m_viewInput = true;
    m_runner.m_saveAllowed = ASaveAllowed;
}

TAutoInputRunner::TViewInputScope::~TViewInputScope()
{
    m_runner.m_viewInput = m_was;
    m_runner.m_saveAllowed = m_wasSaveAllowed;
    if (!m_was)
        m_runner.m_guard.reset();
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

bool TAutoInputRunner::TimerStep(bool AViewIsCurrent)
{
    if (!m_card.AutoLoadRefresh || !(m_card.CardIsAccept || m_card.WaitingForChroms) || m_busy)
        return false;
    if (AViewIsCurrent && m_holdOff && m_holdOff())
        return false;
    m_timer->stop();
    const bool changed = m_card.AutoLoad();
    if (changed) {
        {
            const TBusyScope busy(*this);
            const TViewInputScope viewInput(*this, AViewIsCurrent);
            m_card.LoadChromListAuto(m_card.PaspData.ChromDir);
        }
        if (m_action)
            m_action(AViewIsCurrent);
    }
    m_timer->start();
    return changed && m_action;
}

void TAutoInputRunner::Read(const std::function<void()> &ARead)
{
    {
        const TBusyScope busy(*this);
        ARead();
    }
    HideProgress();
}

void TAutoInputRunner::HideProgress()
{
    m_progressBar->hide();
    m_progressBar->setUpdatesEnabled(true);
}

void TAutoInputRunner::OnChromProgress(int ADone, int ATotal)
{
    if (ATotal < ProgressMinFiles)
        return;
    if (ADone <= 0) {
        // The bar follows every file but is painted only with the window below: a bar whose text
        // changes repaints itself at once on each new value, and a repaint for each file of a big
        // folder costs many times its reading.
        m_progressBar->setUpdatesEnabled(false);
        m_progressBar->setRange(0, ATotal);
        m_progressBar->setValue(0);
        m_progressBar->show();
        m_progressClock.start();
        m_progressShownAt = -ProgressRepaintMSecs;
    } else {
        m_progressBar->setValue(std::min(ADone, ATotal));
    }
    if (ADone >= ATotal) {
        HideProgress();
        return;
    }
    const qint64 now = m_progressClock.isValid() ? m_progressClock.elapsed() : 0;
    if (ADone > 0 && now - m_progressShownAt < ProgressRepaintMSecs)
        return;
    m_progressShownAt = now;
    ++m_progressRepaints;
    // Paint the bar and the window. The timer waits, so that no step starts inside this one.
    const TTimerPause pause(*this);
    m_progressBar->setUpdatesEnabled(true);
    if (m_viewInput && m_inputAllowed) {
        // A folder read changes the card only at its end: the analyst may look around (scroll,
        // switch pages, zoom the chart) and save the card as it stands meanwhile.
        if (!m_guard)
            m_guard = std::make_unique<TInputGuard>(*this);
        QCoreApplication::processEvents();
    } else {
        // Other reads change the card as they go: no input until they are over.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_progressBar->isVisible())
        m_progressBar->setUpdatesEnabled(false);
}
