// The main window's card operations: start step, open, save, import, recalculation and drawing,
// and the steps around the dialogs and reports that plug in through the hooks.

#include "app/main_window.h"

#include "app/card_chart.h"
#include "app/chart_texts.h"
#include "app/limit_labels.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "card/card_data_module.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

QString TControlMain::FindDemoCard() const
{
    if (!m_env.DemoCard.isEmpty())
        return QFileInfo(m_env.DemoCard).isFile() ? m_env.DemoCard : QString();
    // Beside the program, or in the sources when the program runs from its build tree.
    QDir dir(m_env.ProgramDir);
    for (int up = 0; up < 4; ++up) {
        const QFileInfo demo(dir.filePath(QStringLiteral("examples/demo/demo_x.crd2")));
        if (demo.isFile())
            return demo.absoluteFilePath();
        if (!dir.cdUp())
            break;
    }
    return {};
}

void TControlMain::RunStartStep()
{
    // The very first start (no settings stored before) offers the demo card instead.
    if (m_card.FirstStart && m_card.LastCardFileName.isEmpty()) {
        const QString demo = FindDemoCard();
        if (!demo.isEmpty() &&
            AskQuestion(QStringLiteral("Программа запущена впервые.\n\nОткрыть демонстрационную "
                                       "карту? Она заполняется из папки примеров хроматограмм:\n") +
                        QDir::toNativeSeparators(demo))) {
            OpenRecentCard(demo);
            return;
        }
    }
    const QFileInfo last(m_card.LastCardFileName);
    if (!m_card.LastCardFileName.isEmpty()) {
        if (last.absoluteDir().exists())
            m_cardOpenDialog.InitialDir = last.absolutePath();
        if (last.isFile())
            m_cardOpenDialog.FileName = last.absoluteFilePath();
    }
    switch (m_card.StartAction) {
    case 1:
        if (!m_card.LastCardFileName.isEmpty() && last.isFile()) {
            OpenCardFile(m_card.LastCardFileName);
        } else {
            m_card.LastCardFileName.clear();
            SetCardTypeAction->trigger();
        }
        break;
    case 2:
        OpenCardAction->trigger();
        break;
    case 3:
        SetCardTypeAction->trigger();
        break;
    default:
        break;
    }
}

void TControlMain::OpenCardFile(const QString &fileName)
{
    m_card.CardIsAccept = true;
    QString error;
    if (!m_card.LoadXMLFile(fileName, &error))
        ShowErrorBox(error.isEmpty() ? QStringLiteral("Ошибка при загрузке файла карты ") + fileName
                                     : error);
    else
        m_card.AddRecentCard(QFileInfo(fileName).absoluteFilePath());
    UpdateRecentMenu();
    DirChangeTimerTimer(false);
    m_card.LastCardFileName = fileName;
    m_card.CardIsLoaded = true;
    m_cardSaveDialog.FileName = fileName;
    SyncSourceData(TSyncDirection::ToTable);
    UpdateWindowState();
    SyncSourceData(TSyncDirection::ToTable);
    RecalcAndDraw();
}

void TControlMain::SaveCardFile()
{
    SyncSourceData(TSyncDirection::ToCard);
    const QString fileName = m_cardSaveDialog.FileName;
    QString error;
    if (!m_card.SaveXMLFile(fileName, &error)) {
        // The earlier file stays whole; the card keeps the name it had.
        ShowErrorBox(error.isEmpty()
                         ? QStringLiteral("Ошибка при сохранении файла карты ") + fileName
                         : error);
        return;
    }
    m_card.LastCardFileName = fileName;
    m_card.AddRecentCard(QFileInfo(fileName).absoluteFilePath());
    UpdateRecentMenu();
    UpdateWindowState();
}

void TControlMain::OpenRecentCard(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        // A card moved or deleted since: say so and drop it from the list.
        ShowErrorBox(QStringLiteral("Файл карты не найден: ") + QDir::toNativeSeparators(fileName));
        m_card.RecentCards.removeAll(fileName);
        UpdateRecentMenu();
        return;
    }
    m_cardOpenDialog.FileName = fileName;
    OpenCardFile(fileName);
}

void TControlMain::ImportV1Card()
{
    const QStringList files =
        (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
            ->Execute(TFileDialogKind::OldCardOpen, m_oldCardOpenDialog, this);
    if (!files.isEmpty()) {
        m_card.CardIsAccept = true;
        QString error;
        if (!m_card.ImportOldCardFile(files.first(), &error))
            ShowErrorBox(error);
    }
    UpdateWindowState();
    SyncSourceData(TSyncDirection::ToTable);
    RecalcAndDraw();
}

void TControlMain::SyncSourceData(TSyncDirection direction)
{
    if (direction == TSyncDirection::ToCard) {
        m_card.PaspData.Result = m_resultEdit->toPlainText();
        m_sourceGrid->SyncToCard();
    } else {
        if (m_resultEdit->toPlainText() != m_card.PaspData.Result)
            m_resultEdit->setPlainText(m_card.PaspData.Result);
        m_sourceGrid->SyncFromCard();
    }
}

void TControlMain::RecalcAndDraw()
{
    m_card.ErrorMessagesList.clear();
    SyncSourceData(TSyncDirection::ToCard);

    m_card.FillSubGroupIndex();
    const int count = std::clamp(m_card.SourceData.SubGroupCount, 1, MaxSubGroups);
    AllowDiapasonChange = false;
    m_startDiapasonEdit->setMaximum(count);
    m_endDiapasonEdit->setMaximum(count);
    if (m_endDiapasonEdit->value() == 1)
        m_endDiapasonEdit->setValue(count);
    AllowDiapasonChange = true;

    m_card.Calc();
    m_chart->DrawCard(m_card);
    FillResults();
    ShowSourceNameDate();
    MarkCurrentSubGroup();
    m_sourceGrid->viewport()->update();
}

void TControlMain::FillResults()
{
    m_resultGrid->FillResults();
    m_button1->setVisible(m_card.CalcData.CardType == TCardType::cardttypeX);
    m_memo1->setPlainText(ResultsLegendText(m_card));
    m_chart->SetTitles(CardChartTitles(m_card));
    m_limitLabels->SetLabels(CardLimitLabels(m_card));
    ShowSpecialCauses();
}

int TControlMain::CurrentRunningNumber() const
{
    const int row = m_sourceGrid->CurrentGridRow();
    if (row < 1 || row > std::min(m_card.SourceData.SubGroupCount, MaxSubGroups))
        return 0;
    return m_card.SourceData.SubGroupIndex[row];
}

void TControlMain::MarkCurrentSubGroup()
{
    m_chart->MarkCurrentSubGroup(m_card, CurrentRunningNumber());
}

void TControlMain::ShowSourceNameDate()
{
    m_sourceNameDate->setText(
        m_card.GetNameDate(m_sourceGrid->CurrentGridCol(), m_sourceGrid->CurrentGridRow()));
}

void TControlMain::onOpenCardRequested()
{
    const QStringList files = (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
                                  ->Execute(TFileDialogKind::CardOpen, m_cardOpenDialog, this);
    if (!files.isEmpty())
        OpenCardFile(files.first());
}

void TControlMain::onSaveCardRequested()
{
    if (m_card.CardIsLoaded && !m_card.LastCardFileName.isEmpty())
        SaveCardFile();
    else
        onSaveAsRequested();
}

void TControlMain::onSaveAsRequested()
{
    const QStringList files = (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
                                  ->Execute(TFileDialogKind::CardSave, m_cardSaveDialog, this);
    if (files.isEmpty())
        return;
    m_cardSaveDialog.FileName = files.first();
    SaveCardFile();
}

void TControlMain::onImportRequested()
{
    ImportV1Card();
}

void TControlMain::onCalcRequested()
{
    m_chart->UndoZoom();
    UpdateWindowState();
    RecalcAndDraw();
}

void TControlMain::onCardParamsRequested()
{
    if (!m_hooks.CardParamsDialog)
        return; // the card parameters dialog plugs in here
    m_hooks.CardParamsDialog(this);
    if (!m_card.CardIsAccept)
        return;
    DirChangeTimerTimer(false);
    if (m_card.AutoReload) {
        RunAutoLoadAction(false);
        return;
    }
    SyncSourceData(TSyncDirection::ToTable);
    RefreshAll();
    m_chart->UndoZoom();
}

void TControlMain::onSettingsRequested()
{
    if (!m_hooks.SettingsDialog)
        return; // the settings dialog plugs in here
    m_hooks.SettingsDialog(this);
    SetValueAxisFormat();
    if (m_card.CardIsAccept) {
        SyncSourceData(TSyncDirection::ToTable);
        UpdateWindowState();
        RecalcAndDraw();
        m_sourceGrid->viewport()->update();
        m_resultGrid->viewport()->update();
    }
}

void TControlMain::ReportPreviewPrint(bool preview)
{
    std::function<void(bool)> *entry = &m_hooks.PreviewPrint;
    if (m_card.SourceData.CardType == TCardType::cardttypeRSpirt)
        entry = &m_hooks.VodkaPreviewPrint;
    else if (m_card.SourceData.CardType == TCardType::cardttypeXGas)
        entry = &m_hooks.GasPreviewPrint;
    if (!*entry)
        return; // the reports plug in here
    RecalcAndDraw();
    m_chart->SetMarkVisible(false);
    (*entry)(preview);
    m_chart->SetMarkVisible(true);
}

void TControlMain::onPreviewRequested()
{
    ReportPreviewPrint(true);
}

void TControlMain::onPrintRequested()
{
    ReportPreviewPrint(false);
}
