// The main window driven through its actions and widgets: start, open, the tables, the chart,
// exclusion, clipboard, save and reopen, the start step.

#include "app/grid_cells.h"
#include "app/help_window.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "chart/card_chart.h"
#include "chart/limit_labels.h"
#include "common/value_marks.h"
#include "dialogs/about_dialog.h"
#include "dialogs/criteria_dialog.h"
#include "fixtures/old_card_writer.h"
#include "main_window_fixture.h"
#include "shewhart_version.h"
#include "test_common.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolTip>

namespace {

const QList<QList<double>> XValues{{10.1, 10.3, 9.9},
                                   {10.0, 10.2, 10.4},
                                   {9.8, 10.1, 10.0},
                                   {10.2, 10.5, 10.1},
                                   {9.9, 10.0, 10.3}};

QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *a : actions)
        texts << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    return texts;
}

} // namespace

class TstMainWindow : public TWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(true); }
    void cleanup() { tearDownWindow(); }

    void startsWithoutCard()
    {
        TControlMain &w = f->Window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Карты Шухарта : Параметры карты не заданы"));
        QVERIFY(w.GroupBox1()->isHidden());
        QVERIFY(w.GroupBox2()->isHidden());
        QVERIFY(w.MessageErrorBox()->isHidden());
        for (QAction *a :
             {w.PreviewAction, w.PrintAction, w.SaveCardAction, w.PasteConcAction, w.CopyConcAction,
              w.ConcFromChromAction, w.ClearSelectAction, w.CalcAction, w.AutoLoadAction})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        for (QAction *a : {w.SetCardTypeAction, w.OpenCardAction, w.SaveAsAction, w.ImportAction,
                           w.CloseAction, w.AboutAction, w.SettingsAction, w.HelpAction})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY(f->Card->AutoLoadRefresh);
        QCOMPARE(w.PageControl2()->currentIndex(), 0);
        QCOMPARE(w.minimumSize(), QSize(1023, 600));
        // The chromatogram folders beside the program.
        for (int i = 1; i <= 8; ++i)
            QVERIFY(QDir(path(QStringLiteral("prog/Chroms/Chrom%1").arg(i))).exists());
        // File dialogs start in the analyst's home folder, not beside the program.
        QCOMPARE(w.DialogState(TFileDialogKind::CardOpen).InitialDir, QDir::homePath());
        QCOMPARE(w.DialogState(TFileDialogKind::ChromOpen).InitialDir, QDir::homePath());
    }

    void actionTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("key");
        QTest::newRow("card") << "SetCardTypeAction"
                              << "Задать параметры карты"
                              << ""
                              << "Ctrl+K";
        QTest::newRow("open") << "OpenCardAction"
                              << "Открыть карту"
                              << ""
                              << "Ctrl+O";
        QTest::newRow("save") << "SaveCardAction"
                              << "Сохранить карту"
                              << ""
                              << "Ctrl+S";
        QTest::newRow("save as") << "SaveAsAction"
                                 << "Сохранить как.."
                                 << ""
                                 << "";
        QTest::newRow("import") << "ImportAction"
                                << "Импорт карты v.1(*.crd)"
                                << ""
                                << "";
        QTest::newRow("preview") << "PreviewAction"
                                 << "Предварительный просмотр"
                                 << ""
                                 << "";
        QTest::newRow("print") << "PrintAction"
                               << "Печать"
                               << ""
                               << "Ctrl+P";
        QTest::newRow("close") << "CloseAction"
                               << "Выход"
                               << ""
                               << "";
        QTest::newRow("paste") << "PasteConcAction"
                               << "Вставить значение параметра"
                               << ""
                               << "Ctrl+V";
        QTest::newRow("copy") << "CopyConcAction"
                              << "Копировать значение  параметра"
                              << "Копировать значение параметра"
                              << "Ctrl+C";
        QTest::newRow("chrom") << "ConcFromChromAction"
                               << "Параметр из хроматограммы"
                               << ""
                               << "Ctrl+H";
        QTest::newRow("clear") << "ClearSelectAction"
                               << "Удалить выд.данные из таблицы"
                               << ""
                               << "Ctrl+D";
        QTest::newRow("calc") << "CalcAction"
                              << "Расчет"
                              << ""
                              << "Ctrl+R";
        QTest::newRow("auto") << "AutoLoadAction"
                              << "Автоввод данных"
                              << ""
                              << "Ctrl+A";
        QTest::newRow("about") << "AboutAction"
                               << "О программе"
                               << ""
                               << "";
    }
    void actionTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, key);
        auto *a = f->Window().findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->toolTip(), hint.isEmpty() ? caption : hint);
        QCOMPARE(a->shortcut().toString(), key);
        QVERIFY(!a->icon().isNull());
    }

    void menusAndToolbarInOrder()
    {
        TControlMain &w = f->Window();
        const QList<QAction *> menus = w.menuBar()->actions();
        QCOMPARE(menus.size(), 4);
        QCOMPARE(menus[0]->text(), QStringLiteral("Файл"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Правка"));
        QCOMPARE(menus[2]->text(), QStringLiteral("Действие"));
        QCOMPARE(menus[3]->text(), QStringLiteral("?"));
        QCOMPARE(actionNames(menus[0]->menu()->actions()).join(u' '),
                 QStringLiteral("NewCardAction SetCardTypeAction OpenCardAction SaveCardAction "
                                "SaveAsAction ImportAction RecentCardsMenu OverviewAction | N18 | "
                                "PreviewAction "
                                "PrintAction ReportHistoryAction | CloseAction"));
        QCOMPARE(menus[0]->menu()->actions()[6]->text(), QStringLiteral("Недавние карты"));
        QCOMPARE(menus[0]->menu()->actions()[7]->text(), QStringLiteral("Обзор карт…"));
        QCOMPARE(menus[0]->menu()->actions()[9]->text(), QStringLiteral("Настройки"));
        QCOMPARE(actionNames(menus[1]->menu()->actions()).join(u' '),
                 QStringLiteral("UndoAction RedoAction | HistoryAction | PasteConcAction "
                                "CopyConcAction "
                                "ConcFromChromAction ClearSelectAction"));
        QCOMPARE(actionNames(menus[2]->menu()->actions()).join(u' '),
                 QStringLiteral("CalcAction AutoLoadAction | UncertaintyAction | RulesAction "
                                "FixLimitsAction NewStageAction"));
        QCOMPARE(menus[3]->menu()->actions()[0]->text(), QStringLiteral("Справка"));
        QCOMPARE(menus[3]->menu()->actions()[1], w.AboutAction);
        QCOMPARE(
            actionNames(w.ToolBar1->actions()).join(u' '),
            QStringLiteral(
                "SetCardTypeAction OpenCardAction SaveCardAction SaveAsAction | "
                "ConcFromChromAction "
                "AutoLoadAction | ClearSelectAction | PreviewAction PrintAction | CalcAction | "
                "HelpToolAction"));
        QCOMPARE(w.HelpToolAction->toolTip(), QStringLiteral("Справка"));
    }

    void openCardShowsItEverywhere()
    {
        const QString file = WriteCardFile(
            path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues,
            [](TCardDataModule &c) { c.PaspData.Result = QStringLiteral("Стабильно"); });
        f->OpenCard(file);
        TControlMain &w = f->Window();
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::CardOpen);
        QVERIFY(f->Errors.isEmpty());
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("Карты Шухарта :x.crd2 : X-карта (средних):Подгрупп 5x3 : Метан : "
                                "Концентрация : Станд.знач.не заданы"));
        QVERIFY(!w.GroupBox1()->isHidden());
        QVERIFY(w.CalcAction->isEnabled());
        QVERIFY(f->Card->CardIsLoaded);
        QCOMPARE(f->Card->Settings.LastCardFileName, file);
        QCOMPARE(w.ResultEdit()->toPlainText(), QStringLiteral("Стабильно"));

        // Source table: headers, numbers held exactly, shown in the number format.
        TSourceTable *t = w.SourceGrid();
        QCOMPARE(t->columnCount(), 5);
        QCOMPARE(t->GridRowCount(), 6);
        QCOMPARE(t->horizontalHeaderItem(2)->text(), QStringLiteral("X1"));
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QStringLiteral("Выкл"));
        QCOMPARE(t->CellText(2, 1), QStringLiteral("10.1"));
        QCOMPARE(t->DisplayText(2, 1), QStringLiteral("10.100")); // FloatFormat 2
        QCOMPARE(t->DisplayText(0, 3), QStringLiteral("3"));
        QCOMPARE(t->RowTextColor(2), QColor(Qt::black));

        // Results: header, five subgroups, mean and the bold last row.
        TResultGrid *r = w.ResultGrid();
        QCOMPARE(r->GridRowCount(), 8);
        QCOMPARE(r->HeaderText(4), QStringLiteral("S"));
        QCOMPARE(r->CellText(0, 6), QStringLiteral("Сред."));
        QCOMPARE(r->CellText(0, 7), QStringLiteral("Сумм"));
        QVERIFY(r->RowBold(7));
        QVERIFY(!r->RowBold(6));
        QCOMPARE(r->DisplayText(1, 1), QStringLiteral("10.100"));
        // The cells hold the results exactly.
        QCOMPARE(ParseCellNumber(r->CellText(1, 1), QLocale::c()),
                 f->Card->ResultData[1].Calc_Average);
        QCOMPARE(ParseCellNumber(r->CellText(1, 6), QLocale::c()), f->Card->GlobalAverage);
        QCOMPARE(ParseCellNumber(r->CellText(2, 7), QLocale::c()), f->Card->SummaDiapason);
        QCOMPARE(w.Memo1()->toPlainText(),
                 QStringLiteral("X - среднее; R - размах ; R размах в %\n"
                                "S - стандартное отклонение промеж. прецизионности"));

        // Chart: the subgroup means and the limit lines of the calculation.
        TCardChart *c = w.Chart();
        const QList<QPointF> points = c->Points(TChartSeries::ValueSeries);
        QCOMPARE(points.size(), 5);
        FUZZY_COMPARE(points[1].y(), (10.0 + 10.2 + 10.4) / 3);
        QCOMPARE(c->Points(TChartSeries::UCLSeries),
                 (QList<QPointF>{{1, f->Card->UCL}, {5, f->Card->UCL}}));
        QCOMPARE(c->ValueAxisTitle(), QStringLiteral("X"));
        QVERIFY(!w.Button1()->isHidden());
    }

    void cardTypesShowTheirParts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("measures");
        QTest::addColumn<bool>("zones");
        QTest::addColumn<bool>("lcl");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<bool>("rangeBox");
        QTest::addColumn<QString>("header2");
        QTest::newRow("X") << int(TCardType::cardttypeX) << 3 << true << true << false << true
                           << false << "R";
        QTest::newRow("S") << int(TCardType::cardttypeS) << 3 << false << true << false << false
                           << false << "R";
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << 2 << false << false << true
                                << false << false << "Wi";
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << 1 << false << true << true << false
                             << true << "";
    }
    void cardTypesShowTheirParts()
    {
        QFETCH(int, type);
        QFETCH(int, measures);
        QFETCH(bool, zones);
        QFETCH(bool, lcl);
        QFETCH(bool, warning);
        QFETCH(bool, compare);
        QFETCH(bool, rangeBox);
        QFETCH(QString, header2);
        QList<QList<double>> values;
        for (const QList<double> &sub : XValues)
            values << sub.mid(0, measures);
        f->OpenCard(WriteCardFile(path(QStringLiteral("c.crd2")), TCardType(type), values));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TCardChart *c = w.Chart();
        QCOMPARE(c->IsActive(TChartSeries::A1S), zones);
        QCOMPARE(c->IsActive(TChartSeries::C2S), zones);
        QCOMPARE(c->IsActive(TChartSeries::LCLSeries), lcl);
        QCOMPARE(c->IsActive(TChartSeries::UCLPSeries), warning);
        QCOMPARE(c->InLegend(TChartSeries::UCLPSeries), warning);
        QCOMPARE(c->InLegend(TChartSeries::ValueSeries), true);
        QCOMPARE(c->InLegend(TChartSeries::A1S), false);
        QCOMPARE(c->InLegend(TChartSeries::MarkSeries), false);
        QCOMPARE(w.Button1()->isVisible(), compare);
        QCOMPARE(w.StandartControlBox()->isVisible(), rangeBox);
        QCOMPARE(w.ResultGrid()->HeaderText(2), header2);
        QCOMPARE(w.ResultGrid()->isColumnHidden(2), type == int(TCardType::cardttypeXGas));
        QCOMPARE(w.LimitLabels()->OmegaEdit->isVisible(), warning);
        QVERIFY(w.LimitLabels()->UCLEdit->isVisible());
        QVERIFY(w.LimitLabels()->UCLEdit->text().startsWith(
            QStringLiteral("Верхняя контрольная граница(UCL")));
    }

    // A switched-off subgroup keeps its number and so do the others: the table, the results,
    // the chart and the marker all count the card's subgroups.
    void exclusionKeepsTheNumbers()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->item(1, 1)->setCheckState(Qt::Checked); // subgroup 2, as a click does
        QVERIFY(f->Card->SourceData.Data[2].Exclude);
        QCOMPARE(t->DisplayText(0, 1), QStringLiteral("1"));
        QCOMPARE(t->DisplayText(0, 2), QStringLiteral("2"));
        QCOMPARE(t->DisplayText(0, 3), QStringLiteral("3"));
        QCOMPARE(t->RowTextColor(2), QColor(128, 128, 128));
        // Switching off recomputes at once, without automatic calculation too.
        QCOMPARE(w.ResultGrid()->GridRowCount(), 7);
        QCOMPARE(w.ResultGrid()->CellText(0, 1), QStringLiteral("1"));
        QCOMPARE(w.ResultGrid()->CellText(0, 2), QStringLiteral("3"));
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).at(1).x(), 3.0);
        // The marker: none on the excluded row, the running number's point on another.
        t->SetCurrentGridCell(2, 2);
        w.MarkCurrentSubGroup();
        QVERIFY(w.Chart()->Points(TChartSeries::MarkSeries).isEmpty());
        t->SetCurrentGridCell(2, 4);
        w.MarkCurrentSubGroup();
        QCOMPARE(w.Chart()->Points(TChartSeries::MarkSeries).size(), 1);
        QCOMPARE(w.Chart()->Points(TChartSeries::MarkSeries).first().x(), 4.0);
        // With automatic calculation a click recalculates at once.
        f->Card->Settings.AutoCalc = true;
        t->item(1, 1)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.ResultGrid()->GridRowCount(), 8);
    }

    void excludedSubgroupFromFileIsTicked()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues,
                                  [](TCardDataModule &c) { c.SourceData.Data[5].Exclude = true; }));
        TSourceTable *t = f->Window().SourceGrid();
        QVERIFY(t->RowChecked(5));
        QCOMPARE(t->RowTextColor(5), QColor(128, 128, 128));
        QCOMPARE(t->DisplayText(0, 5), QStringLiteral("5"));
        QVERIFY(!t->RowInCalculation(5));
        QVERIFY(t->RowInCalculation(4));
    }

    void pasteAndCopy_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("number") << "12.5"
                                << "12.5" << false;
        // Text that is no number is refused with a message; the cell keeps its value.
        QTest::newRow("not a number") << "abc"
                                      << "10.2" << true;
        // Either separator: a Russian spreadsheet copies a comma.
        QTest::newRow("comma") << "1,5"
                               << "1.5" << false;
    }
    void pasteAndCopy()
    {
        QFETCH(QString, clip);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(3, 2);
        QApplication::clipboard()->setText(clip);
        w.PasteConcAction->trigger();
        QCOMPARE(t->CellText(3, 2), stored);
        QCOMPARE(f->Errors.size(), refused ? 1 : 0);
        QCOMPARE(w.IsModified(), !refused);
        // Pasting does not recalculate, and says so.
        FUZZY_COMPARE(f->Card->SourceData.Data[2].Source[2], 10.2);
        QCOMPARE(w.ResultsStale(), !refused);
        t->setRangeSelected(QTableWidgetSelectionRange(0, 2, 1, 3), true);
        w.CopyConcAction->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("10.1\t10.3\n10\t") + stored);
    }

    void typedValuesAreNumbersOnly()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TSourceTable *t = w.SourceGrid();
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("a7x.2b5"));
        QCOMPARE(editor->text(), QStringLiteral("7.25"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(t->CellText(2, 1), QStringLiteral("7.25")); // committed after the key
        QTRY_VERIFY(!t->findChild<QLineEdit *>());
        f->Card->Settings.AutoCalc = true;
        t->SetCurrentGridCell(2, 2);
        QTest::keyClick(t, Qt::Key_F2);
        editor = t->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("20"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(t->CellText(2, 2), QStringLiteral("20"));
        // Finishing the edit recalculated: the card and the chart have both new values.
        FUZZY_COMPARE(f->Card->SourceData.Data[1].Source[1], 7.25);
        FUZZY_COMPARE(f->Card->SourceData.Data[2].Source[1], 20.0);
        FUZZY_COMPARE(w.Chart()->Points(TChartSeries::ValueSeries)[1].y(),
                      (20.0 + 10.2 + 10.4) / 3);
    }

    void clearSelection()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(2, 1);
        t->setRangeSelected(QTableWidgetSelectionRange(0, 2, 1, 3), true);
        w.ClearSelectAction->trigger();
        // Cleared cells are empty, not 0: their subgroups leave the calculation until filled.
        QCOMPARE(t->CellText(2, 1), QString());
        QCOMPARE(t->CellText(3, 2), QString());
        QCOMPARE(t->CellText(4, 1), QStringLiteral("9.9"));
        QCOMPARE(t->CellText(2, 3), QStringLiteral("9.8"));
        w.CalcAction->trigger();
        QCOMPARE(f->Card->CalcData.SubGroupCount, 3);
        QCOMPARE(t->DisplayText(0, 1), QStringLiteral("1"));
        QVERIFY(!t->RowInCalculation(1));
        QCOMPARE(w.ResultGrid()->CellText(0, 1), QStringLiteral("3"));
    }

    void saveWritesToTheOpenedFileAndReopens()
    {
        const QString file =
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues);
        f->OpenCard(file);
        TControlMain &w = f->Window();
        w.SourceGrid()->SetCellNumber(4, 5, 11.75);
        w.SourceGrid()->SetRowChecked(3, true);
        w.ResultEdit()->setPlainText(QStringLiteral("Процесс стабилен"));
        const std::size_t calls = f->Dialogs.Calls.size();
        w.SaveCardAction->trigger();
        QCOMPARE(f->Dialogs.Calls.size(), calls); // no dialog: the card came from this file
        QVERIFY(f->Errors.isEmpty());

        TWindowFixture other(path(QStringLiteral("other")));
        other.Card->Settings.StartAction = 0;
        other.Window().OpenCardFile(file);
        QCOMPARE(other.Window().SourceGrid()->CellText(4, 5), QStringLiteral("11.75"));
        QVERIFY(other.Window().SourceGrid()->RowChecked(3));
        QCOMPARE(other.Window().ResultEdit()->toPlainText(), QStringLiteral("Процесс стабилен"));
        QCOMPARE(other.Window().ResultGrid()->GridRowCount(), 7);
    }

    void saveAsksForANameUntilOpenedFromFile()
    {
        TControlMain &w = f->Window();
        // A card defined without a file (as the card dialog leaves it).
        f->Card->CardIsAccept = true;
        f->Card->SourceData.CardType = TCardType::cardttypeX;
        f->Card->SourceData.SubGroupCount = 3;
        f->Card->SourceData.MeasureCount = 2;
        w.SyncSourceData(TSyncDirection::ToTable);
        w.RefreshAll();
        w.SourceGrid()->SetCellNumber(2, 1, 5.5);

        const QString first = path(QStringLiteral("new.crd2"));
        f->Dialogs.Answers.push_back({first});
        w.SaveCardAction->trigger();
        QCOMPARE(f->Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(f->Dialogs.Calls[0].Kind, TFileDialogKind::CardSave);
        QCOMPARE(f->Dialogs.Calls[0].StateBefore.FileName, QStringLiteral("test"));
        QVERIFY(QFileInfo::exists(first));
        QCOMPARE(f->Card->Settings.LastCardFileName, first);
        QVERIFY(!f->Card->CardIsLoaded);

        // Asked again; a cancelled dialog writes nothing.
        w.SaveCardAction->trigger();
        QCOMPARE(f->Dialogs.Calls.size(), std::size_t(2));
        QCOMPARE(f->Dialogs.Calls[1].StateBefore.FileName, first);

        auto check = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QVERIFY(check->LoadXMLFile(first));
        FUZZY_COMPARE(check->SourceData.Data[1].Source[1], 5.5);
    }

    void importOfAnOldCard()
    {
        fixtures::OldCard old;
        old.cardType = 0;
        old.subGroupCount = 4;
        old.measureCount = 2;
        for (int i = 0; i < 4; ++i)
            old.values[std::size_t(i)] = {5.0 + i, 5.5 + i};
        old.exclude[2] = true;
        const QString file = path(QStringLiteral("old.crd"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fixtures::writeOldCard(old));
        out.close();

        TControlMain &w = f->Window();
        // A cancelled import changes nothing: the window stays without a card.
        w.ImportAction->trigger();
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::OldCardOpen);
        QVERIFY(w.GroupBox1()->isHidden());

        f->Dialogs.Answers.push_back({file});
        w.ImportAction->trigger();
        QVERIFY(f->Errors.isEmpty());
        QVERIFY(f->Card->CardIsAccept);
        QVERIFY(!f->Card->CardIsLoaded);
        QVERIFY(f->Card->Settings.LastCardFileName
                    .isEmpty()); // an imported card has no file of its own
        QCOMPARE(w.SourceGrid()->GridRowCount(), 5);
        QCOMPARE(w.SourceGrid()->CellText(3, 4), QStringLiteral("8.5"));
        QVERIFY(w.SourceGrid()->RowChecked(3));
        QCOMPARE(w.ResultGrid()->GridRowCount(), 6);
        QVERIFY(w.windowTitle().contains(QStringLiteral("X-карта (средних):Подгрупп 4x2")));
    }

    void failedLoadIsReportedAndShown()
    {
        const QString file = path(QStringLiteral("broken.crd2"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<VANTELORSHUHARDCARD><HEADER>");
        out.close();
        f->OpenCard(file);
        QCOMPARE(f->Errors.size(), 1);
        QVERIFY(f->Errors.first().startsWith(QStringLiteral("Ошибка при загрузке файла карты ") +
                                             file));
        // Nothing of the unreadable file is taken, not even its name: a later "Сохранить"
        // cannot write over it.
        QVERIFY(f->Card->Settings.LastCardFileName.isEmpty());
        QVERIFY(!f->Card->CardIsAccept);
        QVERIFY(f->Window().GroupBox1()->isHidden());
    }

    void startStepWithMissingLastFile()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("cards"))));
        f->Card->Settings.StartAction = 1;
        f->Card->Settings.LastCardFileName = path(QStringLiteral("cards/gone.crd2"));
        int dialogs = 0;
        TControlMain &w = f->Window();
        w.Hooks().CardParamsDialog = [&](QWidget *, bool, bool *) {
            ++dialogs;
            return false;
        };
        w.RunStartStep();
        QVERIFY(f->Card->Settings.LastCardFileName.isEmpty());
        QCOMPARE(dialogs, 1);
        QCOMPARE(w.DialogState(TFileDialogKind::CardOpen).InitialDir,
                 path(QStringLiteral("cards")));
        QVERIFY(w.DialogState(TFileDialogKind::CardOpen).FileName.isEmpty());
        QVERIFY(!f->Card->CardIsAccept);
    }

    void startStepOpensLastFile()
    {
        const QString file =
            WriteCardFile(path(QStringLiteral("last.crd2")), TCardType::cardttypeS, XValues);
        f->Card->Settings.StartAction = 1;
        f->Card->Settings.LastCardFileName = file;
        TControlMain &w = f->Window();
        w.RunStartStep();
        QVERIFY(f->Card->CardIsLoaded);
        QCOMPARE(w.DialogState(TFileDialogKind::CardOpen).FileName, file);
        QVERIFY(w.windowTitle().contains(QStringLiteral("s-карта")));
        QVERIFY(f->Dialogs.Calls.empty());
    }

    void startStepOpenDialog()
    {
        f->Card->Settings.StartAction = 2;
        TControlMain &w = f->Window();
        w.RunStartStep();
        QCOMPARE(f->Dialogs.Calls.size(), std::size_t(1));
        QCOMPARE(f->Dialogs.Calls[0].Kind, TFileDialogKind::CardOpen);
        QVERIFY(!f->Card->CardIsAccept);
    }

    void cardDialogAcceptedRefreshes()
    {
        TControlMain &w = f->Window();
        w.Hooks().CardParamsDialog = [this](QWidget *, bool, bool *) {
            f->Card->CardIsAccept = true;
            f->Card->SourceData.CardType = TCardType::cardttypeR;
            f->Card->SourceData.RInPercent = true;
            f->Card->SourceData.SubGroupCount = 4;
            f->Card->SourceData.MeasureCount = 2;
            return true;
        };
        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_K));
        w.SetCardTypeAction->trigger();
        QVERIFY(!w.GroupBox1()->isHidden());
        QCOMPARE(w.SourceGrid()->GridRowCount(), 5);
        QCOMPARE(w.Chart()->ValueAxisTitle(), QStringLiteral("R%"));
        QVERIFY(w.LimitLabels()->UCLEdit->text().endsWith(u'%'));
    }

    // A saved standard range beyond the card's subgroups (a folder card that has not yet read
    // as many) is shown as saved, not cut to the last subgroup: the edits must not say 10–10
    // for a card that holds 12–15, nor write that back at the first touch.
    void savedRangeBeyondTheSubgroupsIsShownAsSaved()
    {
        QList<QList<double>> values;
        for (int i = 1; i <= 10; ++i)
            values << QList<double>{1.0 + 0.01 * i};
        f->OpenCard(WriteCardFile(path(QStringLiteral("g.crd2")), TCardType::cardttypeXGas, values,
                                  [](TCardDataModule &c) {
                                      c.SourceData.StandartWithDiapason = true;
                                      c.SourceData.StartStandartDiapason = 12;
                                      c.SourceData.EndStandartDiapason = 15;
                                  }));
        TControlMain &w = f->Window();
        QCOMPARE(w.StartDiapasonEdit()->value(), 12);
        QCOMPARE(w.EndDiapasonEdit()->value(), 15);
        w.EndDiapasonEdit()->setValue(14);
        QCOMPARE(f->Card->SourceData.StartStandartDiapason, 12);
        QCOMPARE(f->Card->SourceData.EndStandartDiapason, 14);
    }

    void gasRangeFromSpinEdits()
    {
        QList<QList<double>> values;
        for (int i = 1; i <= 10; ++i)
            values << QList<double>{1.0 + 0.01 * i};
        f->OpenCard(
            WriteCardFile(path(QStringLiteral("g.crd2")), TCardType::cardttypeXGas, values));
        TControlMain &w = f->Window();
        w.StandartDiapason()->click();
        QVERIFY(f->Card->SourceData.StandartWithDiapason);
        w.StartDiapasonEdit()->setValue(7);
        w.EndDiapasonEdit()->setValue(3);
        QCOMPARE(f->Card->SourceData.StartStandartDiapason, 3);
        QCOMPARE(f->Card->SourceData.EndStandartDiapason, 7);
        QCOMPARE(w.StartDiapasonEdit()->value(), 7); // the edits keep what was typed
        w.CalcAction->trigger();
        QCOMPARE(w.StartDiapasonEdit()->value(), 3); // until the window sets them from the card
        QCOMPARE(w.SourceGrid()->RowTextColor(3), QColor(0, 128, 0));
        QVERIFY(w.SourceGrid()->RowItalic(7));
        QCOMPARE(w.SourceGrid()->RowTextColor(8), QColor(Qt::black));
        // Green inside the standard range; outside it black, or red/orange beyond a limit.
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(w.Chart()->PointColor(TChartSeries::ValueSeries, k - 1) == QColor(0, 128, 0),
                     k >= 3 && k <= 7);
        QCOMPARE(w.ResultGrid()->CellText(0, 12), QStringLiteral("СКО"));
        QVERIFY(w.ResultGrid()->isColumnHidden(3));

        // "Диапазон по выделению": from the table's selection.
        w.SourceGrid()->setRangeSelected(QTableWidgetSelectionRange(4, 2, 8, 2), true);
        w.PopupMenu1()->actions().first()->trigger();
        QCOMPARE(f->Card->SourceData.StartStandartDiapason, 5);
        QCOMPARE(f->Card->SourceData.EndStandartDiapason, 9);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("measures");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("valueWidth");
        QTest::addColumn<int>("resultWidth");
        QTest::newRow("m4 f0") << 4 << 0 << 90 << 70;
        QTest::newRow("m1 f6") << 1 << 6 << 360 << 90;
        QTest::newRow("m6 f2") << 6 << 2 << 60 << 70;
    }
    void columnWidths()
    {
        QFETCH(int, measures);
        QFETCH(int, format);
        QFETCH(int, valueWidth);
        QFETCH(int, resultWidth);
        QList<QList<double>> values;
        for (int i = 0; i < 3; ++i)
            values << QList<double>(measures, 1.0 + i);
        f->Card->Settings.FloatFormat = format;
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, values));
        TControlMain &w = f->Window();
        QCOMPARE(w.SourceGrid()->columnWidth(0), 40);
        QCOMPARE(w.SourceGrid()->columnWidth(1), 43);
        QCOMPARE(w.SourceGrid()->columnWidth(2), valueWidth);
        QCOMPARE(w.ResultGrid()->columnWidth(0), 50);
        QCOMPARE(w.ResultGrid()->columnWidth(1), resultWidth);
        QCOMPARE(w.ResultGrid()->columnWidth(4), resultWidth);
        QVERIFY(w.ResultGrid()->columnWidth(5) >= 220);
    }

    void twentyFiveSubgroupsTwoExcluded()
    {
        QList<QList<double>> values;
        for (int i = 1; i <= 25; ++i)
            values << QList<double>{10.0 + (i % 3) * 0.1, 10.0 - (i % 2) * 0.1};
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, values,
                                  [](TCardDataModule &c) {
                                      c.SourceData.Data[4].Exclude = true;
                                      c.SourceData.Data[20].Exclude = true;
                                  }));
        TResultGrid *r = f->Window().ResultGrid();
        QCOMPARE(r->GridRowCount(), 26);
        // Numbered as in the card: 4 and 20 are missing.
        for (int s = 1; s <= 23; ++s)
            QCOMPARE(r->CellText(0, s), QString::number(s < 4 ? s : s < 19 ? s + 1 : s + 2));
        QCOMPARE(r->CellText(0, 24), QStringLiteral("Сред."));
        QCOMPARE(r->CellText(0, 25), QStringLiteral("Сумм"));
        QVERIFY(r->RowBold(25));
    }

    void messagesBoxFollowsTheList()
    {
        TControlMain &w = f->Window();
        f->Card->ErrorMessagesList = QStringLiteral("Файл 1 не прочитан\r\nФайл 2 не прочитан");
        w.UpdateWindowState();
        QVERIFY(!w.MessageErrorBox()->isHidden());
        QVERIFY(w.ErrorMemo()->toPlainText().contains(QStringLiteral("Файл 2 не прочитан")));
        QCOMPARE(w.ErrorMemo()->palette().color(QPalette::Text), QColor(255, 0, 0));
        w.RecalcAndDraw();
        QVERIFY(f->Card->ErrorMessagesList.isEmpty());
        w.UpdateWindowState();
        QVERIFY(w.MessageErrorBox()->isHidden());
    }

    void reportsHideTheMarker_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("entry");
        QTest::newRow("X") << int(TCardType::cardttypeX) << "card";
        QTest::newRow("R") << int(TCardType::cardttypeR) << "card";
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << "spirit";
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << "gas";
    }
    void reportsHideTheMarker()
    {
        QFETCH(int, type);
        QFETCH(QString, entry);
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType(type), XValues));
        TControlMain &w = f->Window();
        QStringList calls;
        auto hook = [&](const QString &name) {
            return [&, name](bool preview) {
                QVERIFY(!w.Chart()->MarkVisible());
                calls << name + (preview ? QStringLiteral(" preview") : QStringLiteral(" print"));
            };
        };
        w.Hooks().PreviewPrint = hook(QStringLiteral("card"));
        w.Hooks().VodkaPreviewPrint = hook(QStringLiteral("spirit"));
        w.Hooks().GasPreviewPrint = hook(QStringLiteral("gas"));
        w.PreviewAction->trigger();
        w.PrintAction->trigger();
        QCOMPARE(calls, (QStringList{entry + QStringLiteral(" preview"),
                                     entry + QStringLiteral(" print")}));
        QVERIFY(w.Chart()->MarkVisible());
    }

    void inertActionsChangeNothing()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        const std::size_t calls = f->Dialogs.Calls.size();
        for (QAction *a : {w.SetCardTypeAction, w.SettingsAction, w.PreviewAction, w.PrintAction})
            a->trigger();
        QCOMPARE(f->Dialogs.Calls.size(), calls);
        QCOMPARE(w.SourceGrid()->CellText(2, 1), QStringLiteral("10.1"));
    }

    void valuesFromChromatogramsFillTheColumn()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        w.Hooks().LoadChromListManual = [this](const QStringList &files, const QString &comp,
                                               int kind) {
            QCOMPARE(comp, QStringLiteral("Метан"));
            QCOMPARE(kind, 0);
            f->Card->ChromFileNameData.clear();
            for (int i = 0; i < files.size(); ++i)
                f->Card->ChromFileNameData.push_back(
                    {files[i], 45000.5 + i, true, 1.23456789 + i, i + 1});
        };
        w.SourceGrid()->SetCurrentGridCell(3, 3);
        // More files than rows below: what finds no row is left out and counted, never written
        // over the last cell.
        f->Dialogs.Answers.push_back({path(QStringLiteral("c.chr")), path(QStringLiteral("a.chr")),
                                      path(QStringLiteral("b.chr")),
                                      path(QStringLiteral("d.chr"))});
        w.ConcFromChromAction->trigger();
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::ChromOpen);
        TSourceTable *t = w.SourceGrid();
        // The cells show the values as read, every digit kept.
        QCOMPARE(t->CellText(3, 3), QStringLiteral("1.23456789"));
        QCOMPARE(t->CellText(3, 4), QStringLiteral("2.23456789"));
        QCOMPARE(t->CellText(3, 5), QStringLiteral("3.23456789"));
        QVERIFY(f->Errors.join(u' ').contains(QStringLiteral("не вошли 1")));
        QCOMPARE(f->Card->SourceData.Data[3].SourceFileNames[2], path(QStringLiteral("a.chr")));
        t->SetCurrentGridCell(3, 3);
        QVERIFY(w.SourceNameDate()->text().startsWith(QStringLiteral("a.chr от ")));
        w.CalcAction->trigger();
        QCOMPARE(f->Card->SourceData.Data[3].Source[2], 1.23456789);
    }

    void contextHelp_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("context");
        QTest::newRow("table") << "SourceGrid" << 103;
        QTest::newRow("conclusion") << "ResultEdit" << 3;
        QTest::newRow("window") << "SourceNameDate" << 255;
    }
    void contextHelp()
    {
        QFETCH(QString, widget);
        QFETCH(int, context);
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *target = w.findChild<QWidget *>(widget);
        QVERIFY(target);
        w.PageControl2()->setCurrentIndex(2);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_F1);
        QCOMPARE(w.LastHelpContext(), context);
        QVERIFY(w.HelpWindow());
        w.HelpAction->trigger();
        QCOMPARE(w.LastHelpContext(), 0);
    }

    void aboutBoxShowsTheBuildVersion()
    {
        // Four numbers, the build's version first: "0.1.0" is "v.0.1.0.0".
        const QString version = TControlMain::VersionText();
        QVERIFY2(QRegularExpression(QStringLiteral("^v\\.\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                     .match(version)
                     .hasMatch(),
                 qPrintable(version));
        QVERIFY(version.startsWith(QStringLiteral("v.") + QStringLiteral(SHEWHART_VERSION)));
        TFAbout about(TControlMain::VersionText());
        QStringList texts;
        for (const QLabel *l : about.findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Карты Шухарта")));
        QVERIFY(texts.contains(TControlMain::VersionText()));
        QVERIFY(texts.contains(QStringLiteral("хроматографических анализов")));
        QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("CloseButton"))->text(),
                 QStringLiteral("Закрыть"));
    }

    void criteriaPictures()
    {
        f->Window(); // registers the resources
        TXImageForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Проверка структур на особые причины"));
        QCOMPARE(form.Tabs()->count(), 8);
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(form.Tabs()->tabText(i - 1), QStringLiteral("Критерий %1").arg(i));
            QSvgRenderer picture(TXImageForm::PicturePath(i));
            QVERIFY2(picture.isValid(), qPrintable(TXImageForm::PicturePath(i)));
        }
        QFile first(TXImageForm::PicturePath(1));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(first.readAll()).contains(QStringLiteral("Одна точка вне зоны А")));
    }

    void helpPagesHaveEveryContext()
    {
        f->Window().ShowHelp(103);
        QTextBrowser *browser = f->Window().HelpWindow()->Browser();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Исходные данные")));
        for (int context : {255, 103, 3}) {
            const QString anchor = QStringLiteral("context-%1").arg(context);
            QVERIFY2(browser->toHtml().contains(anchor), qPrintable(anchor));
        }
    }

    void placementIsKept()
    {
        {
            TControlMain &w = f->Window();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.resize(1100, 700);
            w.move(40, 30);
            w.close();
            f->Main.reset();
        }
        TControlMain &again = f->Window();
        QCOMPARE(again.size(), QSize(1100, 700));
    }
    // One numbering everywhere: a subgroup switched off and one missing a value keep their
    // numbers in the table, and the others keep theirs in the results, the chart, its tip, the
    // marker and the reason question.
    void subgroupsKeepTheCardsNumbersEverywhere()
    {
        f->ReasonAnswers.push_back(QStringLiteral("выброс"));
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues,
                                  [](TCardDataModule &c) {
                                      c.SourceData.Data[4].Source[2] = NoValue; // missing
                                  }));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->item(1, 1)->setCheckState(Qt::Checked); // subgroup 2
        QCOMPARE(f->ReasonAsked, QList<int>{2});
        for (int row = 1; row <= 5; ++row) {
            QCOMPARE(t->DisplayText(0, row), QString::number(row));
            QCOMPARE(t->RowInCalculation(row), row != 2 && row != 4);
        }
        const QStringList shown{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")};
        QStringList results;
        for (int s = 1; s <= 3; ++s)
            results << w.ResultGrid()->CellText(0, s);
        QCOMPARE(results, shown);
        const QList<QPointF> points = w.Chart()->Points(TChartSeries::ValueSeries);
        QStringList xs;
        for (const QPointF &p : points)
            xs << QString::number(p.x());
        QCOMPARE(xs, shown);
        QVERIFY2(w.Chart()->PointTip(5).startsWith(QStringLiteral("Подгруппа 5: ")),
                 qPrintable(w.Chart()->PointTip(5)));
        QVERIFY(w.Chart()->PointTip(3.2).startsWith(QStringLiteral("Подгруппа 3: ")));
        // The limit lines run from the first point to the last.
        QCOMPARE(w.Chart()->Points(TChartSeries::UCLSeries).first().x(), 1.0);
        QCOMPARE(w.Chart()->Points(TChartSeries::UCLSeries).last().x(), 5.0);
        t->SetCurrentGridCell(2, 5);
        w.MarkCurrentSubGroup();
        QCOMPARE(w.Chart()->Points(TChartSeries::MarkSeries), (QList<QPointF>{points.last()}));
        t->SetCurrentGridCell(2, 4);
        w.MarkCurrentSubGroup();
        QVERIFY(w.Chart()->Points(TChartSeries::MarkSeries).isEmpty());
        // A row out of the calculation says why when the mouse rests on its number.
        QVERIFY2(t->RowTipText(4).contains(QStringLiteral("не входит в расчёт")),
                 qPrintable(t->RowTipText(4)));
        QVERIFY(t->RowTipText(2).startsWith(QStringLiteral("Выключена")));
        QVERIFY(t->RowTipText(3).isEmpty());
    }

    // A value typed over a chromatogram's is marked in the table by the cell's colour, and its
    // tip says so, also in a switched-off row (whose tip then holds the note as well).
    void handValuesAreMarkedInTheTable()
    {
        const QString a = path(QStringLiteral("a.chr"));
        QVERIFY(testutil::writeFile(a, "not read here"));
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues,
                                  [&](TCardDataModule &c) {
                                      c.SourceData.Data[1].SourceFileNames[2] = a;
                                      c.SourceData.Data[2].SourceFileNames[2] = a;
                                  }));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(3, 1);
        QVERIFY(t->SetCellByHand(3, 1, 10.75)); // over the chromatogram's value
        // The chromatogram field under the table says so at once.
        QVERIFY2(w.SourceNameDate()->text().startsWith(QStringLiteral("Введено вручную")),
                 qPrintable(w.SourceNameDate()->text()));
        QVERIFY(t->SetCellByHand(2, 3, 9.5)); // a cell without a chromatogram: not marked
        QVERIFY(t->CellByHand(3, 1));
        QVERIFY(!t->CellByHand(2, 3));
        QVERIFY(!t->CellByHand(3, 2));
        t->SetCurrentGridCell(4, 5);
        t->clearSelection();
        t->viewport()->repaint();
        const QImage image = t->viewport()->grab().toImage();
        const auto inside = [&](int col, int row) {
            const QRect r = t->visualRect(t->model()->index(row - 1, col));
            return image.pixelColor(r.right() - 3, r.bottom() - 3);
        };
        QCOMPARE(inside(3, 1), HandValueColor());
        QCOMPARE(inside(3, 2), inside(4, 1));
        QVERIFY(inside(2, 3) != HandValueColor());

        const auto tipAt = [&](int col, int row) {
            const QRect cell = t->visualRect(t->model()->index(row - 1, col));
            QHelpEvent help(QEvent::ToolTip, cell.center(),
                            t->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(t->viewport(), &help);
            const QString text = QToolTip::text();
            QToolTip::hideText();
            return text;
        };
        QVERIFY2(tipAt(3, 1).startsWith(
                     QStringLiteral("Введено вручную вместо значения хроматограммы a.chr")),
                 qPrintable(tipAt(3, 1)));
        t->item(0, 1)->setCheckState(Qt::Checked); // subgroup 1 switched off
        const QString tip = tipAt(3, 1);
        QVERIFY2(tip.startsWith(QStringLiteral("Выключена")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Введено вручную вместо значения хроматограммы")),
                 qPrintable(tip));
    }

    // The notes of the results table are not cut off: in the window as it first opens (the
    // number format of the settings; six decimals take a wider window) the note column lies
    // inside the table and is as wide as its longest note.
    void resultNotesAreNotCutOff_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("windowWidth"); // 0: as it first opens
        QTest::newRow("mean card") << int(TCardType::cardttypeX) << 2 << 0;
        QTest::newRow("mean card, six decimals") << int(TCardType::cardttypeX) << 6 << 1100;
        QTest::newRow("spirit card") << int(TCardType::cardttypeRSpirt) << 2 << 0;
        QTest::newRow("gas card") << int(TCardType::cardttypeXGas) << 2 << 0;
    }
    void resultNotesAreNotCutOff()
    {
        QFETCH(int, type);
        QFETCH(int, format);
        QFETCH(int, windowWidth);
        const auto cardType = TCardType(type);
        const int m = cardType == TCardType::cardttypeXGas ? 1 : 2;
        QList<QList<double>> values;
        for (int i = 0; i < 20; ++i)
            values << QList<double>(m, 10.0 + 0.1 * (i % 3));
        values[5] = QList<double>(m, 30.0);
        if (m == 2)
            values[7] = {10.0, 14.0};
        f->Card->Settings.FloatFormat = format;
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), cardType, values));
        TControlMain &w = f->Window();
        if (windowWidth > 0)
            w.resize(windowWidth, w.height());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PageControl2()->setCurrentIndex(1);
        QApplication::processEvents();
        TResultGrid *r = w.ResultGrid();
        const QFontMetrics metrics(r->font());
        int widest = 0;
        for (int row = 1; row <= r->rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(r->CellText(5, row)));
        QVERIFY2(widest > 100, "a note is shown");
        QVERIFY2(r->columnWidth(5) >= widest + 6,
                 qPrintable(QStringLiteral("%1 < %2").arg(r->columnWidth(5)).arg(widest)));
        QVERIFY2(r->columnViewportPosition(5) + r->columnWidth(5) <= r->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3")
                                .arg(r->columnViewportPosition(5))
                                .arg(r->columnWidth(5))
                                .arg(r->viewport()->width())));
        // Every number stays readable.
        for (int col = 1; col <= 4; ++col) {
            if (r->isColumnHidden(col))
                continue;
            for (int row = 1; row <= r->rowCount(); ++row)
                QVERIFY2(metrics.horizontalAdvance(r->DisplayText(col, row)) < r->columnWidth(col),
                         qPrintable(r->DisplayText(col, row)));
        }
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
