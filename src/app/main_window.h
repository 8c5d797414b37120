#pragma once
// The main window TControlMain: the shell around the one card of the card data module. It holds
// no card data of its own; it moves values between its source table and the card and redraws
// after every change.
//
// The operations are spread over several source files:
//   main_window.cpp         creation, layout, UpdateWindowState, placement, help, about
//   main_window_actions.cpp the actions, menus and toolbar
//   main_window_card.cpp    open, save, import, RecalcAndDraw, FillResults, start step
//   main_window_source.cpp  the source table's operations and the limits-range controls
//   main_window_auto.cpp    "Автоввод данных" (the folder timer and the progress of long
//                           reads are TAutoInputRunner's, auto_input_runner.h)
//   main_window_causes.cpp  the special-cause findings: list, chart marks, choosing a run
//   main_window_uncertainty.cpp  the window "Неопределённость измерений"
//   main_window_rules.cpp   "Правила контроля", "Зафиксировать границы", "Новый этап" and the
//                           linked level cards
//   main_window_undo.cpp    "Отменить" and "Повторить": every edit of the card as a command of
//                           the undo stack (card_commands.h), and the "*" of unsaved changes

#include "app/auto_input_runner.h"
#include "app/file_dialogs.h"
#include "card/card_history.h"
#include "card/card_types.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolBar;
class QUndoStack;
class SettingsStore;
class TCardChart;
class TCardOverviewWindow;
class TUncertaintyWindow;
class TCardDataModule;
class TCardChange;
struct TCardContent;
struct TChromFileRow;
class TChartView;
class TLimitLabelsBox;
class TResultGrid;
class TSourceTable;
class THelpWindow;
namespace cardrules {
class TLevelReader;
}

// Where operations built elsewhere plug into the window. Unset hooks leave their action inert.
struct TControlMainHooks
{
    // The card parameters dialog, shown modally; it sets CardIsAccept when accepted. Answers
    // whether it was accepted; *ANewCard is true when the analyst asked for a new card (the card
    // then no longer belongs to its file). ANew opens it for a new card.
    std::function<bool(QWidget *parent, bool ANew, bool *ANewCard)> CardParamsDialog;
    // The settings dialog, shown modally.
    std::function<void(QWidget *parent)> SettingsDialog;
    // The report entry points, each with true for preview and false for printing.
    std::function<void(bool APreview)> PreviewPrint;
    std::function<void(bool APreview)> VodkaPreviewPrint; // the spirit card's report
    std::function<void(bool APreview)> GasPreviewPrint;
    // Fills the card module's chromatogram list from the chosen files, for a component name
    // and a value-kind index; unset: the card module's own LoadChromListManual.
    std::function<void(const QStringList &files, const QString &compName, int concIndex)>
        LoadChromListManual;
};

// The answers to "Сохранить изменения в карте …?".
enum class TSaveAnswer
{
    Save,
    Discard,
    Cancel
};

// What the window is given besides the card: injectable dialogs and message boxes, the store
// of its placement, the program's folder.
struct TControlMainEnv
{
    // The file dialogs; null: the program's own (QFileDialog).
    TFileDialogs *Dialogs = nullptr;
    // Where the window's position, size and state are kept; null: not kept.
    std::unique_ptr<SettingsStore> Placement;
    // The folder of the program file (chromatogram folders, initial dialog folders); empty:
    // the application's folder.
    QString ProgramDir;
    // Shows an error message box; unset: a modal QMessageBox.
    std::function<void(const QString &text)> ErrorBox;
    // Asks a yes/no question, true for yes; unset: a modal QMessageBox.
    std::function<bool(const QString &text)> QuestionBox;
    // Asks whether to save the card's changes before they would be lost; unset: a modal
    // QMessageBox with "Сохранить", "Не сохранять" and "Отмена".
    std::function<TSaveAnswer(const QString &text)> SaveChangesBox;
    // Asks why subgroup ASubGroup is switched off: true with *AReason when answered, false when
    // skipped; *ADontAsk true when the analyst asks not to be asked again. Unset: the program's
    // own small dialog.
    std::function<bool(int ASubGroup, QString *AReason, bool *ADontAsk)> ExcludeReasonBox;
    // Asks why an edit that needs a reason for the change history is made (AWhy names the
    // edit): true with a reason that is not empty, false when the analyst cancels (the edit is
    // then taken back). Unset: the program's own small dialog.
    std::function<bool(const QString &AWhy, QString *AReason)> HistoryReasonBox;
    // The demo card offered at the first start; empty: demo/demo_x.crd2 in the installation's
    // data folder (../share/shewhart beside the program), else examples/demo/demo_x.crd2 looked
    // for in the program's folder and the folders above it (a build tree inside the sources).
    QString DemoCard;
    // The user's writable folder, where cards the program must not write (the installed demo)
    // are copied before they are opened; empty: QStandardPaths' AppDataLocation.
    QString UserDataDir;
};

enum class TSyncDirection
{
    ToTable,
    ToCard
};

class TControlMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TControlMain(TCardDataModule &card, TControlMainEnv env = {},
                          QWidget *parent = nullptr);
    ~TControlMain() override;

    // Creates the folder "Chroms" with "Chrom1" … "Chrom8" in `programDir` where missing.
    static bool EnsureChromFolders(const QString &programDir);
    // "v." and the four numbers of the program's version.
    static QString VersionText();

    void SetHooks(TControlMainHooks hooks) { m_hooks = std::move(hooks); }
    TControlMainHooks &Hooks() { return m_hooks; }

    // The start step, run once after the window is shown (by the StartAction setting).
    void RunStartStep();
    // Says once, after the window is shown, which settings could not be read (they keep their
    // defaults for this run).
    void ReportSettingsError();
    // The demo card offered at the first start, empty when there is none.
    QString FindDemoCard() const;
    // The file to open for `fileName`: the card itself, or, for a card the program must not
    // write (in the installation's data folder, or the demo in a folder the user cannot
    // write), the same card in the user's copy of its folder, made first with what it lacks.
    // Empty, after an error message, when the copy could not be made.
    QString WorkingCardFile(const QString &fileName);
    // The folder of the user's copy for a card the program must not write, empty for others.
    QString CopyFolderFor(const QString &fileName) const;
    // Opens the file named on the command line (or by the desktop's file association): a card
    // file, or an old binary card (*.crd) imported as "Импорт карты v.1" does.
    bool OpenCommandLineFile(const QString &fileName);
    // Imports an old binary card file; the card gets no file of its own until it is saved.
    bool ImportV1File(const QString &fileName);
    // Opens a card file and puts it first in "Недавние карты" (asks about unsaved changes first).
    void OpenRecentCard(const QString &fileName);
    // "Обзор карт": shows the overview window (made once, kept while the main window lives).
    void ShowCardOverview();
    TCardOverviewWindow *OverviewWindow() const;
    // "Неопределённость измерений": the card's uncertainty window (made once, follows the card).
    void ShowUncertaintyWindow();
    TUncertaintyWindow *UncertaintyWindow() const;
    // Whether the card holds changes of the analyst's that are not saved ("*" in the title):
    // the undo stack is not where the card was opened or saved, or an entry kept outside it
    // (the uncertainty window's) changed.
    bool IsModified() const;
    // false: the card as it stands is saved (the stack's clean state); true: it holds a change
    // outside the undo stack.
    void SetModified(bool modified);
    // The card's edits ("Отменить …", "Повторить …" in "Правка").
    QUndoStack *UndoStack() const { return m_undoStack; }
    // Whether the chart and results were computed before the last change of the data.
    bool ResultsStale() const { return m_resultsStale; }
    // Asks about unsaved changes: true when the work may go on (saved, or not to be saved).
    bool MaybeSaveChanges();

    void UpdateWindowState();
    // The title: the card's file (with "*" while changes are not saved), type and sizes.
    void UpdateTitle();
    void RefreshAll();
    void RecalcAndDraw();
    void SyncSourceData(TSyncDirection direction);
    // Opens a card file (the user's copy of a card the program must not write, see
    // WorkingCardFile); false when it could not be read (the card open before stays).
    bool OpenCardFile(const QString &fileName);
    // Saves to the save dialog's file name; false when not saved.
    bool SaveCardFile();
    void ImportV1Card();
    void SetValueAxisFormat();
    void MarkCurrentSubGroup();
    void AdjustColumnWidths();
    // Writes a chromatogram list record into the card at the table's current cell.
    void PutChromValue(const TChromFileRow &record);
    void ShowHelp(int context);
    // The automatic-input step of the folder timer (main_window_auto.cpp). AViewIsCurrent is
    // false when it runs straight after a card was opened or set in the card dialog: the
    // window's table then still shows the card before, and nothing is taken from it. True when
    // the folder was read and the window filled, calculated and drawn.
    bool DirChangeTimerTimer(bool AViewIsCurrent = true);
    // "Автоввод данных": re-reads the card's data from its source and recalculates.
    void RunAutoLoadAction(bool AViewIsCurrent = true);

    TCardDataModule &Card() const { return m_card; }
    TSourceTable *SourceGrid() const { return m_sourceGrid; }
    TResultGrid *ResultGrid() const { return m_resultGrid; }
    TCardChart *Chart() const { return m_chart; }
    TChartView *ChartView() const { return m_chartView; }
    TLimitLabelsBox *LimitLabels() const { return m_limitLabels; }
    QPlainTextEdit *ResultEdit() const { return m_resultEdit; }
    // "Параметры" under the results table: the legend of its columns for the card type.
    QPlainTextEdit *Memo1() const { return m_memo1; }
    // The special-cause findings under the results table (hidden while there are none).
    QListWidget *SpecialCauseList() const { return m_causeList; }
    // Selects the run of finding `index` of the list in the source table, the results table
    // and the chart.
    void SelectSpecialCause(int index);
    QPlainTextEdit *ErrorMemo() const { return m_errorMemo; }
    QLineEdit *SourceNameDate() const { return m_sourceNameDate; }
    // The tabs "График" and "Таблица" on the right.
    QTabWidget *PageControl2() const { return m_pageControl; }
    // "Исходные данные": the source table and the limits-range controls on the left.
    QGroupBox *GroupBox1() const { return m_groupBox1; }
    // The right-hand box around PageControl2.
    QGroupBox *GroupBox2() const { return m_groupBox2; }
    QGroupBox *MessageErrorBox() const { return m_messageErrorBox; }
    QGroupBox *StandartControlBox() const { return m_standartControlBox; }
    QCheckBox *StandartDiapason() const { return m_standartDiapason; }
    QSpinBox *StartDiapasonEdit() const { return m_startDiapasonEdit; }
    QSpinBox *EndDiapasonEdit() const { return m_endDiapasonEdit; }
    // "Сравнение" on the chart: shows the pictures of the special-cause patterns.
    QPushButton *Button1() const { return m_button1; }
    // The source table's context menu ("Диапазон по выделению").
    QMenu *PopupMenu1() const { return m_popupMenu1; }
    QMenu *RecentMenu() const { return m_recentMenu; }
    // The bar above the chart saying that the results are older than the data.
    QWidget *StaleBar() const { return m_staleBar; }
    THelpWindow *HelpWindow() const { return m_helpWindow; }
    int LastHelpContext() const { return m_lastHelpContext; }
    // The status bar's progress of a long chromatogram read; hidden otherwise.
    QProgressBar *ProgressBar() const { return m_autoInput->ProgressBar(); }
    int ProgressRepaints() const { return m_autoInput->ProgressRepaints(); }
    TFileDialogState &DialogState(TFileDialogKind kind);

    // Actions by their names.
    QAction *HistoryAction = nullptr; // "История изменений"
    // "История изменений в отчёте": the report ends with the card's history (checkable).
    QAction *ReportHistoryAction = nullptr;
    QAction *NewCardAction = nullptr;
    QAction *SetCardTypeAction = nullptr;
    QAction *OpenCardAction = nullptr;
    QAction *SaveCardAction = nullptr;
    QAction *SaveAsAction = nullptr;
    QAction *ImportAction = nullptr;
    QAction *OverviewAction = nullptr; // "Обзор карт…"
    QAction *SettingsAction = nullptr; // the menu entry "Настройки" (N18)
    QAction *PreviewAction = nullptr;
    QAction *PrintAction = nullptr;
    QAction *CloseAction = nullptr;
    QAction *UndoAction = nullptr; // "Отменить …", Ctrl+Z
    QAction *RedoAction = nullptr; // "Повторить …", Ctrl+Shift+Z and Ctrl+Y
    QAction *PasteConcAction = nullptr;
    QAction *CopyConcAction = nullptr;
    QAction *ConcFromChromAction = nullptr;
    QAction *ClearSelectAction = nullptr;
    QAction *CalcAction = nullptr;
    QAction *AutoLoadAction = nullptr;
    QAction *UncertaintyAction = nullptr; // "Неопределённость измерений…"
    QAction *RulesAction = nullptr;       // "Правила контроля…"
    QAction *FixLimitsAction = nullptr;   // "Зафиксировать границы…"
    QAction *NewStageAction = nullptr;    // "Новый этап…"
    QAction *AboutAction = nullptr;
    QAction *HelpAction = nullptr;        // the menu entry "Справка"
    QAction *HelpToolAction = nullptr;    // the toolbar help button
    QAction *ContextHelpAction = nullptr; // F1
    QToolBar *ToolBar1 = nullptr;         // the window's one toolbar
    // The one timer: a one-second step of the automatic input while the window lives (the
    // automatic input runner's).
    QTimer *DirChangeTimer = nullptr;

    // The window's own field: false while it writes the range spin edits itself.
    bool AllowDiapasonChange = true;

signals:
    // The card's data changed (recalculated, a subgroup switched, another card taken): what
    // shows figures of the card follows.
    void CardRecalculated();

public slots:
    void onNewCardRequested();
    void onCardParamsRequested();
    void onOpenCardRequested();
    void onSaveCardRequested();
    void onSaveAsRequested();
    void onImportRequested();
    void onSettingsRequested();
    void onPreviewRequested();
    void onPrintRequested();
    void onPasteConcRequested();
    void onCopyConcRequested();
    void onConcFromChromRequested();
    void onClearSelectRequested();
    void onCalcRequested();
    void onAutoLoadRequested();
    void onAboutRequested();
    void onCompareRequested();
    void onContextHelpRequested();
    void onRulesRequested();
    void onFixLimitsRequested();
    void onNewStageRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void BuildLayout();
    void BuildActions();
    void BuildMenusAndToolbar();
    void ConnectSourceTable();
    void FillResults();
    void ShowCalcNotes();
    void ShowSpecialCauses();
    // main_window_rules.cpp: the actions, their state, and the linked levels read before Calc.
    void BuildRuleActions();
    void UpdateRuleActions();
    void ReadLinkedLevels();
    void ReportPreviewPrint(bool preview);
    void SetDiapasonControlsFromCard();
    void OnDiapasonEditChanged();
    void OnDiapasonBySelection();
    void OnExcludeClicked(int row, bool excluded);
    void ShowErrorBox(const QString &text);
    bool AskQuestion(const QString &text);
    TSaveAnswer AskSaveChanges(const QString &text);
    // The analyst changed the card's data: unsaved, and the results are out of date.
    void DataChangedByHand();
    void SetResultsStale(bool stale);
    // The table's values go to the card before anything may show the card anew.
    void CommitTable();
    // The conclusion as the memo holds it goes to the card (its line breaks as CR LF).
    void ConclusionToCard();
    // The card parameters dialog, for the open card or a new one.
    void RunCardParamsDialog(bool ANew);
    // Remembers the size and time of the card file as opened or saved, to see another
    // workstation's save before writing over it.
    void RememberFileStamp(const QString &fileName);
    bool FileChangedOnDisk(const QString &fileName) const;
    // Rebuilds "Недавние карты" from the card module's list.
    void UpdateRecentMenu();
    void RestorePlacement();
    void SavePlacement();
    int CurrentRunningNumber() const;
    void ShowSourceNameDate();
    void SetupAutoInput();
    // "Автоввод данных" of a card with picked chromatograms: reads them again, asking before
    // values typed by hand are replaced.
    void ReloadManualCard();

    TCardDataModule &m_card;
    TControlMainEnv m_env;
    TControlMainHooks m_hooks;
    TQtFileDialogs m_qtDialogs;
    TFileDialogState m_cardOpenDialog;
    TFileDialogState m_cardSaveDialog;
    TFileDialogState m_oldCardOpenDialog;
    TFileDialogState m_chromOpenDialog;

    QGroupBox *m_groupBox1 = nullptr;
    QGroupBox *m_groupBox2 = nullptr;
    QGroupBox *m_messageErrorBox = nullptr;
    QGroupBox *m_standartControlBox = nullptr;
    QCheckBox *m_standartDiapason = nullptr;
    QSpinBox *m_startDiapasonEdit = nullptr;
    QSpinBox *m_endDiapasonEdit = nullptr;
    QLineEdit *m_sourceNameDate = nullptr;
    TSourceTable *m_sourceGrid = nullptr;
    QMenu *m_popupMenu1 = nullptr;
    QMenu *m_recentMenu = nullptr;
    QPointer<TCardOverviewWindow> m_overviewWindow;
    QPointer<TUncertaintyWindow> m_uncertaintyWindow;
    QTabWidget *m_pageControl = nullptr;
    TCardChart *m_chart = nullptr;
    TChartView *m_chartView = nullptr;
    QPushButton *m_button1 = nullptr;
    TLimitLabelsBox *m_limitLabels = nullptr;
    TResultGrid *m_resultGrid = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
    QListWidget *m_causeList = nullptr;
    QPlainTextEdit *m_resultEdit = nullptr;
    QPlainTextEdit *m_errorMemo = nullptr;
    THelpWindow *m_helpWindow = nullptr;
    int m_lastHelpContext = -1;
    // The folder timer, the busy flag of reads and the progress bar.
    std::unique_ptr<TAutoInputRunner> m_autoInput;
    // What may be done while a folder is read (main_window_auto.cpp).
    bool InputAllowedDuringRead(QObject *AWatched, QEvent *AEvent) const;
    // The window was asked to close during a read: it closes once the read is over.
    bool m_closeAfterRead = false;
    void CloseIfAskedDuringRead();
    // main_window_undo.cpp: the edit just done goes onto the undo stack as a command named
    // AName ("Отменить " + AName), unless it changed nothing; AMerge joins it to the command
    // before of the same kind (TCardCommand::TMergeId). While m_editBatch is above 0 the
    // table's single edits wait for the one command of the whole (a paste, a clear).
    // Each command is also a record of the card's history (AKind, or what the change shows);
    // an edit that needs a reason asks for it, and a cancelled question takes the edit back.
    void RecordCardEdit(const QString &AName, int AMerge = -1,
                        cardhistory::TKind AKind = cardhistory::TKind::Other);
    // Asks the reason of an edit (HistoryReasonBox or the program's dialog).
    bool AskHistoryReason(const QString &AWhy, QString *AReason);
    // "История изменений", filtered to subgroup ASubGroup when above 0.
    void ShowHistoryWindow(int ASubGroup = 0);
    // The warning of a card found changed outside the program, after it was opened.
    void WarnIfChangedOutside();
    // Undo (AAfter false) or redo of a command: the card takes that side and is shown anew.
    void ApplyCardChange(const TCardChange &AChange, bool AAfter);
    // Another card (opened, new, imported): no edits to undo. AClean: the card is as saved.
    void ResetUndo(bool AClean);
    void BuildUndoActions();
    void UpdateUndoActions();
    void OnUndoRedoRequested(bool AUndo);
    // A fill of the card from its chromatograms as one command; AKeepClean: the fill leaves a
    // saved card saved (a folder card's refill that changed no work of the analyst's).
    void RecordFill(bool AKeepClean);
    QUndoStack *m_undoStack = nullptr;
    std::unique_ptr<TCardContent> m_content; // the card as the stack's current command left it
    int m_editBatch = 0;
    bool m_applyingChange = false;
    bool m_modifiedOutside = false;
    bool m_resultsStale = false;
    bool m_settingConclusion = false;
    QWidget *m_staleBar = nullptr;
    QString m_stampFile;
    qint64 m_stampSize = -1;
    qint64 m_stampModified = 0;
    // The linked level cards of the open card, kept between reads.
    std::unique_ptr<cardrules::TLevelReader> m_levelReader;
};
