// The main window's card operations: start step, open, save, import, recalculation and drawing,
// and the steps around the dialogs and reports that plug in through the hooks.

#include "app/main_window.h"

#include "app/history_window.h"
#include "app/program_paths.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "chart/card_chart.h"
#include "chart/chart_texts.h"
#include "chart/limit_labels.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QUndoStack>

QString TControlMain::FindDemoCard() const
{
    if (!m_env.DemoCard.isEmpty())
        return QFileInfo(m_env.DemoCard).isFile() ? m_env.DemoCard : QString();
    return ProgramPaths::FindDemoCard(m_env.ProgramDir);
}

QString TControlMain::CopyFolderFor(const QString &fileName) const
{
    const QFileInfo card(fileName);
    const QString folder = card.absolutePath();
    const QString demo = FindDemoCard();
    const bool installed =
        ProgramPaths::IsInside(fileName, ProgramPaths::InstalledDataDir(m_env.ProgramDir));
    // The demo is filled from its folder and may delete old chromatograms: never in place
    // where the user cannot write, nor in an installation, which even root must leave alone.
    const bool readOnlyDemo = !demo.isEmpty() && QFileInfo(demo).absolutePath() == folder &&
                              !QFileInfo(folder).isWritable();
    if (!installed && !readOnlyDemo)
        return {};
    const QString userDir =
        m_env.UserDataDir.isEmpty() ? ProgramPaths::UserDataDir() : m_env.UserDataDir;
    return QDir::cleanPath(QDir(userDir).filePath(card.absoluteDir().dirName()));
}

QString TControlMain::WorkingCardFile(const QString &fileName)
{
    const QString copyDir = CopyFolderFor(fileName);
    if (copyDir.isEmpty())
        return fileName;
    const QFileInfo card(fileName);
    QString error;
    // No user folder known (no home): a relative folder would land wherever the program runs.
    if (!QDir::isAbsolutePath(copyDir))
        error = QStringLiteral("Папка данных пользователя не определена.");
    if (!error.isEmpty() || !ProgramPaths::CopyMissingFiles(card.absolutePath(), copyDir, &error)) {
        ShowErrorBox(QStringLiteral("Карта %1 открывается только для чтения, а её копию в папке "
                                    "пользователя сделать не удалось.\n\n")
                         .arg(QDir::toNativeSeparators(fileName)) +
                     error);
        return {};
    }
    return QDir(copyDir).filePath(card.fileName());
}

bool TControlMain::OpenCommandLineFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        ShowErrorBox(QStringLiteral("Файл карты не найден: ") + QDir::toNativeSeparators(fileName));
        return false;
    }
    if (info.suffix().compare(QLatin1String("crd"), Qt::CaseInsensitive) == 0)
        return ImportV1File(info.absoluteFilePath());
    m_cardOpenDialog.FileName = info.absoluteFilePath();
    return OpenCardFile(info.absoluteFilePath());
}

void TControlMain::ReportSettingsError()
{
    if (m_card.SettingsReadError.isEmpty())
        return;
    ShowErrorBox(QStringLiteral("Не все настройки программы удалось прочитать: для них взяты "
                                "значения по умолчанию.\n\n") +
                 m_card.SettingsReadError);
    m_card.SettingsReadError.clear();
}

void TControlMain::RunStartStep()
{
    // The very first start (no settings stored before) offers the demo card instead.
    if (m_card.Settings.FirstStart && m_card.Settings.LastCardFileName.isEmpty()) {
        const QString demo = FindDemoCard();
        QString question = QStringLiteral("Программа запущена впервые.\n\nОткрыть "
                                          "демонстрационную карту? Она заполняется из папки "
                                          "примеров хроматограмм:\n") +
                           QDir::toNativeSeparators(demo);
        const QString copyDir = demo.isEmpty() ? QString() : CopyFolderFor(demo);
        if (!copyDir.isEmpty())
            question += QStringLiteral("\n\nДемонстрация установлена только для чтения: "
                                       "карты и хроматограммы будут скопированы в папку\n") +
                        QDir::toNativeSeparators(copyDir);
        if (!demo.isEmpty() && AskQuestion(question)) {
            OpenRecentCard(demo);
            return;
        }
    }
    const QFileInfo last(m_card.Settings.LastCardFileName);
    if (!m_card.Settings.LastCardFileName.isEmpty()) {
        if (last.absoluteDir().exists())
            m_cardOpenDialog.InitialDir = last.absolutePath();
        if (last.isFile())
            m_cardOpenDialog.FileName = last.absoluteFilePath();
    }
    if (m_card.Settings.OverviewAtStart)
        ShowCardOverview();
    switch (m_card.Settings.StartAction) {
    case 1:
        if (!m_card.Settings.LastCardFileName.isEmpty() && last.isFile()) {
            OpenCardFile(m_card.Settings.LastCardFileName);
        } else {
            m_card.Settings.LastCardFileName.clear();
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

bool TControlMain::OpenCardFile(const QString &requested)
{
    const QString fileName = WorkingCardFile(requested);
    if (fileName.isEmpty())
        return false;
    QString error;
    if (!m_card.LoadXMLFile(fileName, &error)) {
        // The card open before stays, with its file: nothing of the unreadable file is taken,
        // and nothing can later be saved over it by mistake.
        ShowErrorBox(error.isEmpty() ? QStringLiteral("Ошибка при загрузке файла карты ") + fileName
                                     : error);
        return false;
    }
    m_card.CardIsAccept = true;
    m_card.WaitingForChroms = false;
    m_card.Settings.AddRecentCard(QFileInfo(fileName).absoluteFilePath());
    UpdateRecentMenu();
    m_card.Settings.LastCardFileName = fileName;
    m_card.CardIsLoaded = true;
    m_cardSaveDialog.FileName = fileName;
    RememberFileStamp(fileName);
    // Another card: nothing of the card before can be undone.
    ResetUndo(true);
    if (!DirChangeTimerTimer(false)) {
        SyncSourceData(TSyncDirection::ToTable);
        UpdateWindowState();
        SyncSourceData(TSyncDirection::ToTable);
        RecalcAndDraw();
    } else {
        // The folder's refill has just laid out, calculated and drawn the card: the window
        // shows the messages of the read, then what the calculation said, as a second
        // calculation of the same card would.
        UpdateWindowState();
        m_card.ErrorMessagesList.clear();
        ShowCalcNotes();
    }
    // The refill of the folder at opening is part of opening: undo never goes back to the card
    // as saved before its folder was read. A refill that changed the analyst's work leaves the
    // card unsaved.
    ResetUndo(m_undoStack->isClean());
    m_chart->UndoZoom(); // another card: no zoom of the one before
    WarnIfChangedOutside();
    return true;
}

bool TControlMain::SaveCardFile()
{
    SyncSourceData(TSyncDirection::ToCard);
    const QString fileName = m_cardSaveDialog.FileName;
    // Cards live on shared folders: another workstation may have saved this file meanwhile.
    if (FileChangedOnDisk(fileName) &&
        !AskQuestion(QStringLiteral("Файл карты %1 изменён после того, как карта была открыта "
                                    "(возможно, с другого рабочего места).\n\nЗаписать эту "
                                    "карту поверх него?")
                         .arg(QDir::toNativeSeparators(fileName))))
        return false;
    QString error;
    if (!m_card.SaveXMLFile(fileName, &error)) {
        // The earlier file stays whole; the card keeps the name it had.
        ShowErrorBox(error.isEmpty()
                         ? QStringLiteral("Ошибка при сохранении файла карты ") + fileName
                         : error);
        return false;
    }
    m_card.Settings.LastCardFileName = fileName;
    RememberFileStamp(fileName);
    m_card.Settings.AddRecentCard(QFileInfo(fileName).absoluteFilePath());
    UpdateRecentMenu();
    SetModified(false);
    UpdateWindowState();
    return true;
}

void TControlMain::OpenRecentCard(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile()) {
        // A card moved or deleted since: say so and drop it from the list.
        ShowErrorBox(QStringLiteral("Файл карты не найден: ") + QDir::toNativeSeparators(fileName));
        m_card.Settings.RecentCards.removeAll(fileName);
        UpdateRecentMenu();
        return;
    }
    if (!MaybeSaveChanges())
        return;
    m_cardOpenDialog.FileName = fileName;
    OpenCardFile(fileName);
}

void TControlMain::ImportV1Card()
{
    if (!MaybeSaveChanges())
        return;
    const QStringList files =
        (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
            ->Execute(TFileDialogKind::OldCardOpen, m_oldCardOpenDialog, this);
    if (files.isEmpty())
        return; // nothing chosen: the window and its table stay as they are
    ImportV1File(files.first());
}

bool TControlMain::ImportV1File(const QString &fileName)
{
    QString error;
    if (!m_card.ImportOldCardFile(fileName, &error)) {
        ShowErrorBox(error);
        return false;
    }
    // An imported card is a new card with no file of its own: "Сохранить" asks for a name,
    // offering the old card's name in its folder.
    m_card.CardIsAccept = true;
    m_card.WaitingForChroms = false;
    m_card.CardIsLoaded = false;
    m_card.Settings.LastCardFileName.clear();
    const QFileInfo old(fileName);
    m_cardSaveDialog.FileName =
        old.absolutePath() + QLatin1Char('/') + old.completeBaseName() + QStringLiteral(".crd2");
    RememberFileStamp({});
    UpdateWindowState();
    SyncSourceData(TSyncDirection::ToTable);
    RecalcAndDraw();
    m_chart->UndoZoom();
    // A card without a file of its own is unsaved, whatever is undone.
    ResetUndo(false);
    return true;
}

void TControlMain::SyncSourceData(TSyncDirection direction)
{
    // The card file keeps the conclusion's line breaks as CR LF; the memo works with LF.
    if (direction == TSyncDirection::ToCard) {
        // A value still in its editor is the analyst's too.
        m_sourceGrid->CommitEditor();
        ConclusionToCard();
        m_sourceGrid->SyncToCard();
    } else {
        QString text = m_card.PaspData.Result;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (m_resultEdit->toPlainText() != text) {
            const QScopedValueRollback setting(m_settingConclusion, true);
            m_resultEdit->setPlainText(text);
        }
        m_sourceGrid->SyncFromCard();
    }
}

void TControlMain::ConclusionToCard()
{
    QString text = m_resultEdit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m_card.PaspData.Result = text;
}

void TControlMain::CommitTable()
{
    if (m_card.CardIsAccept)
        SyncSourceData(TSyncDirection::ToCard);
}

void TControlMain::RecalcAndDraw()
{
    m_card.ErrorMessagesList.clear();
    SyncSourceData(TSyncDirection::ToCard);

    m_card.FillSubGroupIndex();
    // Up to the last subgroup, or to the saved range's end where that lies beyond (a folder
    // card that has not yet read so many): the edits show what the card holds.
    const int count =
        std::clamp(std::max(m_card.SourceData.SubGroupCount, m_card.SourceData.EndStandartDiapason),
                   1, MaxSubGroups);
    AllowDiapasonChange = false;
    m_startDiapasonEdit->setMaximum(count);
    m_endDiapasonEdit->setMaximum(count);
    if (m_endDiapasonEdit->value() == 1)
        m_endDiapasonEdit->setValue(count);
    AllowDiapasonChange = true;

    ReadLinkedLevels();
    m_card.Calc();
    ShowCalcNotes();
    m_chart->DrawCard(m_card);
    FillResults();
    ShowSourceNameDate();
    MarkCurrentSubGroup();
    SetResultsStale(false);
    m_sourceGrid->viewport()->update();
    emit CardRecalculated();
}

// What the last calculation and the card's rules have to say (a level card that cannot be
// read), in a message list cleared before the calculation.
void TControlMain::ShowCalcNotes()
{
    QStringList notes = m_card.RuleResult.Messages;
    if (!m_card.CalcMessage.isEmpty())
        notes.prepend(m_card.CalcMessage);
    if (!notes.isEmpty()) {
        m_card.ErrorMessagesList += notes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        m_messageErrorBox->setVisible(true);
        m_errorMemo->setPlainText(m_card.ErrorMessagesList);
    }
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
    if (!MaybeSaveChanges())
        return;
    const QStringList files = (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
                                  ->Execute(TFileDialogKind::CardOpen, m_cardOpenDialog, this);
    if (!files.isEmpty())
        OpenCardFile(files.first());
}

void TControlMain::onSaveCardRequested()
{
    if (m_card.CardIsLoaded && !m_card.Settings.LastCardFileName.isEmpty())
        SaveCardFile();
    else
        onSaveAsRequested();
}

void TControlMain::onSaveAsRequested()
{
    // A new card is offered in the folder of the card last opened or saved.
    if (QFileInfo(m_cardSaveDialog.FileName).isRelative() &&
        !m_card.Settings.LastCardFileName.isEmpty())
        m_cardSaveDialog.InitialDir = QFileInfo(m_card.Settings.LastCardFileName).absolutePath();
    const QStringList files = (m_env.Dialogs ? m_env.Dialogs : &m_qtDialogs)
                                  ->Execute(TFileDialogKind::CardSave, m_cardSaveDialog, this);
    if (files.isEmpty())
        return;
    m_cardSaveDialog.FileName = files.first();
    SaveCardFile();
}

bool TControlMain::MaybeSaveChanges()
{
    // A value typed and not yet confirmed counts as a change to be asked about.
    if (m_card.CardIsAccept)
        m_sourceGrid->CommitEditor();
    if (!IsModified() || !m_card.CardIsAccept)
        return true;
    const QString name = m_card.Settings.LastCardFileName.isEmpty()
                             ? QStringLiteral("(новая карта)")
                             : QFileInfo(m_card.Settings.LastCardFileName).fileName();
    switch (AskSaveChanges(QStringLiteral("Сохранить изменения в карте %1?").arg(name))) {
    case TSaveAnswer::Save:
        onSaveCardRequested();
        return !IsModified(); // saved; a cancelled or failed save keeps the work here
    case TSaveAnswer::Discard:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

void TControlMain::DataChangedByHand()
{
    SetResultsStale(true);
    emit CardRecalculated();
}

void TControlMain::SetResultsStale(bool stale)
{
    m_resultsStale = stale && m_card.CardIsAccept;
    if (m_staleBar)
        m_staleBar->setVisible(m_resultsStale);
}

void TControlMain::RememberFileStamp(const QString &fileName)
{
    const QFileInfo info(fileName);
    m_stampFile = fileName.isEmpty() ? QString() : info.absoluteFilePath();
    m_stampSize = info.exists() ? info.size() : -1;
    m_stampModified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

bool TControlMain::FileChangedOnDisk(const QString &fileName) const
{
    const QFileInfo info(fileName);
    if (m_stampFile.isEmpty() || info.absoluteFilePath() != m_stampFile || !info.exists())
        return false;
    return info.size() != m_stampSize || info.lastModified().toMSecsSinceEpoch() != m_stampModified;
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

void TControlMain::onNewCardRequested()
{
    RunCardParamsDialog(true);
}

void TControlMain::onCardParamsRequested()
{
    RunCardParamsDialog(false);
}

void TControlMain::RunCardParamsDialog(bool ANew)
{
    if (!m_hooks.CardParamsDialog)
        return; // the card parameters dialog plugs in here
    if (ANew && !MaybeSaveChanges())
        return;
    // What was typed since the last calculation goes to the card first, so that neither the
    // dialog nor the refresh after it can lose it.
    CommitTable();
    // A new card is set up on a blank card; a cancelled dialog gives back the card as it was.
    std::unique_ptr<TMeasure> sourceBefore;
    TCardPasport paspBefore;
    uncertainty::TUncertaintyInput uncertaintyBefore;
    stages::TCardStages stagesBefore;
    westgard::TCardRules rulesBefore;
    cardhistory::THistory historyBefore;
    cardhistory::TVerdict verdictBefore;
    const bool acceptBefore = m_card.CardIsAccept;
    if (ANew) {
        sourceBefore = std::make_unique<TMeasure>(m_card.SourceData);
        paspBefore = m_card.PaspData;
        uncertaintyBefore = m_card.Uncertainty;
        stagesBefore = m_card.Stages;
        rulesBefore = m_card.Rules;
        historyBefore = m_card.History;
        verdictBefore = m_card.HistoryVerdict;
        m_card.ResetCard();
    }
    bool newCard = ANew;
    const bool accepted = m_hooks.CardParamsDialog(this, ANew, &newCard);
    if (!accepted) {
        if (ANew) {
            m_card.SourceData = std::move(*sourceBefore);
            m_card.PaspData = paspBefore;
            m_card.Uncertainty = uncertaintyBefore;
            m_card.Stages = std::move(stagesBefore);
            m_card.Rules = std::move(rulesBefore);
            m_card.History = std::move(historyBefore);
            m_card.HistoryVerdict = verdictBefore;
            m_card.CardIsAccept = acceptBefore;
        }
        return;
    }
    m_card.CardIsAccept = true;
    m_card.WaitingForChroms = false;
    // "Новая карта", or another card made of the open one: it has no file yet ("Сохранить"
    // asks for one), so the card opened before is never written over by it.
    if (ANew || newCard) {
        // Another card of the open one starts empty.
        if (!ANew) {
            m_card.ClearSubGroups(1);
            m_card.PaspData.Result.clear();
            // Stages hold limits of the card's own subgroups, and level cards are its
            // siblings: neither belongs to another card. The choice of rules stays.
            m_card.Stages = {};
            m_card.Rules.Levels.clear();
        }
        // Its save dialog starts in the folder of the card before.
        if (!m_card.Settings.LastCardFileName.isEmpty())
            m_cardSaveDialog.InitialDir =
                QFileInfo(m_card.Settings.LastCardFileName).absolutePath();
        m_card.CardIsLoaded = false;
        m_card.Settings.LastCardFileName.clear();
        RememberFileStamp({});
        m_cardSaveDialog.FileName = QStringLiteral("test");
        // Another card, unsaved whatever is undone; its history begins with it.
        ResetUndo(false);
        m_card.StartHistory(cardhistory::TKind::Created);
    } else {
        // The passport, the standard values or the card's sizes changed: one command, taken
        // with the table laid out and filled for the card as the dialog left it.
        UpdateWindowState();
        SyncSourceData(TSyncDirection::ToTable);
        RecordCardEdit(QStringLiteral("изменение параметров карты"));
    }
    // The folder, its filters or the component may have changed: the next look reads it.
    m_card.ForgetFolderLook();
    DirChangeTimerTimer(false);
    if (m_card.Settings.AutoReload) {
        RunAutoLoadAction(false);
    } else {
        SyncSourceData(TSyncDirection::ToTable);
        RefreshAll();
        m_chart->UndoZoom();
    }
    // A new card's first fill is part of making it.
    if (ANew || newCard)
        ResetUndo(false);
}

void TControlMain::onSettingsRequested()
{
    if (!m_hooks.SettingsDialog)
        return; // the settings dialog plugs in here
    // The table's values stay the analyst's: the refresh below shows them from the card.
    CommitTable();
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

void TControlMain::WarnIfChangedOutside()
{
    const cardhistory::TVerdict &v = m_card.HistoryVerdict;
    if (v.Intact)
        return;
    // The card is opened as its file holds it; the finding is already a record of its history,
    // kept with the next save, so the card counts as changed.
    SetModified(true);
    ShowErrorBox(v.Message + QStringLiteral(".\n\n") + v.Detail +
                 QStringLiteral("\n\nКарта открыта такой, какой её содержит файл; находка "
                                "записана в историю изменений (Правка → История изменений)."));
}

void TControlMain::ShowHistoryWindow(int ASubGroup)
{
    auto *window = findChild<THistoryWindow *>(QStringLiteral("HistoryWindow"));
    if (!window) {
        window = new THistoryWindow(this);
        window->setObjectName(QStringLiteral("HistoryWindow"));
    }
    window->ShowHistory(m_card.History, ASubGroup, m_card.FormatLocale.decimalPoint().front());
    window->show();
    window->raise();
    window->activateWindow();
}
