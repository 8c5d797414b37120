// The main window's part of the automatic input: "Автоввод данных" and the refill of a card
// with picked chromatograms. The folder timer, the busy flag and the progress of long reads
// are the runner's (auto_input_runner.h).

#include "app/main_window.h"

#include "app/source_table.h"
#include "card/card_data_module.h"
#include "chart/card_chart.h"
#include "chart/chart_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

void TControlMain::SetupAutoInput()
{
    m_autoInput = std::make_unique<TAutoInputRunner>(
        m_card, statusBar(), [this](bool AViewIsCurrent) { RunAutoLoadAction(AViewIsCurrent); },
        this);
    DirChangeTimer = m_autoInput->Timer();
    m_autoInput->SetInputDuringRead(
        [this](QObject *w, QEvent *e) { return InputAllowedDuringRead(w, e); },
        [this] {
            statusBar()->showMessage(
                QStringLiteral("Идёт чтение хроматограмм — дождитесь его окончания"), 5000);
        });
    // A close asked for during a read is carried out once the read is over.
    m_autoInput->SetWhenIdle([this] { CloseIfAskedDuringRead(); });
    // A value being typed is taken by the refill after it, into the cell it was typed into.
    m_autoInput->SetHoldOff([this] { return m_sourceGrid->IsEditing(); });
}

namespace {

template <typename T> bool within(const QWidget *AWidget)
{
    for (const QWidget *w = AWidget; w; w = w->parentWidget()) {
        if (qobject_cast<const T *>(w))
            return true;
    }
    return false;
}

} // namespace

// Looking around changes nothing: scrolling the tables and texts, switching pages, zooming and
// panning the chart. Saving writes the card as it stands, which a folder read changes only at its
// end (not straight after opening a card or the card dialog: the table still shows the card
// before). Typing, menus, the card's controls and everything that would start another read are
// refused.
bool TControlMain::InputAllowedDuringRead(QObject *AWatched, QEvent *AEvent) const
{
    const bool save = m_autoInput->SaveAllowedDuringRead();
    if (AEvent->type() == QEvent::Shortcut)
        return save && AWatched == SaveCardAction;
    const auto *w = qobject_cast<const QWidget *>(AWatched);
    if (!w)
        return false;
    switch (AEvent->type()) {
    case QEvent::Wheel:
        return within<QAbstractScrollArea>(w) || within<QScrollBar>(w);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (const auto *button = qobject_cast<const QToolButton *>(w))
            return save && button->defaultAction() == SaveCardAction;
        return within<QScrollBar>(w) || within<QTabBar>(w) || within<TChartView>(w);
    default:
        return false;
    }
}

void TControlMain::CloseIfAskedDuringRead()
{
    if (m_closeAfterRead && !m_autoInput->Busy()) {
        m_closeAfterRead = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

bool TControlMain::DirChangeTimerTimer(bool AViewIsCurrent)
{
    return m_autoInput->TimerStep(AViewIsCurrent);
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
    m_autoInput->Read([this, AViewIsCurrent] {
        switch (m_card.PaspData.DataInputType) {
        case TDataInputType::ByHand:
            ReloadManualCard();
            break;
        case TDataInputType::Folder: {
            // The card changes only at the end of a folder read: the analyst may look around
            // and save meanwhile.
            const TAutoInputRunner::TViewInputScope viewInput(*m_autoInput, AViewIsCurrent);
            m_card.LoadSourceFromDirectory();
            break;
        }
        default:
            break;
        }
    });
    // A refill that changed the analyst's own work (a switched-off subgroup whose chromatograms
    // moved apart, a hand value gone with its run) leaves the card changed, to be saved; a
    // folder card's plain refill leaves a saved card saved.
    const bool keepClean = m_card.PaspData.DataInputType == TDataInputType::Folder &&
                           !m_card.LastFolderFill.AnalystWorkChanged();
    const QString collected = m_card.ErrorMessagesList;
    // The folder may have changed the card's size: the table is laid out for it first and then
    // takes the values, so that no new row reaches the calculation empty.
    UpdateWindowState();
    SyncSourceData(TSyncDirection::ToTable);
    // The fill is one command on top of whatever the analyst did or undid before it.
    RecordFill(keepClean);
    RecalcAndDraw();
    // A card just opened or set in the dialog is shown whole; a refill keeps the zoom the
    // analyst chose ("Расчет" and a double click on the chart undo it).
    if (!AViewIsCurrent)
        m_chart->UndoZoom();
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
    // A changed value is a change of the card to be saved: the fill's command says so.
    m_card.ReloadChromListManual(comp, kind, mode);
}

void TControlMain::onAutoLoadRequested()
{
    RunAutoLoadAction(true);
}
