// The main window's actions, menus and toolbar.

#include "app/main_window.h"

#include "app/card_overview_window.h"
#include "app/path_texts.h"
#include "card/card_data_module.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Builds a QAction owned by parent, so it is deleted with the window. The tooltip falls back to
// the caption when no hint is given, and the status tip copies the tooltip. An icon is loaded only
// for a non-empty name, and a shortcut is set only for a non-empty key. For example,
// ("CalcAction", "Расчет", "calc", Ctrl+R) gives the tooltip "Расчет" and the icon
// ":/icons/calc.svg".
QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &icon,
                    const QKeySequence &key = {}, const QString &hint = {})
{
    auto *action = new QAction(caption, parent);
    // The object name tells apart actions that share a caption, such as the three "Справка"
    // actions below.
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    // Copying the final tooltip means a custom hint shows both on hover and in the status bar.
    action->setStatusTip(action->toolTip());
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

} // namespace

// Creates every action and connects its triggered signal. BuildMenusAndToolbar places the action
// pointers set here, so this method must run before it.
void TControlMain::BuildActions()
{
    BuildUndoActions();
    // NewCardAction and SetCardTypeAction both lead to RunCardParamsDialog, with true and false
    // respectively. A new card first asks about unsaved changes and starts from a reset card.
    NewCardAction = makeAction(this, "NewCardAction", QStringLiteral("Новая карта"),
                               QStringLiteral("card_params"), QKeySequence(Qt::CTRL | Qt::Key_N),
                               QStringLiteral("Создать новую карту"));
    SetCardTypeAction =
        makeAction(this, "SetCardTypeAction", QStringLiteral("Задать параметры карты"),
                   QStringLiteral("card_params"), QKeySequence(Qt::CTRL | Qt::Key_K));
    OpenCardAction = makeAction(this, "OpenCardAction", QStringLiteral("Открыть карту"),
                                QStringLiteral("open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveCardAction = makeAction(this, "SaveCardAction", QStringLiteral("Сохранить карту"),
                                QStringLiteral("save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsAction = makeAction(this, "SaveAsAction", QStringLiteral("Сохранить как.."),
                              QStringLiteral("save_as"));
    ImportAction = makeAction(this, "ImportAction", QStringLiteral("Импорт карты v.1(*.crd)"),
                              QStringLiteral("import"));
    OverviewAction =
        makeAction(this, "OverviewAction", QStringLiteral("Обзор карт…"), QStringLiteral("open"),
                   {}, QStringLiteral("Состояние многих карт в одной таблице"));
    SettingsAction =
        makeAction(this, "N18", QStringLiteral("Настройки"), QStringLiteral("settings"));
    PreviewAction = makeAction(this, "PreviewAction", QStringLiteral("Предварительный просмотр"),
                               QStringLiteral("preview"));
    PrintAction = makeAction(this, "PrintAction", QStringLiteral("Печать"), QStringLiteral("print"),
                             QKeySequence(Qt::CTRL | Qt::Key_P));
    CloseAction = makeAction(this, "CloseAction", QStringLiteral("Выход"), QStringLiteral("exit"));
    PasteConcAction =
        makeAction(this, "PasteConcAction", QStringLiteral("Вставить значение параметра"),
                   QStringLiteral("paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    CopyConcAction =
        makeAction(this, "CopyConcAction", QStringLiteral("Копировать значение  параметра"),
                   QStringLiteral("copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                   QStringLiteral("Копировать значение параметра"));
    ConcFromChromAction =
        makeAction(this, "ConcFromChromAction", QStringLiteral("Параметр из хроматограммы"),
                   QStringLiteral("from_chrom"), QKeySequence(Qt::CTRL | Qt::Key_H));
    ClearSelectAction =
        makeAction(this, "ClearSelectAction", QStringLiteral("Удалить выд.данные из таблицы"),
                   QStringLiteral("clear"), QKeySequence(Qt::CTRL | Qt::Key_D));
    CalcAction = makeAction(this, "CalcAction", QStringLiteral("Расчет"), QStringLiteral("calc"),
                            QKeySequence(Qt::CTRL | Qt::Key_R));
    AutoLoadAction = makeAction(this, "AutoLoadAction", QStringLiteral("Автоввод данных"),
                                QStringLiteral("auto_load"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // An empty icon name leaves this action without an icon. It sits only in the "Действие" menu.
    UncertaintyAction = makeAction(
        this, "UncertaintyAction", QStringLiteral("Неопределённость измерений…"), QString(),
        QKeySequence(Qt::CTRL | Qt::Key_U),
        QStringLiteral("Неопределённость результатов по данным карты, стандартным образцам и "
                       "проверкам квалификации"));
    AboutAction =
        makeAction(this, "AboutAction", QStringLiteral("О программе"), QStringLiteral("about"));
    HelpAction = makeAction(this, "HelpAction", QStringLiteral("Справка"), QStringLiteral("help"));
    // This is a separate action with the same caption and handler as HelpAction. The menu uses
    // HelpAction and the toolbar uses this one.
    HelpToolAction =
        makeAction(this, "HelpToolAction", QStringLiteral("Справка"), QStringLiteral("help"));
    // The F1 action is placed in no menu or toolbar.
    ContextHelpAction = makeAction(this, "ContextHelpAction", QStringLiteral("Справка"), QString(),
                                   QKeySequence(Qt::Key_F1));
    ContextHelpAction->setShortcutContext(Qt::WindowShortcut);
    // Adding it to the window itself makes F1 work anywhere inside this window, under
    // WindowShortcut context.
    addAction(ContextHelpAction);

    connect(NewCardAction, &QAction::triggered, this, &TControlMain::onNewCardRequested);
    connect(SetCardTypeAction, &QAction::triggered, this, &TControlMain::onCardParamsRequested);
    connect(OpenCardAction, &QAction::triggered, this, &TControlMain::onOpenCardRequested);
    connect(SaveCardAction, &QAction::triggered, this, &TControlMain::onSaveCardRequested);
    connect(SaveAsAction, &QAction::triggered, this, &TControlMain::onSaveAsRequested);
    connect(ImportAction, &QAction::triggered, this, &TControlMain::onImportRequested);
    connect(OverviewAction, &QAction::triggered, this, &TControlMain::ShowCardOverview);
    connect(SettingsAction, &QAction::triggered, this, &TControlMain::onSettingsRequested);
    connect(PreviewAction, &QAction::triggered, this, &TControlMain::onPreviewRequested);
    connect(PrintAction, &QAction::triggered, this, &TControlMain::onPrintRequested);
    // Exit goes through QWidget::close, so it passes through the same close handling as closing
    // the window frame.
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);
    connect(PasteConcAction, &QAction::triggered, this, &TControlMain::onPasteConcRequested);
    connect(CopyConcAction, &QAction::triggered, this, &TControlMain::onCopyConcRequested);
    connect(ConcFromChromAction, &QAction::triggered, this,
            &TControlMain::onConcFromChromRequested);
    connect(ClearSelectAction, &QAction::triggered, this, &TControlMain::onClearSelectRequested);
    connect(CalcAction, &QAction::triggered, this, &TControlMain::onCalcRequested);
    connect(AutoLoadAction, &QAction::triggered, this, &TControlMain::onAutoLoadRequested);
    connect(UncertaintyAction, &QAction::triggered, this, &TControlMain::ShowUncertaintyWindow);
    connect(AboutAction, &QAction::triggered, this, &TControlMain::onAboutRequested);
    // The lambdas drop the triggered signal's checked flag and always open help with 0.
    connect(HelpAction, &QAction::triggered, this, [this] { ShowHelp(0); });
    connect(HelpToolAction, &QAction::triggered, this, [this] { ShowHelp(0); });
    connect(ContextHelpAction, &QAction::triggered, this, &TControlMain::onContextHelpRequested);
    BuildRuleActions();
    // Built without makeAction, so it gets no icon and no tooltip, only a status tip. Its
    // Ctrl+Shift+H stays distinct from the Ctrl+H of ConcFromChromAction.
    HistoryAction = new QAction(QStringLiteral("История изменений"), this);
    HistoryAction->setObjectName(QStringLiteral("HistoryAction"));
    HistoryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    HistoryAction->setStatusTip(QStringLiteral("Кто, когда, что и почему изменил в карте"));
    // A direct connection would pass the signal's bool as ShowHistoryWindow's int subgroup. The
    // lambda calls it with its default argument instead.
    connect(HistoryAction, &QAction::triggered, this, [this] { ShowHistoryWindow(); });
    ReportHistoryAction = new QAction(QStringLiteral("История изменений в отчёте"), this);
    ReportHistoryAction->setObjectName(QStringLiteral("ReportHistoryAction"));
    // Checkable, with no triggered handler here: the action only carries an on/off state.
    ReportHistoryAction->setCheckable(true);
}

// Builds four menus and one fixed toolbar of 24×24 icons from the actions made in BuildActions. An
// action placed both in a menu and on the toolbar is the same object, so its enabled and checked
// state shows in both.
void TControlMain::BuildMenusAndToolbar()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = bar->addMenu(QStringLiteral("Файл"));
    file->addActions({NewCardAction, SetCardTypeAction, OpenCardAction, SaveCardAction,
                      SaveAsAction, ImportAction});
    m_recentMenu = file->addMenu(QStringLiteral("Недавние карты"));
    m_recentMenu->setObjectName(QStringLiteral("RecentCardsMenu"));
    // The menu and its menu action carry the same object name.
    m_recentMenu->menuAction()->setObjectName(QStringLiteral("RecentCardsMenu"));
    // Filled right after m_recentMenu is set. Calls to UpdateRecentMenu before this point return
    // at the null check.
    UpdateRecentMenu();
    file->addAction(OverviewAction);
    file->addSeparator();
    file->addAction(SettingsAction);
    file->addSeparator();
    file->addActions({PreviewAction, PrintAction, ReportHistoryAction});
    file->addSeparator();
    file->addAction(CloseAction);
    QMenu *edit = bar->addMenu(QStringLiteral("Правка"));
    edit->addActions({UndoAction, RedoAction});
    edit->addSeparator();
    edit->addAction(HistoryAction);
    edit->addSeparator();
    edit->addActions({PasteConcAction, CopyConcAction, ConcFromChromAction, ClearSelectAction});
    QMenu *action = bar->addMenu(QStringLiteral("Действие"));
    action->addActions({CalcAction, AutoLoadAction});
    action->addSeparator();
    action->addAction(UncertaintyAction);
    action->addSeparator();
    action->addActions({RulesAction, FixLimitsAction, NewStageAction});
    // The help menu's title is just "?".
    QMenu *help = bar->addMenu(QStringLiteral("?"));
    help->addActions({HelpAction, AboutAction});

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->addActions({SetCardTypeAction, OpenCardAction, SaveCardAction, SaveAsAction});
    ToolBar1->addSeparator();
    ToolBar1->addActions({ConcFromChromAction, AutoLoadAction});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ClearSelectAction);
    ToolBar1->addSeparator();
    ToolBar1->addActions({PreviewAction, PrintAction});
    ToolBar1->addSeparator();
    ToolBar1->addAction(CalcAction);
    ToolBar1->addSeparator();
    ToolBar1->addAction(HelpToolAction);
}

// Rebuilds the recent-cards submenu from Settings.RecentCards, keeping the list's order. It is
// called again after each open, save and removal of a missing card.
void TControlMain::UpdateRecentMenu()
{
    if (!m_recentMenu)
        return;
    // clear() drops the actions of the previous build before new ones are added.
    m_recentMenu->clear();
    const QStringList &cards = m_card.Settings.RecentCards;
    // DistinctPathTexts is indexed in parallel with cards, so it must return at least one text per
    // path.
    const QStringList texts = DistinctPathTexts(cards);
    for (int k = 0; k < cards.size(); ++k) {
        const QString file = cards.at(k);
        // "&1 name" for the keyboard, the full path as the tip.
        QString text = texts.at(k);
        // The number k+1 becomes the keyboard mnemonic, and an '&' inside the name is doubled so
        // it shows literally. For example, the first card "A&B" reads "&1 A&&B" and is shown as "1
        // A&B".
        QAction *a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(
            text.replace(QLatin1Char('&'), QStringLiteral("&&"))));
        a->setToolTip(QDir::toNativeSeparators(file));
        a->setStatusTip(QDir::toNativeSeparators(file));
        // The raw path is kept as the action's data, while the tips show it with native
        // separators.
        a->setData(file);
        // The path is captured by value, so each entry opens its own file even after the list
        // changes. OpenRecentCard drops a missing file from the list and rebuilds this menu.
        connect(a, &QAction::triggered, this, [this, file] { OpenRecentCard(file); });
    }
    // QMenu hides action tooltips unless told otherwise; here they show the full path.
    m_recentMenu->setToolTipsVisible(true);
    // An empty list leaves the submenu disabled rather than empty and clickable.
    m_recentMenu->setEnabled(!cards.isEmpty());
}

// Creates the overview window once and reuses it on later calls, which only show it, raise it and
// focus it.
void TControlMain::ShowCardOverview()
{
    if (!m_overviewWindow) {
        m_overviewWindow = new TCardOverviewWindow(m_card.Settings, this);
        // The main window's own open path: it asks about unsaved changes first.
        connect(m_overviewWindow, &TCardOverviewWindow::openCardRequested, this,
                [this](const QString &file) {
                    // OpenRecentCard checks that the file exists and calls MaybeSaveChanges before
                    // loading; afterwards the main window comes to the front.
                    OpenRecentCard(file);
                    raise();
                    activateWindow();
                });
    }
    m_overviewWindow->show();
    m_overviewWindow->raise();
    m_overviewWindow->activateWindow();
}

// Returns null until ShowCardOverview has run at least once.
TCardOverviewWindow *TControlMain::OverviewWindow() const
{
    return m_overviewWindow;
}
