// The window "Неопределённость измерений" of the main window: made once, it follows the card
// (CardRecalculated), and an edit of its entries makes the card modified.

#include "app/main_window.h"

#include "card/card_data_module.h"
#include "dialogs/uncertainty_window.h"

void TControlMain::ShowUncertaintyWindow()
{
    if (!m_card.CardIsAccept)
        return;
    // What was typed in the table goes to the card first, so that u(Rw) shows it.
    CommitTable();
    if (!m_uncertaintyWindow) {
        m_uncertaintyWindow = new TUncertaintyWindow(m_card, this);
        connect(this, &TControlMain::CardRecalculated, m_uncertaintyWindow,
                &TUncertaintyWindow::Refresh);
        connect(m_uncertaintyWindow, &TUncertaintyWindow::EntriesChanged, this,
                [this] { SetModified(true); });
    }
    m_uncertaintyWindow->Refresh();
    m_uncertaintyWindow->show();
    m_uncertaintyWindow->raise();
    m_uncertaintyWindow->activateWindow();
}

TUncertaintyWindow *TControlMain::UncertaintyWindow() const
{
    return m_uncertaintyWindow;
}
