#pragma once
// The main window's automatic input, apart from the window: the one-second folder timer
// (DirChangeTimer), the busy flag that keeps a step from starting inside a read, and the status
// bar's progress of long chromatogram reads. What a step does to the window (take the table,
// refill and recalculate the card) stays the window's, given as the runner's action.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QProgressBar;
class QStatusBar;
class QTimer;
class TCardDataModule;

class TAutoInputRunner : public QObject
{
    Q_OBJECT
public:
    // Puts the progress bar into AStatusBar, takes the card's progress reports and gives the
    // card the folder test it learns changes from. AAction is "Автоввод данных", run by a step
    // that finds the folder changed. The timer runs from the start. AParent only lets the
    // window's children be found by name; whoever creates the runner deletes it.
    TAutoInputRunner(TCardDataModule &ACard, QStatusBar *AStatusBar,
                     std::function<void(bool AViewIsCurrent)> AAction, QObject *AParent = nullptr);
    ~TAutoInputRunner() override;

    // The step of the folder timer: when the card takes automatic input and the settled folder
    // changed, the list is read again and the action runs; the timer waits meanwhile. True when
    // the action ran.
    bool TimerStep(bool AViewIsCurrent);
    // Runs ARead (a read of chromatograms for the window) as busy, then hides the progress.
    void Read(const std::function<void()> &ARead);
    // Set while chromatograms are read for the window: a step that comes in through the events
    // processed meanwhile does nothing.
    bool Busy() const { return m_busy; }
    void HideProgress();

    // What the analyst may do while a folder is read (a read that changes the card only at its
    // end): AAllowed answers for each input event (mouse, wheel, key, shortcut) aimed at a
    // window open before the read; windows opened meanwhile (a dialog of the save) take their
    // input. ABlocked is told of the first input refused in a read.
    void SetInputDuringRead(std::function<bool(QObject *, QEvent *)> AAllowed,
                            std::function<void()> ABlocked);
    // For its lifetime the reads of the window let the input SetInputDuringRead allows through
    // instead of holding all input back until the read is over. ASaveAllowed: the window shows
    // the card being read (not so straight after opening a card or the card dialog, when the
    // table still shows the card before), so the card may be saved as it stands.
    class TViewInputScope
    {
    public:
        TViewInputScope(TAutoInputRunner &ARunner, bool ASaveAllowed);
        ~TViewInputScope();
        TViewInputScope(const TViewInputScope &) = delete;
        TViewInputScope &operator=(const TViewInputScope &) = delete;

    private:
        TAutoInputRunner &m_runner;
        bool m_was;
        bool m_wasSaveAllowed;
    };
    bool SaveAllowedDuringRead() const { return m_viewInput && m_saveAllowed; }

    QTimer *Timer() const { return m_timer; }
    // How many times reads let the window repaint so far (each time at most a tenth of a second
    // after the last): a big folder's read repaints about ten times a second, not once a file.
    int ProgressRepaints() const { return m_progressRepaints; }
    QProgressBar *ProgressBar() const { return m_progressBar; }

    // AWhenIdle runs whenever the runner stops being busy (a read or a question is over).
    void SetWhenIdle(std::function<void()> AWhenIdle) { m_whenIdle = std::move(AWhenIdle); }
    // While AHoldOff answers true (a value being typed into the table) the steps of the window
    // as it stands wait: the folder is looked at once it answers false, so a refill never moves
    // the cells under an open editor.
    void SetHoldOff(std::function<bool()> AHoldOff) { m_holdOff = std::move(AHoldOff); }

    // Busy for its lifetime, for a question asked while the window's table is being changed.
    class TBusyScope
    {
    public:
        explicit TBusyScope(TAutoInputRunner &ARunner) : m_runner(ARunner), m_was(ARunner.m_busy)
        {
            m_runner.m_busy = true;
        }
        ~TBusyScope()
        {
            m_runner.m_busy = m_was;
            if (!m_was && m_runner.m_whenIdle)
                m_runner.m_whenIdle();
        }
        TBusyScope(const TBusyScope &) = delete;
        TBusyScope &operator=(const TBusyScope &) = delete;

    private:
        TAutoInputRunner &m_runner;
        bool m_was;
    };

    // Stops the timer for its lifetime and starts it again when it was running.
    class TTimerPause
    {
    public:
        explicit TTimerPause(const TAutoInputRunner &ARunner);
        ~TTimerPause();
        TTimerPause(const TTimerPause &) = delete;
        TTimerPause &operator=(const TTimerPause &) = delete;

    private:
        QTimer *m_timer;
        bool m_wasActive;
    };

private:
    class TInputGuard;
    void OnChromProgress(int ADone, int ATotal);

    TCardDataModule &m_card;
    std::function<void(bool)> m_action;
    QTimer *m_timer = nullptr;
    QProgressBar *m_progressBar = nullptr;
    bool m_busy = false;
    QElapsedTimer m_progressClock;
    qint64 m_progressShownAt = 0;
    int m_progressRepaints = 0;
    bool m_viewInput = false;
    bool m_saveAllowed = false;
    std::function<bool(QObject *, QEvent *)> m_inputAllowed;
    std::function<void()> m_inputBlocked;
    std::function<void()> m_whenIdle;
    std::function<bool()> m_holdOff;
    // Installed on the application from the first progress of a read with view input until
    // its scope ends.
    std::unique_ptr<TInputGuard> m_guard;
};
