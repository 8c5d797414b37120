// The main window's side of the source table: clipboard, clearing, exclusion, values from
// chromatograms, the current cell, and the limits-range controls of the gas card.

#include "app/main_window.h"

#include "app/card_commands.h"
#include "app/grid_cells.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "dialogs/exclude_reason_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>

void TControlMain::ConnectSourceTable()
{
    // Delete in the table clears the selected cells as Ctrl+D does; only there, so that it keeps
    // its own meaning in the cell being typed and in the window's other fields.
    auto *deleteKey = new QAction(m_sourceGrid);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_sourceGrid->addAction(deleteKey);
    connect(deleteKey, &QAction::triggered, ClearSelectAction, &QAction::trigger);
    connect(m_sourceGrid, &TSourceTable::ExcludeClicked, this,
            [this](int row, bool excluded) { OnExcludeClicked(row, excluded); });
    connect(m_sourceGrid, &TSourceTable::CellEditFinished, this, [this] {
        if (m_card.Settings.AutoCalc && m_resultsStale)
            CalcAction->trigger();
    });
    connect(m_sourceGrid, &TSourceTable::EditedByHand, this, [this] {
        DataChangedByHand();
        // A paste or a clear is one command when it is over.
        if (m_editBatch == 0)
            RecordCardEdit(QStringLiteral("ввод значения"), -1, cardhistory::TKind::Value);
        ShowSourceNameDate(); // a value typed over the chromatogram's says so at once
    });
    connect(m_sourceGrid, &TSourceTable::NumberRefused, this, [this](const QString &text) {
        ShowErrorBox(QStringLiteral("«%1» не является числом. Значение ячейки не изменено.")
                         .arg(text.trimmed()));
    });
    connect(m_sourceGrid, &TSourceTable::CurrentCellMoved, this, [this] { ShowSourceNameDate(); });
    connect(m_sourceGrid, &TSourceTable::RowClicked, this, [this] { MarkCurrentSubGroup(); });
    connect(m_sourceGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // "Диапазон по выделению" belongs to the gas card; "Показать историю" to every card.
        const bool gas = m_card.SourceData.CardType == TCardType::cardttypeXGas;
        for (QAction *a : m_popupMenu1->actions()) {
            if (a->objectName() == QLatin1String("DiapasonBySelection"))
                a->setVisible(gas);
        }
        if (m_card.CardIsAccept)
            m_popupMenu1->popup(m_sourceGrid->viewport()->mapToGlobal(pos));
    });
    connect(m_standartDiapason, &QCheckBox::clicked, this, [this](bool checked) {
        m_card.SourceData.StandartWithDiapason = checked;
        DataChangedByHand();
        RecordCardEdit(QStringLiteral("изменение диапазона"), TCardCommand::MergeRange);
        if (m_card.Settings.AutoCalc)
            CalcAction->trigger();
        m_sourceGrid->viewport()->update();
    });
    for (QSpinBox *spin : {m_startDiapasonEdit, m_endDiapasonEdit})
        connect(spin, &QSpinBox::valueChanged, this, [this] { OnDiapasonEditChanged(); });
}

void TControlMain::OnExcludeClicked(int row, bool excluded)
{
    if (row < 1 || row > std::min(m_card.SourceData.SubGroupCount, MaxSubGroups))
        return;
    QString reason;
    if (excluded && m_card.Settings.AskExcludeReason) {
        // The question runs an event loop inside the table's change signal: the timer must not
        // refill the table under it meanwhile.
        const TAutoInputRunner::TBusyScope busy(*m_autoInput);
        bool dontAsk = false;
        if (m_env.ExcludeReasonBox)
            m_env.ExcludeReasonBox(row, &reason, &dontAsk);
        else
            TExcludeReasonForm::Ask(this, row, &reason, &dontAsk);
        if (dontAsk)
            m_card.Settings.AskExcludeReason = false;
    }
    // Sets the flag with its note and renumbers the subgroups that stay on.
    m_card.SetSubGroupExclude(row, excluded, reason);
    DataChangedByHand();
    // The limits without (or with) the subgroup are what the analyst wants to see at once;
    // a recalculation costs milliseconds. The chart keeps its zoom.
    UpdateWindowState();
    RecalcAndDraw();
    RecordCardEdit((excluded ? QStringLiteral("выключение подгруппы %1")
                             : QStringLiteral("включение подгруппы %1"))
                       .arg(row));
}

void TControlMain::OnDiapasonEditChanged()
{
    if (!AllowDiapasonChange)
        return;
    const int s = m_startDiapasonEdit->value();
    const int e = m_endDiapasonEdit->value();
    m_card.SourceData.StartStandartDiapason = std::min(s, e);
    m_card.SourceData.EndStandartDiapason = std::max(s, e);
    DataChangedByHand();
    RecordCardEdit(QStringLiteral("изменение диапазона"), TCardCommand::MergeRange);
    if (m_card.Settings.AutoCalc)
        CalcAction->trigger();
    m_sourceGrid->viewport()->update();
}

void TControlMain::OnDiapasonBySelection()
{
    const QRect sel = m_sourceGrid->SelectionGridRect();
    m_endDiapasonEdit->setValue(sel.bottom());
    m_startDiapasonEdit->setValue(sel.top());
}

void TControlMain::SetDiapasonControlsFromCard()
{
    const TMeasure &s = m_card.SourceData;
    m_standartControlBox->setVisible(s.CardType == TCardType::cardttypeXGas && !s.StandartYes);
    AllowDiapasonChange = false;
    m_standartDiapason->setChecked(s.StandartWithDiapason);
    // Up to the last subgroup, or to the saved range's end where that lies beyond (a folder
    // card that has not yet read so many): the edits show what the card holds.
    const int count =
        m_card.CardIsAccept
            ? std::clamp(std::max(s.SubGroupCount, s.EndStandartDiapason), 1, MaxSubGroups)
            : MaxSubGroups;
    m_startDiapasonEdit->setMaximum(count);
    m_endDiapasonEdit->setMaximum(count);
    m_startDiapasonEdit->setValue(s.StartStandartDiapason);
    m_endDiapasonEdit->setValue(s.EndStandartDiapason);
    AllowDiapasonChange = true;
}

void TControlMain::onPasteConcRequested()
{
    m_sourceGrid->CommitEditor();
    const QString text = QApplication::clipboard()->text();
    const int col = m_sourceGrid->CurrentGridCol();
    const int row = m_sourceGrid->CurrentGridRow();
    if (text.isEmpty() || col < 2 || row < 1)
        return;
    // One number, or a range copied from a spreadsheet: tabs between cells, line breaks between
    // rows (and one after the last row). It fills the block from the current cell rightwards
    // and downwards. Every cell is read before any is written: a text that is no number refuses
    // the whole paste, and the table keeps what it held.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const int lastRow = m_sourceGrid->GridRowCount() - 1;
    const int lastCol = m_sourceGrid->GridColCount() - 1;
    struct TPasted
    {
        int Col, Row;
        double Value;
    };
    std::vector<TPasted> cells;
    int leftOut = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        for (int j = 0; j < parts.size(); ++j) {
            bool isNumber = false;
            const double value = ParseCellNumber(parts.at(j), m_card.FormatLocale, &isNumber);
            if (!isNumber) {
                ShowErrorBox(QStringLiteral("Вставка отменена: «%1» не является числом. "
                                            "Значения таблицы не изменены.")
                                 .arg(parts.at(j).trimmed().left(40)));
                return;
            }
            if (row + i > lastRow || col + j > lastCol)
                ++leftOut;
            else
                cells.push_back({col + j, row + i, value});
        }
    }
    {
        const QScopedValueRollback batch(m_editBatch, m_editBatch + 1);
        for (const TPasted &c : cells)
            m_sourceGrid->SetCellByHand(c.Col, c.Row, c.Value);
    }
    RecordCardEdit(QStringLiteral("вставку значений"), -1, cardhistory::TKind::Pasted);
    if (leftOut > 0)
        statusBar()->showMessage(
            QStringLiteral("Не поместились в таблицу и не вставлены: %1 знач.").arg(leftOut),
            10000);
}

void TControlMain::onCopyConcRequested()
{
    m_sourceGrid->CommitEditor();
    if (m_sourceGrid->CurrentGridCol() < 2 || m_sourceGrid->CurrentGridRow() < 1)
        return;
    QApplication::clipboard()->setText(m_sourceGrid->SelectionText());
}

void TControlMain::onClearSelectRequested()
{
    // A clear of many values cannot be taken back: asked first.
    const QRect r = m_sourceGrid->SelectionGridRect();
    int values = 0;
    for (int row = std::max(1, r.top()); row <= std::min(r.bottom(), m_sourceGrid->rowCount());
         ++row)
        for (int col = std::max(2, r.left());
             col <= std::min(r.right(), m_sourceGrid->GridColCount() - 1); ++col)
            values += IsNoValue(m_sourceGrid->CellNumber(col, row)) ? 0 : 1;
    if (values > 1) {
        // The question runs an event loop: no refill of the table under it.
        const TAutoInputRunner::TBusyScope busy(*m_autoInput);
        QString question =
            QStringLiteral("Удалить значения выделенных ячеек (%1 знач.)?").arg(values);
        if (m_card.PaspData.DataInputType == TDataInputType::Folder)
            question +=
                QStringLiteral("\n\nЗначения из хроматограмм вернутся в ячейки при следующем "
                               "чтении папки.");
        if (!AskQuestion(question))
            return;
    }
    // A value still being typed is an edit of its own, before the clear.
    m_sourceGrid->CommitEditor();
    {
        const QScopedValueRollback batch(m_editBatch, m_editBatch + 1);
        m_sourceGrid->ClearSelectedCells();
    }
    RecordCardEdit(QStringLiteral("удаление значений"), -1, cardhistory::TKind::Cleared);
    if (m_card.Settings.AutoCalc)
        CalcAction->trigger();
}

void TControlMain::PutChromValue(const TChromFileRow &record)
{
    const int col = m_sourceGrid->CurrentGridCol();
    const int row = m_sourceGrid->CurrentGridRow();
    const int measure = col - 1;
    if (row < 1 || col < 2 || row > MaxSubGroups || measure > MaxMeasures)
        return;
    TSubGroupData &d = m_card.SourceData.Data[row];
    d.Source[measure] = record.Conc;
    d.SourceFileNames[measure] = record.FileName;
    d.SourceDateTime[measure] = record.DateTime;
    d.SourceByHand[measure] = false;
}

void TControlMain::onConcFromChromRequested()
{
    SyncSourceData(TSyncDirection::ToCard);
    // The dialog starts where this card's chromatograms are, not in the program's folder.
    if (m_chromOpenDialog.FileName.isEmpty()) {
        QString start;
        const TMeasure &src = m_card.SourceData;
        for (int i = 1; start.isEmpty() && i <= std::min(src.SubGroupCount, MaxSubGroups); ++i)
            for (int j = 1; start.isEmpty() && j <= std::min(src.MeasureCount, MaxMeasures); ++j)
                if (!src.Data[i].SourceFileNames[j].isEmpty())
                    start = QFileInfo(src.Data[i].SourceFileNames[j]).absolutePath();
        for (const QString &dir : {start, m_card.PaspData.ChromDir, m_card.Settings.LastChromDir,
                                   QFileInfo(m_card.Settings.LastCardFileName).absolutePath()}) {
            if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
                m_chromOpenDialog.InitialDir = dir;
                break;
            }
        }
    }
    const QStringList chosen = (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
                                   ->Execute(TFileDialogKind::ChromOpen, m_chromOpenDialog, this);
    if (!chosen.isEmpty()) {
        m_card.Settings.LastChromDir = QFileInfo(chosen.first()).absolutePath();
        m_card.Settings.LastChromFileName = chosen.first();
        m_chromOpenDialog.InitialDir = m_card.Settings.LastChromDir;
        QStringList files = chosen;
        files.sort();
        if (m_hooks.LoadChromListManual)
            m_hooks.LoadChromListManual(files, m_card.PaspData.CompName, m_card.PaspData.ConcIndex);
        else
            m_card.LoadChromListManual(files, m_card.PaspData.CompName, m_card.PaspData.ConcIndex);
        m_autoInput->HideProgress();
        // Downwards from the current cell; what finds no row below the table's end is left
        // out and counted, not written again and again into the last cell.
        const int col = m_sourceGrid->CurrentGridCol();
        const int lastRow = m_sourceGrid->GridRowCount() - 1;
        int row = m_sourceGrid->CurrentGridRow();
        int put = 0;
        int leftOut = 0;
        for (const TChromFileRow &record : m_card.ChromFileNameData) {
            if (row > lastRow || row < 1) {
                ++leftOut;
                continue;
            }
            m_sourceGrid->SetCurrentGridCell(col, row);
            PutChromValue(record);
            ++put;
            ++row;
        }
        if (put > 0)
            m_sourceGrid->SetCurrentGridCell(col, std::min(row, lastRow));
        if (leftOut > 0)
            ShowErrorBox(QStringLiteral("Выбрано хроматограмм: %1. В столбец до конца таблицы "
                                        "вошли %2, не вошли %3.")
                             .arg(m_card.ChromFileNameData.size())
                             .arg(put)
                             .arg(leftOut));
        if (put > 0)
            DataChangedByHand();
    }
    // The messages of this read are shown with the next refresh.
    const QString messages = m_card.ErrorMessagesList;
    SyncSourceData(TSyncDirection::ToTable);
    RecordFill(false);
    if (m_card.Settings.AutoCalc)
        CalcAction->trigger();
    if (!messages.isEmpty()) {
        m_card.ErrorMessagesList = messages;
        UpdateWindowState();
    }
}
