/*
 * Builds and runs the program's main window around one card data module. The constructor builds
 * the actions, the layout, the menus and the source table's connections in that order, restores
 * the saved geometry and then runs FormCreate, which fills the table from the card and calculates.
 * UpdateWindowState, UpdateTitle and RefreshAll redraw the window from the card's state and enable
 * card actions only for an accepted card. Message boxes, the placement store and the program
 * folder come through the TControlMainEnv given at construction, so each box can be replaced by a
 * hook. The help window is created on first use.
 */
#include "app/main_window.h"

#include "app/card_commands.h"
#include "app/help_window.h"
#include "app/program_paths.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "card/settings_store.h"
#include "chart/card_chart.h"
#include "chart/chart_view.h"
#include "chart/limit_labels.h"
#include "common/resources_init.h"
#include "dialogs/about_dialog.h"
#include "dialogs/criteria_dialog.h"
#include "shewhart_version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Help context numbers of the window and its controls.
constexpr int HelpMainWindow = 255;
// Widgets carry their help context in this dynamic property, and onContextHelpRequested takes the
// nearest one above the focused widget.
constexpr int HelpSourceTable = 103;
constexpr int HelpConclusion = 3;
const char *const HelpContextProperty = "helpContext";

// Key in the placement store under which the bytes from saveGeometry are kept.
const QString PlacementGeometry = QStringLiteral("MainForm/Geometry");

} // namespace

TControlMain::TControlMain(TCardDataModule &card, TControlMainEnv env, QWidget *parent)
    : QMainWindow(parent), m_card(card), m_env(std::move(env))
{
    setObjectName(QStringLiteral("ControlMain"));
    InitShewhartResources();
    // An empty program folder is taken to be the executable's folder, and this is set before
    // FormCreate uses it.
    if (m_env.ProgramDir.isEmpty())
        m_env.ProgramDir = QCoreApplication::applicationDirPath();
    // The save dialog's first suggested file name.
    m_cardSaveDialog.FileName = QStringLiteral("test");
    // The order matters: the layout creates the widgets that the source table connections and
    // FormCreate use. FormCreate runs last because UpdateWindowState enables actions and hides the
    // group boxes built before it.
    BuildActions();
    BuildLayout();
    BuildMenusAndToolbar();
    ConnectSourceTable();
    RestorePlacement();
    SetupAutoInput();
    FormCreate();
}

// The automatic input runner goes first and takes its progress report from the card.
TControlMain::~TControlMain()
{
    // An editor still open in the table, or the conclusion, may announce an edit as the widgets
    // go, after the window's own fields: nothing is recorded any more.
    for (QObject *sender :
         std::initializer_list<QObject *>{m_sourceGrid, m_resultEdit, m_standartDiapason,
                                          m_startDiapasonEdit, m_endDiapasonEdit})
        disconnect(sender, nullptr, this, nullptr);
    // The undo stack clears itself as it goes and announces that: the window is gone by then.
    if (m_undoStack)
        disconnect(m_undoStack, nullptr, this, nullptr);
}

// Each kind has its own remembered state; ChromOpen, and any value outside the enum, falls through
// to the chromatogram dialog's state.
TFileDialogState &TControlMain::DialogState(TFileDialogKind kind)
{
    switch (kind) {
    case TFileDialogKind::CardOpen:
        return m_cardOpenDialog;
    case TFileDialogKind::CardSave:
        return m_cardSaveDialog;
    case TFileDialogKind::OldCardOpen:
        return m_oldCardOpenDialog;
    case TFileDialogKind::ChromOpen:
        break;
    }
    return m_chromOpenDialog;
}

// Makes Chroms under the program folder and Chrom1 to Chrom8 inside it, leaving folders that
// already exist alone.
bool TControlMain::EnsureChromFolders(const QString &programDir)
{
    QDir dir(programDir);
    // Without Chroms no subfolder can be made, so the function gives up at once.
    if (!dir.exists(QStringLiteral("Chroms")) && !dir.mkdir(QStringLiteral("Chroms")))
        return false;
    if (!dir.cd(QStringLiteral("Chroms")))
        return false;
    bool ok = true;
    // In the loop, mkdir comes first in the expression so that one failure does not skip the
    // remaining folders; the result is false if any mkdir failed.
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("Chrom%1").arg(i);
        if (!dir.exists(name))
            ok = dir.mkdir(name) && ok;
    }
    return ok;
}

// Always gives four dot-separated numbers, each read with toUInt. Example: a version "2.03"
// becomes "v.2.3.0.0"; parts after the fourth are dropped, and a part that is not a number shows
// as 0.
QString TControlMain::VersionText()
{
    QStringList parts = QStringLiteral(SHEWHART_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    QStringList numbers;
    for (int i = 0; i < 4; ++i)
        numbers << QString::number(parts.at(i).toUInt());
    return QStringLiteral("v.") + numbers.join(QLatin1Char('.'));
}

void TControlMain::BuildLayout()
{
    setWindowTitle(QStringLiteral("Карты Шухарта"));
    setMinimumSize(1023, 600);
    setProperty(HelpContextProperty, HelpMainWindow);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *work = new QHBoxLayout;
    outer->addLayout(work, 1);

    // Left: the source data.
    m_groupBox1 = new QGroupBox(QStringLiteral("Исходные данные"), central);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox1->setFixedWidth(507);
    auto *left = new QVBoxLayout(m_groupBox1);
    m_sourceGrid = new TSourceTable(m_card, m_groupBox1);
    m_sourceGrid->setProperty(HelpContextProperty, HelpSourceTable);
    m_sourceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(m_sourceGrid, 1);

    m_standartControlBox = new QGroupBox(QStringLiteral("Контрольные границы"), m_groupBox1);
    m_standartControlBox->setObjectName(QStringLiteral("StandartControlBox"));
    auto *range = new QHBoxLayout(m_standartControlBox);
    m_standartDiapason = new QCheckBox(QStringLiteral("По диапазону"), m_standartControlBox);
    m_standartDiapason->setObjectName(QStringLiteral("StandartDiapason"));
    m_startDiapasonEdit = new QSpinBox(m_standartControlBox);
    m_startDiapasonEdit->setObjectName(QStringLiteral("StartDiapasonEdit"));
    m_endDiapasonEdit = new QSpinBox(m_standartControlBox);
    m_endDiapasonEdit->setObjectName(QStringLiteral("EndDiapasonEdit"));
    for (QSpinBox *spin : {m_startDiapasonEdit, m_endDiapasonEdit}) {
        // Both range ends are subgroup numbers, so they run from 1 to MaxSubGroups.
        spin->setRange(1, MaxSubGroups);
        spin->setMinimumWidth(70);
    }
    range->addWidget(m_standartDiapason);
    range->addSpacing(12);
    range->addWidget(new QLabel(QStringLiteral("Начало"), m_standartControlBox));
    range->addWidget(m_startDiapasonEdit);
    range->addSpacing(12);
    range->addWidget(new QLabel(QStringLiteral("Конец"), m_standartControlBox));
    range->addWidget(m_endDiapasonEdit);
    range->addStretch(1);
    left->addWidget(m_standartControlBox);

    auto *chromRow = new QHBoxLayout;
    chromRow->addWidget(new QLabel(QStringLiteral("Хроматограмма"), m_groupBox1));
    m_sourceNameDate = new QLineEdit(m_groupBox1);
    m_sourceNameDate->setObjectName(QStringLiteral("SourceNameDate"));
    m_sourceNameDate->setReadOnly(true);
    chromRow->addWidget(m_sourceNameDate, 1);
    left->addLayout(chromRow);
    work->addWidget(m_groupBox1);

    // The source table's popup menu offers a range from the selection and the history of the
    // current subgroup.
    m_popupMenu1 = new QMenu(m_sourceGrid);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *bySelection = m_popupMenu1->addAction(QStringLiteral("Диапазон по выделению"));
    bySelection->setObjectName(QStringLiteral("DiapasonBySelection"));
    connect(bySelection, &QAction::triggered, this, [this] { OnDiapasonBySelection(); });
    QAction *history = m_popupMenu1->addAction(QStringLiteral("Показать историю"));
    history->setObjectName(QStringLiteral("ShowSubGroupHistory"));
    // A current row below 1 is raised to 1, so the history then opens filtered to the first
    // subgroup.
    connect(history, &QAction::triggered, this,
            [this] { ShowHistoryWindow(std::max(1, m_sourceGrid->CurrentGridRow())); });

    // Right: chart, results, conclusion.
    m_groupBox2 = new QGroupBox(central);
    m_groupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *right = new QVBoxLayout(m_groupBox2);
    right->setContentsMargins(2, 2, 2, 2);
    m_pageControl = new QTabWidget(m_groupBox2);
    m_pageControl->setObjectName(QStringLiteral("PageControl2"));
    right->addWidget(m_pageControl);
    // Shown while the chart and the results are older than the table (automatic calculation
    // off): nobody should read limits that no longer belong to the data. It sits in the free
    // end of the tab row, no taller than the tabs, so that nothing moves when it appears.
    auto *stale = new QLabel(QStringLiteral("Результаты устарели: Ctrl+R"), m_pageControl);
    stale->setObjectName(QStringLiteral("StaleBar"));
    stale->setToolTip(QStringLiteral("Данные изменены после расчёта: график и результаты "
                                     "устарели. Нажмите «Расчет» (Ctrl+R)."));
    stale->setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: #5a4500; "
                                        "border: 1px solid #d9b300; padding: 1px 6px; }"));
    stale->setVisible(false);
    m_staleBar = stale;
    m_pageControl->setCornerWidget(stale, Qt::TopRightCorner);
    work->addWidget(m_groupBox2, 1);

    auto *chartPage = new QWidget(m_pageControl);
    auto *chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    // The chart is created without a parent and handed to the view.
    m_chart = new TCardChart;
    m_chartView = new TChartView(m_chart, chartPage);
    m_chartView->setRubberBand(QChartView::RectangleRubberBand);
    // No animations: the chart is redrawn whenever the data change, and Qt Charts 6.4 crashes
    // when an axis is rebuilt while its animation runs (a zoom during a refill).
    m_chart->setAnimationOptions(QChart::NoAnimation);
    chartLayout->addWidget(m_chartView, 1);
    // The button is a child of the chart view, so it floats over the plot; eventFilter moves it on
    // each resize of the view.
    m_button1 = new QPushButton(QStringLiteral("Сравнение"), m_chartView);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setFixedSize(97, 25);
    m_chartView->installEventFilter(this);
    connect(m_button1, &QPushButton::clicked, this, &TControlMain::onCompareRequested);
    m_limitLabels = new TLimitLabelsBox(chartPage);
    chartLayout->addWidget(m_limitLabels);
    m_pageControl->addTab(chartPage, QStringLiteral("График"));

    auto *tablePage = new QWidget(m_pageControl);
    auto *tableLayout = new QVBoxLayout(tablePage);
    tableLayout->setContentsMargins(2, 2, 2, 2);
    m_resultGrid = new TResultGrid(m_card, tablePage);
    tableLayout->addWidget(m_resultGrid, 1);
    m_causeList = new QListWidget(tablePage);
    m_causeList->setObjectName(QStringLiteral("SpecialCauseList"));
    m_causeList->setMaximumHeight(90);
    m_causeList->setVisible(false);
    // A click selects the special cause with the same row index as the clicked item.
    connect(m_causeList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { SelectSpecialCause(m_causeList->row(item)); });
    tableLayout->addWidget(m_causeList);
    auto *paramsBox = new QGroupBox(QStringLiteral("Параметры"), tablePage);
    auto *paramsLayout = new QVBoxLayout(paramsBox);
    paramsLayout->setContentsMargins(4, 2, 4, 2);
    m_memo1 = new QPlainTextEdit(paramsBox);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setReadOnly(true);
    m_memo1->setFrameShape(QFrame::NoFrame);
    m_memo1->setFixedHeight(44);
    m_memo1->setBackgroundVisible(false);
    // The base is painted with the window colour so that the read-only parameters look like a
    // label rather than an input field.
    QPalette memoPalette = m_memo1->palette();
    memoPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    m_memo1->setPalette(memoPalette);
    paramsLayout->addWidget(m_memo1);
    tableLayout->addWidget(paramsBox);
    m_pageControl->addTab(tablePage, QStringLiteral("Таблица"));

    m_resultEdit = new QPlainTextEdit(m_pageControl);
    m_resultEdit->setObjectName(QStringLiteral("ResultEdit"));
    m_resultEdit->setProperty(HelpContextProperty, HelpConclusion);
    connect(m_resultEdit, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by the program while m_settingConclusion is on, or text typed with no accepted
        // card, is neither taken into the card nor recorded.
        if (m_settingConclusion || !m_card.CardIsAccept)
            return;
        // The card receives the new text before the edit is recorded.
        ConclusionToCard();
        RecordCardEdit(QStringLiteral("изменение заключения"), TCardCommand::MergeConclusion);
    });
    m_pageControl->addTab(m_resultEdit, QStringLiteral("Заключение"));

    // Bottom: the messages.
    m_messageErrorBox = new QGroupBox(QStringLiteral("Сообщения"), central);
    m_messageErrorBox->setObjectName(QStringLiteral("MessageErrorBox"));
    // The box has a fixed height, and UpdateWindowState shows it only when the card has messages.
    m_messageErrorBox->setFixedHeight(145);
    auto *messages = new QVBoxLayout(m_messageErrorBox);
    messages->setContentsMargins(4, 2, 4, 4);
    m_errorMemo = new QPlainTextEdit(m_messageErrorBox);
    m_errorMemo->setObjectName(QStringLiteral("ErrorMemo"));
    m_errorMemo->setReadOnly(true);
    m_errorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette errorPalette = m_errorMemo->palette();
    errorPalette.setColor(QPalette::Text, QColor(255, 0, 0));
    m_errorMemo->setPalette(errorPalette);
    messages->addWidget(m_errorMemo);
    outer->addWidget(m_messageErrorBox);

    setCentralWidget(central);
}

void TControlMain::FormCreate()
{
    // An installed program's folder is the system's (/usr/bin): nothing is made there.
    if (ProgramPaths::InstalledDataDir(m_env.ProgramDir).isEmpty())
        EnsureChromFolders(m_env.ProgramDir);
    // File dialogs start where the analyst's files are (the last chromatogram folder, else the
    // home folder), not in the program's own folder.
    const QString home = QDir::homePath();
    // A remembered folder that no longer exists falls back to the home folder.
    m_chromOpenDialog.InitialDir =
        !m_card.Settings.LastChromDir.isEmpty() && QFileInfo(m_card.Settings.LastChromDir).isDir()
            ? m_card.Settings.LastChromDir
            : home;
    m_cardOpenDialog.InitialDir = home;
    m_oldCardOpenDialog.InitialDir = home;
    // The value axis format is set before the first draw and again after RecalcAndDraw, which
    // redraws the chart from the card.
    SetValueAxisFormat();
    UpdateWindowState();
    SyncSourceData(TSyncDirection::ToTable);
    RecalcAndDraw();
    SetValueAxisFormat();
    m_pageControl->setCurrentIndex(0);
    // Switched on only after the first fill and calculation above.
    m_card.AutoLoadRefresh = true;
    // The undo history is reset last, so the state reached at start becomes its base.
    ResetUndo(true);
}

void TControlMain::UpdateWindowState()
{
    const QString &messages = m_card.ErrorMessagesList;
    // The message box stays hidden while the card's message list is empty.
    m_messageErrorBox->setVisible(!messages.isEmpty());
    // The text is replaced only when it differs, because setPlainText moves the cursor and the
    // scroll position back to the start.
    if (m_errorMemo->toPlainText() != messages)
        m_errorMemo->setPlainText(messages);

    const bool card = m_card.CardIsAccept;
    // These actions need an accepted card; they and both group boxes follow CardIsAccept on every
    // call.
    for (QAction *a : {PreviewAction, PrintAction, SaveCardAction, PasteConcAction, CopyConcAction,
                       ConcFromChromAction, ClearSelectAction, CalcAction, AutoLoadAction})
        a->setEnabled(card);
    // UncertaintyAction may be null, so it is checked before use.
    if (UncertaintyAction)
        UncertaintyAction->setEnabled(card);
    UpdateRuleActions();
    m_groupBox1->setVisible(card);
    m_groupBox2->setVisible(card);
    if (card) {
        m_sourceGrid->LayoutForCard();
        // Cards entered by hand offer to read chromatogram data again, and other cards show the
        // automatic input tip.
        AutoLoadAction->setToolTip(m_card.PaspData.DataInputType == TDataInputType::ByHand
                                       ? QStringLiteral("Повторно ввести данные из хроматограмм")
                                       : QStringLiteral("Автоввод данных"));
        UpdateTitle();
        AdjustColumnWidths();
    } else {
        setWindowTitle(QStringLiteral("Карты Шухарта : Параметры карты не заданы"));
    }
    // The range controls are set from the card in both branches.
    SetDiapasonControlsFromCard();
}

void TControlMain::UpdateTitle()
{
    if (!m_card.CardIsAccept) {
        setWindowTitle(QStringLiteral("Карты Шухарта : Параметры карты не заданы"));
        return;
    }
    {
        // The title joins the file name, the unsaved mark, the card type, subgroups x measures,
        // the component, the concentration name and whether standard values are set. Example: 25
        // subgroups of 5 measures give "Подгрупп 25x5".
        const TMeasure &s = m_card.SourceData;
        // "*" after the file name while the analyst's changes are not saved.
        setWindowTitle(QStringLiteral("Карты Шухарта :") +
                       QFileInfo(m_card.Settings.LastCardFileName).fileName() +
                       (IsModified() ? QStringLiteral("*") : QString()) + QStringLiteral(" : ") +
                       TCardDataModule::DecodeCardType(s.CardType) + QStringLiteral(":Подгрупп ") +
                       QString::number(s.SubGroupCount) + QStringLiteral("x") +
                       QString::number(s.MeasureCount) + QStringLiteral(" : ") +
                       m_card.PaspData.CompName + QStringLiteral(" : ") + m_card.GetConcName() +
                       QStringLiteral(" : ") +
                       (s.StandartYes ? QStringLiteral("Станд.знач.заданы")
                                      : QStringLiteral("Станд.знач.не заданы")));
    }
}

void TControlMain::RefreshAll()
{
    UpdateWindowState();
    RecalcAndDraw();
}

void TControlMain::SetValueAxisFormat()
{
    m_chart->SetValueAxisFormat();
}

void TControlMain::AdjustColumnWidths()
{
    m_sourceGrid->AdjustColumnWidths();
    m_resultGrid->AdjustColumnWidths();
}

void TControlMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Column widths follow the window, so they are recomputed after every resize.
    AdjustColumnWidths();
}

// Example: a view 400 pixels high and the 25-pixel button give y = 371, which leaves 4 pixels
// above the bottom edge.
bool TControlMain::eventFilter(QObject *watched, QEvent *event)
{
    // "Сравнение" keeps the lower left corner of the chart.
    if (watched == m_chartView && event->type() == QEvent::Resize)
        m_button1->move(4, m_chartView->height() - m_button1->height() - 4);
    return QMainWindow::eventFilter(watched, event);
}

void TControlMain::ShowErrorBox(const QString &text)
{
    // A hook in the environment takes the place of the message box, so tests can answer without a
    // dialog.
    if (m_env.ErrorBox) {
        m_env.ErrorBox(text);
        return;
    }
    QMessageBox::critical(this, QApplication::applicationDisplayName(), text);
}

TSaveAnswer TControlMain::AskSaveChanges(const QString &text)
{
    // When the environment hook is set, it answers instead of the box.
    if (m_env.SaveChangesBox)
        return m_env.SaveChangesBox(text);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::NoButton, this);
    QPushButton *save = box.addButton(QStringLiteral("Сохранить"), QMessageBox::AcceptRole);
    QPushButton *discard =
        box.addButton(QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter saves and Escape cancels; closing the box without a button, or any other outcome,
    // gives Cancel.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return TSaveAnswer::Save;
    if (box.clickedButton() == discard)
        return TSaveAnswer::Discard;
    return TSaveAnswer::Cancel;
}

bool TControlMain::AskQuestion(const QString &text)
{
    if (m_env.QuestionBox)
        return m_env.QuestionBox(text);
    // Yes is the default button, and only Yes gives true.
    return QMessageBox::question(this, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void TControlMain::RestorePlacement()
{
    const QByteArray geometry = [this] {
        // A missing store, a key that will not open or an empty value falls back to the default
        // size.
        if (!m_env.Placement || !m_env.Placement->OpenKey(false))
            return QByteArray();
        return m_env.Placement->ReadValue(PlacementGeometry).toByteArray();
    }();
    // restoreGeometry can also refuse the saved bytes, and then the default is used as well.
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        return;
    resize(1015, 799);
    // The window is centred on the primary screen's available area, when a screen exists.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TControlMain::SavePlacement()
{
    // Nothing is saved when there is no store or its key cannot be opened.
    if (!m_env.Placement || !m_env.Placement->OpenKey(true))
        return;
    m_env.Placement->WriteValue(PlacementGeometry, saveGeometry());
    m_env.Placement->CloseKey();
}

void TControlMain::closeEvent(QCloseEvent *event)
{
    // This is checked first, so that no save question is asked while a read is running.
    if (m_autoInput->Busy()) {
        // Half way through a read the card is not the analyst's to save or leave: the window
        // closes once the read is over.
        m_closeAfterRead = true;
        statusBar()->showMessage(
            QStringLiteral("Окно закроется по окончании чтения хроматограмм."));
        event->ignore();
        return;
    }
    // A false result from MaybeSaveChanges keeps the window open and leaves the geometry unsaved.
    if (!MaybeSaveChanges()) {
        event->ignore();
        return;
    }
    // The geometry is saved and the help window closed only once the close is certain.
    SavePlacement();
    if (m_helpWindow)
        m_helpWindow->close();
    QMainWindow::closeEvent(event);
}

void TControlMain::ShowHelp(int context)
{
    m_lastHelpContext = context;
    // The help window is created on first use as a child of this window and reused after that.
    if (!m_helpWindow)
        m_helpWindow = new THelpWindow(this);
    m_helpWindow->ShowContext(context);
}

void TControlMain::onContextHelpRequested()
{
    // With no focused widget, or with none in its parent chain carrying the property, the main
    // window's context is used.
    int context = HelpMainWindow;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QVariant v = w->property(HelpContextProperty);
        // The nearest widget with the property wins; for example, focus in the conclusion editor
        // gives its context rather than the main window's.
        if (v.isValid()) {
            context = v.toInt();
            break;
        }
    }
    ShowHelp(context);
}

void TControlMain::onAboutRequested()
{
    // The about dialog receives VersionText and runs modally.
    TFAbout about(VersionText(), this);
    about.exec();
}

void TControlMain::onCompareRequested()
{
    // The comparison form is modal, so this call returns only when the form closes.
    TXImageForm form(this);
    form.exec();
}
