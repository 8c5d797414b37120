// The analyst's work in the main window is never lost, undone or silently changed: switched-off
// subgroups and hand values across refills and restarts, no refill of an unchanged folder, zoom
// while the folder refills, no overwrite of typed values without a question, the question before
// unsaved work is dropped, saves going to the right file, numbers kept as typed, results marked
// stale.

#include "app/source_table.h"
#include "card/safe_file.h"
#include "chart/card_chart.h"
#include "chart/chart_view.h"
#include "fixtures/chrom_writer.h"
#include "main_window_fixture.h"
#include "test_common.h"
#include "window_chroms.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QXYSeries>
#include <QtTest>

namespace {

using namespace windowtest;

} // namespace

class TstAnalystWork : public TWindowTest
{
    Q_OBJECT

private:
    // A mean card of subgroups of 2 following `dir` (as many subgroups as the folder gives).
    QString folderCard(const QString &dir, TCardType type = TCardType::cardttypeX, int m = 2)
    {
        return WriteCardFile(path(QStringLiteral("folder.crd2")), type, {{0.0, 0.0}},
                             [&](TCardDataModule &c) {
                                 c.SourceData.MeasureCount = m;
                                 c.PaspData.DataInputType = TDataInputType::Folder;
                                 c.PaspData.AutoAddChroms = true;
                                 c.PaspData.ChromDir = dir;
                                 c.PaspData.SubGroupCountOnChroms = true;
                                 c.PaspData.ConcIndex = 0;
                                 c.PaspData.XGasCardType = TChromKind::Analyses; // analyses only
                                 c.PaspData.ChromTypeForAll = true;
                             });
    }

    // The program closed and started again on the same files: a new card module and window.
    void restart()
    {
        f.reset();
        f = std::make_unique<TWindowFixture>(m_tmp->path());
    }

private slots:
    void init() { setUpWindow(false); }
    void cleanup() { tearDownWindow(); }

    // "Выкл" and its note stay with the subgroup while its chromatograms stay the same: after a
    // refill for a new file, after a save and a restart, and after "Автоввод данных".
    void switchedOffSubgroupStaysOff_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a new file arrives") << "new file";
        QTest::newRow("save and restart") << "restart";
        QTest::newRow("Автоввод данных") << "autoload";
    }
    void switchedOffSubgroupStaysOff()
    {
        QFETCH(QString, then);
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        const QString card = folderCard(dir);
        openShown(card);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        f->ReasonAnswers.push_back(QStringLiteral("пузырь в дозаторе"));
        f->Window().SourceGrid()->item(1, 1)->setCheckState(Qt::Checked); // subgroup 2
        QVERIFY(f->Card->SourceData.Data[2].Exclude);
        f->Window().CalcAction->trigger();
        const double clWithout = f->Card->CL;
        FUZZY_COMPARE(clWithout, (valueOf(0) + valueOf(1) + valueOf(4) + valueOf(5)) / 4);

        if (then == QLatin1String("new file")) {
            QVERIFY(writeFolder(dir, 6, 2));
            f->Window().DirChangeTimerTimer();
            QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        } else if (then == QLatin1String("restart")) {
            f->Window().SaveCardAction->trigger();
            QVERIFY(!f->Window().IsModified());
            restart();
            openShown(card);
        } else {
            f->Window().AutoLoadAction->trigger();
        }
        const TSubGroupData &sub = f->Card->SourceData.Data[2];
        QVERIFY(sub.Exclude);
        QCOMPARE(sub.ExcludeReason, QStringLiteral("пузырь в дозаторе"));
        QCOMPARE(f->Window().SourceGrid()->item(1, 1)->checkState(), Qt::Checked);
        QVERIFY(!f->Card->SourceData.Data[1].Exclude);
        if (then != QLatin1String("new file"))
            FUZZY_COMPARE(f->Card->CL, clWithout);
    }

    // A subgroup whose chromatograms changed (one of them removed from the folder) is not
    // switched on behind the analyst's back: the subgroup holding the rest of them stays off,
    // noted as changed, the messages say so and the card is marked changed.
    void subgroupWhoseFilesChangedStaysOffNoted()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        f->Window().SourceGrid()->item(0, 1)->setCheckState(Qt::Checked); // subgroup 1
        QVERIFY(f->Card->SourceData.Data[1].Exclude);
        f->Window().SaveCardAction->trigger();
        QVERIFY(!f->Window().IsModified());
        QVERIFY(QFile::remove(dir + QStringLiteral("/c000.chr")));
        QVERIFY(writeFolder(dir, 6, 1));
        f->Window().DirChangeTimerTimer();
        const TMeasure &src = f->Card->SourceData;
        QVERIFY(src.Data[1].Exclude); // c001, c002: c001 is left of its set
        QVERIFY(src.Data[1].ExcludeSetChanged);
        QVERIFY(!src.Data[2].Exclude);
        QVERIFY(f->Window().ErrorMemo()->toPlainText().contains(
            QStringLiteral("Набор хроматограмм выключенной подгруппы 1 изменился")));
        QVERIFY(f->Window().IsModified());
        // Switched on by the analyst, it stays on.
        f->Window().SourceGrid()->item(0, 1)->setCheckState(Qt::Unchecked);
        QVERIFY(writeFolder(dir, 7, 2));
        f->Window().DirChangeTimerTimer();
        QVERIFY(!src.Data[1].Exclude);
        QVERIFY(!src.Data[1].ExcludeSetChanged);
    }

    // A value typed into a folder card's cell stays while the cell's chromatogram is the same.
    void handValueKeptWhileItsChromatogramIsTheSame()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        TSourceTable *t = f->Window().SourceGrid();
        QVERIFY(t->SetCellByHand(3, 2, 12.25)); // subgroup 2, X2
        QVERIFY(f->Window().IsModified());
        QVERIFY(writeFolder(dir, 6, 2));
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(t->CellText(3, 2), QStringLiteral("12.25"));
        QVERIFY(f->Card->SourceData.Data[2].SourceByHand[2]);
        // The tip says the value was typed over the chromatogram's.
        t->SetCurrentGridCell(3, 2);
        QVERIFY(f->Window().SourceNameDate()->text().startsWith(
            QStringLiteral("Введено вручную вместо значения хроматограммы ")));
    }

    // Files the card does not take (a calibration, one file more than the card holds) make no
    // refill, no redraw: the timer looks at the folder and leaves the card alone.
    void unchangedFolderIsNotRefilled_data()
    {
        QTest::addColumn<bool>("calibration");
        QTest::newRow("one file more than the card holds") << false;
        QTest::newRow("a calibration in the folder") << true;
    }
    void unchangedFolderIsNotRefilled()
    {
        QFETCH(bool, calibration);
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        if (calibration)
            QVERIFY(writeChrom(dir + QStringLiteral("/cal.chr"), 3.0, 50, {.Calibration = true}));
        else
            QVERIFY(writeFolder(dir, 6, 1));
        openShown(folderCard(dir));
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        const int reads = f->Card->ChromFileReads;
        QVERIFY(reads > 0);
        f->Window().ChartView()->CardChart()->zoomIn(QRectF(10, 10, 50, 50));
        const QList<QPointF> points = f->Window().Chart()->Points(TChartSeries::ValueSeries);
        for (int step = 0; step < 5; ++step)
            f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->ChromFileReads, reads);
        QVERIFY(!f->Window().IsModified());
        // Not redrawn: the zoom the analyst chose stays.
        QVERIFY(f->Window().Chart()->isZoomed());
        QCOMPARE(f->Window().Chart()->Points(TChartSeries::ValueSeries), points);
    }

    // Dragging a zoom rectangle while new files arrive and the chart is redrawn: no crash, and
    // the chart ends with every point.
    void zoomWhileTheFolderRefills()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        TChartView *view = f->Window().ChartView();
        QWidget *vp = view->viewport();
        for (int k = 6; k < 26; k += 2) {
            const QPoint from(vp->width() / 4, vp->height() / 4);
            const QPoint to(vp->width() * 3 / 4, vp->height() * 3 / 4);
            QTest::mousePress(vp, Qt::LeftButton, {}, from);
            QTest::mouseMove(vp, (from + to) / 2);
            QVERIFY(writeFolder(dir, k, 2));
            f->Window().DirChangeTimerTimer();
            QTest::mouseMove(vp, to);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
            QTest::qWait(20);
            f->Window().CalcAction->trigger();
        }
        QCOMPARE(f->Card->SourceData.SubGroupCount, 13);
        QCOMPARE(f->Window().Chart()->Points(TChartSeries::ValueSeries).size(), 13);
    }

    // The tip under the mouse names the subgroup and its value (and its note beyond a limit);
    // away from the points there is none.
    void pointTipUnderTheMouse()
    {
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2}, {3, 4}, {5, 6}, {2, 3}}));
        TChartView *view = f->Window().ChartView();
        TCardChart *chart = view->CardChart();
        const QPointF second = chart->Points(TChartSeries::ValueSeries).at(1);
        const QPointF inChart =
            chart->mapToPosition(second, chart->Series(TChartSeries::ValueSeries));
        const QPoint at = view->mapFromScene(chart->mapToScene(inChart));
        QCOMPARE(view->TipAt(at + QPoint(3, -2)), QStringLiteral("Подгруппа 2: 3.5"));
        QVERIFY(view->TipAt(at + QPoint(40, 40)).isEmpty());
        // The mouse resting there shows it.
        QTest::mouseMove(view->viewport(), at + QPoint(1, 1));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Подгруппа 2: 3.5"));
        // …and keeps it when the tip request comes after the mouse rests (the chart's scene,
        // having no tips of its own, used to hide it).
        const QPoint vpPos = at + QPoint(1, 1);
        QHelpEvent help(QEvent::ToolTip, vpPos, view->viewport()->mapToGlobal(vpPos));
        QApplication::sendEvent(view->viewport(), &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("Подгруппа 2: 3.5"));
        QVERIFY(QToolTip::isVisible());
    }

    // "Автоввод данных" (Ctrl+A) on a card of picked files never writes over a hand value
    // without a question naming how many will change, and never zeroes a cell without a file.
    void autoLoadAsksBeforeReplacingHandValues_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    void autoLoadAsksBeforeReplacingHandValues()
    {
        QFETCH(bool, answer);
        const QString a = path(QStringLiteral("a.chr"));
        QVERIFY(writeChrom(a, 2.0, 1));
        openShown(WriteCardFile(
            path(QStringLiteral("x.crd2")), TCardType::cardttypeX, {{2, 3}, {4, 5}},
            [&](TCardDataModule &c) { c.SourceData.Data[1].SourceFileNames[1] = a; }));
        TSourceTable *t = f->Window().SourceGrid();
        QVERIFY(t->SetCellByHand(2, 1, 2.5)); // typed over the chromatogram's 2
        t->SetCurrentGridCell(2, 1);
        QCOMPARE(f->Window().SourceNameDate()->text().startsWith(
                     QStringLiteral("Введено вручную вместо значения хроматограммы ")),
                 true);
        f->QuestionAnswers.push_back(answer);
        f->Window().AutoLoadAction->trigger();
        QCOMPARE(f->Questions.size(), 1);
        QVERIFY2(f->Questions.first().contains(QStringLiteral("1")),
                 qPrintable(f->Questions.first()));
        QCOMPARE(t->CellText(2, 1), answer ? QStringLiteral("2") : QStringLiteral("2.5"));
        // Cells without a chromatogram keep their values.
        QCOMPARE(t->CellText(3, 1), QStringLiteral("3"));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("4"));
        QCOMPARE(t->CellText(3, 2), QStringLiteral("5"));
    }

    // Typed values, ticks and the conclusion are not dropped without "Сохранить изменения …?":
    // on closing, opening another card (also from the recent list), importing, a new card.
    void unsavedChangesAreAskedFor_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("change"); // 0 typed value, 1 tick, 2 conclusion
        QTest::newRow("close, typed value") << "close" << 0;
        QTest::newRow("open, tick") << "open" << 1;
        QTest::newRow("recent, conclusion") << "recent" << 2;
        QTest::newRow("import, typed value") << "import" << 0;
        QTest::newRow("new card, tick") << "new" << 1;
    }
    void unsavedChangesAreAskedFor()
    {
        QFETCH(QString, action);
        QFETCH(int, change);
        const QString other = WriteCardFile(path(QStringLiteral("other.crd2")),
                                            TCardType::cardttypeX, {{7, 8}, {9, 9}});
        const QString file =
            WriteCardFile(path(QStringLiteral("c.crd2")), TCardType::cardttypeX, {{1, 2}, {3, 4}});
        f->OpenCard(other);
        openShown(file);
        TControlMain &w = f->Window();
        bool dialogRan = false;
        w.Hooks().CardParamsDialog = [&](QWidget *, bool, bool *) {
            dialogRan = true;
            return false;
        };
        QVERIFY(!w.IsModified());
        QVERIFY(!w.windowTitle().contains(QLatin1Char('*')));
        if (change == 0)
            QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 1.5));
        else if (change == 1)
            w.SourceGrid()->item(1, 1)->setCheckState(Qt::Checked);
        else
            w.ResultEdit()->setPlainText(QStringLiteral("В норме"));
        QVERIFY(w.IsModified());
        QVERIFY2(w.windowTitle().contains(QStringLiteral("c.crd2*")), qPrintable(w.windowTitle()));

        const auto run = [&] {
            if (action == QLatin1String("close"))
                return w.close();
            if (action == QLatin1String("open")) {
                f->Dialogs.Answers.push_back({other});
                w.OpenCardAction->trigger();
            } else if (action == QLatin1String("recent")) {
                w.RecentMenu()->actions().at(1)->trigger(); // other.crd2
            } else if (action == QLatin1String("import")) {
                f->Dialogs.Answers.push_back({});
                w.ImportAction->trigger();
            } else {
                w.NewCardAction->trigger();
            }
            return true;
        };
        // "Отмена": everything stays, nothing else happens.
        f->SaveAnswers.push_back(TSaveAnswer::Cancel);
        const std::size_t dialogs = f->Dialogs.Calls.size();
        run();
        QCOMPARE(f->SaveQuestions.size(), 1);
        QCOMPARE(f->SaveQuestions.first(), QStringLiteral("Сохранить изменения в карте c.crd2?"));
        QCOMPARE(f->Card->Settings.LastCardFileName, file);
        QVERIFY(w.IsModified());
        QCOMPARE(f->Dialogs.Calls.size(), dialogs);
        QVERIFY(!dialogRan);
        // "Сохранить": the work is in the file before anything else happens.
        f->SaveAnswers.push_back(TSaveAnswer::Save);
        run();
        QCOMPARE(f->SaveQuestions.size(), 2);
        auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QString error;
        QVERIFY2(saved->LoadXMLFile(file, &error), qPrintable(error));
        if (change == 0)
            QCOMPARE(saved->SourceData.Data[1].Source[1], 1.5);
        else if (change == 1)
            QVERIFY(saved->SourceData.Data[2].Exclude);
        else
            QCOMPARE(saved->PaspData.Result, QStringLiteral("В норме"));
    }

    // The card dialog turning the open card into another type makes a new card: Ctrl+S asks
    // for a name and the open file stays as it was.
    void newCardFromTheDialogDoesNotOverwriteTheFile()
    {
        const QString file =
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, {{1, 2}, {3, 4}});
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        in.close();
        openShown(file);
        TControlMain &w = f->Window();
        w.Hooks().CardParamsDialog = [&](QWidget *, bool, bool *newCard) {
            f->Card->SourceData.CardType = TCardType::cardttypeS;
            *newCard = true;
            return true;
        };
        w.SetCardTypeAction->trigger();
        QVERIFY(f->Card->Settings.LastCardFileName.isEmpty());
        QVERIFY(w.IsModified());
        const std::size_t dialogs = f->Dialogs.Calls.size();
        f->Dialogs.Answers.push_back({}); // the save dialog cancelled
        w.SaveCardAction->trigger();
        QCOMPARE(f->Dialogs.Calls.size(), dialogs + 1);
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::CardSave);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), before);
    }

    // Another workstation saved the card since it was opened: saving over it asks first.
    void fileChangedOnDiskIsAskedFor_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("overwrite") << true;
        QTest::newRow("keep theirs") << false;
    }
    void fileChangedOnDiskIsAskedFor()
    {
        QFETCH(bool, answer);
        const QString file =
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, {{1, 2}, {3, 4}});
        openShown(file);
        QVERIFY(f->Window().SourceGrid()->SetCellByHand(2, 1, 1.5));
        WriteCardFile(file, TCardType::cardttypeX, {{1, 2}, {3, 4}, {5, 6}});
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                    QFileDevice::FileModificationTime));
        touched.close();
        f->QuestionAnswers.push_back(answer);
        f->Window().SaveCardAction->trigger();
        QCOMPARE(f->Questions.size(), 1);
        auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QVERIFY(saved->LoadXMLFile(file));
        QCOMPARE(saved->SourceData.SubGroupCount, answer ? 2 : 3);
        QCOMPARE(f->Window().IsModified(), !answer);
    }

    // A card file that fails to load half-way, with automatic input and deletion on: the error
    // is shown and nothing of that card runs, no filling, no deletion (at start as the last
    // card, or opened over another card).
    void failedLoadRunsNothingOfThatCard_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("last card at start") << true;
        QTest::newRow("opened") << false;
    }
    void failedLoadRunsNothingOfThatCard()
    {
        QFETCH(bool, atStart);
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 12));
        const QString broken =
            WriteCardFile(path(QStringLiteral("broken.crd2")), TCardType::cardttypeX,
                          {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, [&](TCardDataModule &c) {
                              c.PaspData.DataInputType = TDataInputType::Folder;
                              c.PaspData.AutoAddChroms = true;
                              c.PaspData.AutoDeleteChroms = true;
                              c.PaspData.ChromDir = dir;
                              c.SourceData.SubGroupCountUser = 1;
                          });
        QByteArray xml = testutil::readFile(broken);
        const qsizetype from = xml.indexOf("<SubGroup1>");
        const qsizetype to = xml.indexOf("</SubGroup5>");
        QVERIFY(from > 0 && to > from);
        xml.remove(from, to + int(qstrlen("</SubGroup5>")) - from);
        QVERIFY(testutil::writeFile(broken, xml));

        TControlMain &w = f->Window();
        if (atStart) {
            f->Card->Settings.StartAction = 1;
            f->Card->Settings.LastCardFileName = broken;
            w.RunStartStep();
        } else {
            openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                    {{1, 2}, {3, 4}}));
            f->OpenCard(broken);
        }
        QCOMPARE(f->Errors.size(), 1);
        for (int step = 0; step < 3; ++step)
            w.DirChangeTimerTimer();
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.chr")}, QDir::Files).size(), 12);
        QVERIFY(f->Card->PaspData.ChromDir != dir);
    }

    // Files still being written when the card is opened and filled leave it short
    // ("Недостаточное количество хроматограмм"); once they have settled a later step of the
    // folder watch fills the card.
    void freshFilesAtOpeningAreTakenLater()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 4));
        QVERIFY(writeFolder(dir, 4, 4));
        const auto touch = [&](qint64 secondsAgo) {
            for (int k = 4; k < 8; ++k) {
                QFile file(dir + QStringLiteral("/c%1.chr").arg(k, 3, 10, QLatin1Char('0')));
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                         QFileDevice::FileModificationTime));
            }
        };
        touch(0);
        const QString card = folderCard(dir);
        openShown(card);
        // "Автоввод данных" at once reads the four settled files only: too few for the card.
        f->Window().AutoLoadAction->trigger();
        QVERIFY(!f->Card->CardIsAccept);
        touch(10);
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QVERIFY(f->Card->CardIsAccept);
        QCOMPARE(f->Card->SourceData.Data[4].Source[2], valueOf(7));
    }

    // A chromatogram written in two parts with a pause: while it is cut short it gives the card
    // nothing (never a 0) and, once it has stood unchanged, the messages name it; written to its
    // end it is taken.
    void halfWrittenChromatogramGivesNothing()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        const QString file = dir + QStringLiteral("/c006.chr");
        QVERIFY(writeChrom(file, 50.0, 6));
        QVERIFY(writeChrom(dir + QStringLiteral("/c007.chr"), 51.0, 7));
        const QByteArray whole = testutil::readFile(file);
        QVERIFY(testutil::writeFile(file, whole.left(whole.size() / 2)));
        QFile cut(file);
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                QFileDevice::FileModificationTime));
        cut.close();
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j)
                QVERIFY(f->Card->SourceData.Data[i].Source[j] < 50);
        QVERIFY2(f->Window().ErrorMemo()->toPlainText().contains(
                     QStringLiteral("Файл в папке хроматограмм не использован: ") +
                     QDir::toNativeSeparators(file)),
                 qPrintable(f->Window().ErrorMemo()->toPlainText()));
        QVERIFY(f->Window().ErrorMemo()->isVisible());

        QVERIFY(writeChrom(file, 50.0, 6));
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(f->Card->SourceData.Data[4].Source[1], 50.0);
    }

    // A save onto a full disk says why, keeps the card on the disk and the work in the window
    // (still marked unsaved); the next save, with room again, writes it.
    void failedSaveKeepsTheFileAndTheWork()
    {
        const QString file =
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, {{1, 2}, {3, 4}});
        const QByteArray before = testutil::readFile(file);
        openShown(file);
        TControlMain &w = f->Window();
        QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 1.5));
        safefile::InjectWriteFailure(100, ENOSPC);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        safefile::InjectWriteFailure(-1, 0);
        QCOMPARE(f->Errors.size(), 1);
        QVERIFY2(f->Errors.first().contains(QStringLiteral("на диске нет места")),
                 qPrintable(f->Errors.first()));
        QCOMPARE(testutil::readFile(file), before);
        QVERIFY(w.IsModified());
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f->Errors.size(), 1);
        QVERIFY(!w.IsModified());
        auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QVERIFY(saved->LoadXMLFile(file));
        QCOMPARE(saved->SourceData.Data[1].Source[1], 1.5); // column 2 is the first value
    }

    // Numbers are stored as typed; the table shows trace values readably; a Russian
    // spreadsheet's copy pastes.
    void numbersKeptAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trace") << "0.00000044" << 0.00000044 << "4.4E-7";
        QTest::newRow("trace, comma") << "0,00000051" << 0.00000051 << "5.1E-7";
        QTest::newRow("many digits") << "12.3456789123" << 12.3456789123 << "12.3456789123";
    }
    void numbersKeptAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const QString file =
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, {{1, 2}, {3, 4}});
        openShown(file);
        TSourceTable *t = f->Window().SourceGrid();
        // Typed as the analyst types: keys into the cell, Enter.
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(t->CellText(2, 1), shown);
        f->Window().SaveCardAction->trigger();
        auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QVERIFY(saved->LoadXMLFile(file));
        QCOMPARE(saved->SourceData.Data[1].Source[1], stored);
    }

    void russianSpreadsheetPaste()
    {
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2, 3}, {4, 5, 6}}));
        TSourceTable *t = f->Window().SourceGrid();
        t->SetCurrentGridCell(2, 1);
        QApplication::clipboard()->setText(QStringLiteral("11,7\t11,8\t11,9"));
        f->Window().PasteConcAction->trigger();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("11.7"));
        QCOMPARE(t->CellText(3, 1), QStringLiteral("11.8"));
        QCOMPARE(t->CellText(4, 1), QStringLiteral("11.9"));
        QVERIFY(f->Errors.isEmpty());
    }

    // "Удалить выд.данные" on values of a folder card's chromatograms: one cell is cleared at
    // once, several only after a question; a cleared cell is the folder's again (no hand value),
    // so the next read of the folder fills it; a value typed after the clear stays.
    void clearedChromatogramCellsReturnToTheFolder()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        const TMeasure &src = f->Card->SourceData;
        const auto select = [t](int top, int left, int bottom, int right) {
            t->clearSelection();
            t->setCurrentCell(top - 1, left);
            t->setRangeSelected(QTableWidgetSelectionRange(top - 1, left, bottom - 1, right), true);
        };

        select(1, 2, 1, 2);
        w.ClearSelectAction->trigger();
        QVERIFY(f->Questions.isEmpty());
        QCOMPARE(t->CellText(2, 1), QString());
        QVERIFY(!src.Data[1].SourceByHand[1]);
        QVERIFY(w.IsModified());

        select(2, 2, 3, 3);
        f->QuestionAnswers.push_back(false);
        w.ClearSelectAction->trigger();
        QCOMPARE(f->Questions.size(), 1);
        QVERIFY2(f->Questions.first().contains(QStringLiteral("4")), qPrintable(f->Questions[0]));
        FUZZY_COMPARE(src.Data[2].Source[1], valueOf(2));
        FUZZY_COMPARE(src.Data[3].Source[2], valueOf(5));

        f->QuestionAnswers.push_back(true);
        w.ClearSelectAction->trigger();
        QCOMPARE(f->Questions.size(), 2);
        w.CalcAction->trigger();
        for (int i = 2; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j) {
                QVERIFY(IsNoValue(src.Data[i].Source[j]));
                QVERIFY(!src.Data[i].SourceByHand[j]);
            }
        QCOMPARE(f->Card->CalcData.SubGroupCount, 0);
        QVERIFY(t->SetCellByHand(3, 3, 33.5)); // typed after the clear: the analyst's

        QVERIFY(writeFolder(dir, 6, 2));
        w.DirChangeTimerTimer();
        QCOMPARE(src.SubGroupCount, 4);
        FUZZY_COMPARE(src.Data[1].Source[1], valueOf(0));
        FUZZY_COMPARE(src.Data[2].Source[1], valueOf(2));
        FUZZY_COMPARE(src.Data[3].Source[1], valueOf(4));
        QCOMPARE(src.Data[3].Source[2], 33.5);
        QVERIFY(src.Data[3].SourceByHand[2]);
        QCOMPARE(t->CellText(2, 1), QStringLiteral("10"));
        QCOMPARE(f->Card->CalcData.SubGroupCount, 4);
    }

    // A run dated earlier than the others arrives while a subgroup is switched off: its
    // chromatograms no longer make one subgroup. The one holding most of them stays off with
    // its reason and a note, the messages say so, and the card is marked changed, so that the
    // next save keeps it; the reason is still there after a restart.
    void lateRunKeepsTheSwitchedOffSubgroup()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 8));
        const QString card = folderCard(dir);
        openShown(card);
        TControlMain &w = f->Window();
        f->ReasonAnswers.push_back(QStringLiteral("выброс: пузырь в дозаторе"));
        w.SourceGrid()->item(1, 1)->setCheckState(Qt::Checked); // subgroup 2: c002, c003
        w.SaveCardAction->trigger();
        QVERIFY(!w.IsModified());

        QVERIFY(writeChrom(dir + QStringLiteral("/late.chr"), 50.0, -1));
        w.DirChangeTimerTimer();
        const TMeasure &src = f->Card->SourceData;
        QCOMPARE(src.SubGroupCount, 4);
        QCOMPARE(QFileInfo(src.Data[1].SourceFileNames[1]).fileName(), QStringLiteral("late.chr"));
        int off = 0;
        for (int i = 1; i <= src.SubGroupCount; ++i)
            off += src.Data[i].Exclude ? i : 0;
        QCOMPARE(off, 2); // c001, c002 | c003, c004: the first of the two
        QCOMPARE(src.Data[2].ExcludeReason, QStringLiteral("выброс: пузырь в дозаторе"));
        QVERIFY(src.Data[2].ExcludeSetChanged);
        QCOMPARE(w.SourceGrid()->item(1, 1)->checkState(), Qt::Checked);
        QVERIFY(w.SourceGrid()->RowTipText(2).contains(QStringLiteral("изменился")));
        QVERIFY2(w.ErrorMemo()->toPlainText().contains(
                     QStringLiteral("Набор хроматограмм выключенной подгруппы 2 изменился")),
                 qPrintable(w.ErrorMemo()->toPlainText()));
        QVERIFY(w.IsModified());
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));

        w.SaveCardAction->trigger();
        restart();
        openShown(card);
        QVERIFY(f->Card->SourceData.Data[2].Exclude);
        QVERIFY(f->Card->SourceData.Data[2].ExcludeSetChanged);
        QCOMPARE(f->Card->SourceData.Data[2].ExcludeReason,
                 QStringLiteral("выброс: пузырь в дозаторе"));
        QVERIFY(!f->Window().IsModified());
    }

    // Values typed into a fixed-size folder card where no chromatogram reaches stay through new
    // files: the runs that come fill the cells around them.
    void typedValuesBeyondTheRunsStay()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        const QString card =
            WriteCardFile(path(QStringLiteral("fixed.crd2")), TCardType::cardttypeX,
                          QList<QList<double>>(5, {0.0, 0.0}), [&](TCardDataModule &c) {
                              c.PaspData.DataInputType = TDataInputType::Folder;
                              c.PaspData.AutoAddChroms = true;
                              c.PaspData.ChromDir = dir;
                          });
        openShown(card);
        TSourceTable *t = f->Window().SourceGrid();
        const TMeasure &src = f->Card->SourceData;
        QCOMPARE(src.SubGroupCount, 5);
        QVERIFY(IsNoValue(src.Data[5].Source[1]));
        QVERIFY(t->SetCellByHand(2, 5, 55.5));
        QVERIFY(t->SetCellByHand(3, 5, 56.5));
        QVERIFY(writeFolder(dir, 6, 2));
        f->Window().DirChangeTimerTimer();
        FUZZY_COMPARE(src.Data[4].Source[2], valueOf(7));
        QCOMPARE(src.Data[5].Source[1], 55.5);
        QCOMPARE(src.Data[5].Source[2], 56.5);
        QCOMPARE(t->CellText(3, 5), QStringLiteral("56.5"));
        f->Window().AutoLoadAction->trigger();
        QCOMPARE(src.Data[5].Source[1], 55.5);
        QCOMPARE(f->Card->CalcData.SubGroupCount, 5);
    }

    // With automatic calculation off, what was typed shows the results as out of date until the
    // next calculation; empty cells are no zeros.
    void staleResultsAreShown()
    {
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2}, {3, 4}, {5, 6}}));
        TControlMain &w = f->Window();
        QVERIFY(!f->Card->Settings.AutoCalc);
        QVERIFY(w.StaleBar()->isHidden());
        QVERIFY(w.SourceGrid()->SetCellByHand(2, 3, 50));
        QVERIFY(!w.StaleBar()->isHidden());
        w.CalcAction->trigger();
        QVERIFY(w.StaleBar()->isHidden());
        FUZZY_COMPARE(f->Card->CL, (1 + 2 + 3 + 4 + 50 + 6) / 6.0);
        // A cell emptied: its subgroup leaves the calculation instead of counting as 0.
        w.SourceGrid()->SetCellText(2, 3, QString());
        w.CalcAction->trigger();
        QCOMPARE(f->Card->CalcData.SubGroupCount, 2);
        FUZZY_COMPARE(f->Card->CL, 2.5);
    }
    // "Новая карта" (Ctrl+N) makes a card without a file, after a filled card as after the demo
    // opened at the first start: Ctrl+S asks for a name and the card opened before stays as it
    // was on the disk.
    void newCardHasNoFileUntilSavedAs_data()
    {
        QTest::addColumn<bool>("demoAtFirstStart");
        QTest::newRow("after a filled card") << false;
        QTest::newRow("after the demo at the first start") << true;
    }
    void newCardHasNoFileUntilSavedAs()
    {
        QFETCH(bool, demoAtFirstStart);
        const QString file = WriteCardFile(path(QStringLiteral("filled.crd2")),
                                           TCardType::cardttypeX, {{1, 2}, {3, 4}, {5, 6}});
        const QByteArray before = testutil::readFile(file);
        if (demoAtFirstStart) {
            QVERIFY(f->Card->Settings.FirstStart);
            f->DemoCard = file;
            TControlMain &w = f->Window();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.RunStartStep(); // "Открыть демонстрационную карту?" answered yes
            QCOMPARE(f->Questions.size(), 1);
        } else {
            openShown(file);
        }
        TControlMain &w = f->Window();
        QCOMPARE(f->Card->Settings.LastCardFileName, file);
        bool askedForNew = false;
        w.Hooks().CardParamsDialog = [&](QWidget *, bool isNew, bool *newCard) {
            askedForNew = isNew;
            f->Card->SourceData.CardType = TCardType::cardttypeS;
            f->Card->SourceData.SubGroupCount = 2;
            f->Card->SourceData.SubGroupCountUser = 2;
            f->Card->SourceData.MeasureCount = 3;
            f->Card->PaspData.CompName = QStringLiteral("Этан");
            // The dialog offers no "Новая карта" box for a card that is new already.
            *newCard = false;
            return true;
        };
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(askedForNew);
        QCOMPARE(f->Card->SourceData.CardType, TCardType::cardttypeS);
        QVERIFY(f->Card->Settings.LastCardFileName.isEmpty());
        QVERIFY2(!w.windowTitle().contains(QStringLiteral("filled")), qPrintable(w.windowTitle()));
        QVERIFY(w.IsModified());

        const std::size_t dialogs = f->Dialogs.Calls.size();
        f->Dialogs.Answers.push_back({}); // the save dialog cancelled
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f->Dialogs.Calls.size(), dialogs + 1);
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::CardSave);
        // …starting in the folder of the card before.
        QCOMPARE(f->Dialogs.Calls.back().StateBefore.InitialDir, QFileInfo(file).absolutePath());
        QCOMPARE(testutil::readFile(file), before);
        QVERIFY(w.IsModified());

        // Given a name, the new card goes there; the card before is still untouched.
        const QString fresh = path(QStringLiteral("new.crd2"));
        f->Dialogs.Answers.push_back({fresh});
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!w.IsModified());
        QCOMPARE(f->Card->Settings.LastCardFileName, fresh);
        QCOMPARE(testutil::readFile(file), before);
        auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
        QVERIFY(saved->LoadXMLFile(fresh));
        QCOMPARE(saved->SourceData.CardType, TCardType::cardttypeS);
    }

    // A value typed into a cell and not yet confirmed with Enter belongs to the card: saving,
    // closing, "Расчет", a report, "Автоввод данных", opening another card and a new card take
    // it first (those that drop the card ask about it).
    void valueBeingTypedIsTakenFirst_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Ctrl+S") << "save";
        QTest::newRow("close") << "close";
        QTest::newRow("Ctrl+R") << "calc";
        QTest::newRow("preview") << "preview";
        QTest::newRow("Автоввод данных") << "autoload";
        QTest::newRow("Ctrl+A in the cell") << "autoload key";
        QTest::newRow("Ctrl+K in the cell") << "card dialog key";
        QTest::newRow("open another card") << "open";
        QTest::newRow("new card") << "new";
    }
    void valueBeingTypedIsTakenFirst()
    {
        QFETCH(QString, action);
        const QString other = WriteCardFile(path(QStringLiteral("other.crd2")),
                                            TCardType::cardttypeX, {{7, 8}, {9, 9}});
        const QString file = WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                           {{1, 2}, {3, 4}, {5, 6}});
        openShown(file);
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7.5"));
        QVERIFY(!w.IsModified()); // not confirmed yet
        double reported = 0;
        w.Hooks().PreviewPrint = [&](bool) { reported = f->Card->SourceData.Data[1].Source[1]; };
        w.Hooks().CardParamsDialog = [](QWidget *, bool, bool *) { return false; };
        f->SaveAnswers.push_back(TSaveAnswer::Save);
        if (action == QLatin1String("save")) {
            QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        } else if (action == QLatin1String("close")) {
            QVERIFY(w.close());
        } else if (action == QLatin1String("calc")) {
            QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
        } else if (action == QLatin1String("preview")) {
            w.PreviewAction->trigger();
        } else if (action == QLatin1String("autoload")) {
            w.AutoLoadAction->trigger(); // the toolbar button: the editor keeps the focus
        } else if (action == QLatin1String("autoload key")) {
            // The program's key, not the editor's "select all".
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        } else if (action == QLatin1String("card dialog key")) {
            w.Hooks().CardParamsDialog = [&](QWidget *, bool, bool *) {
                reported = f->Card->SourceData.Data[1].Source[1];
                return false;
            };
            QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
        } else if (action == QLatin1String("open")) {
            f->Dialogs.Answers.push_back({other});
            w.OpenCardAction->trigger();
        } else {
            w.NewCardAction->trigger();
        }
        const bool asks = action == QLatin1String("close") || action == QLatin1String("open") ||
                          action == QLatin1String("new");
        QCOMPARE(f->SaveQuestions.size(), asks ? 1 : 0);
        QVERIFY(f->Errors.isEmpty());
        if (action == QLatin1String("calc"))
            FUZZY_COMPARE(f->Card->CL, (7.5 + 2 + 3 + 4 + 5 + 6) / 6);
        else if (action == QLatin1String("preview") || action == QLatin1String("card dialog key"))
            QCOMPARE(reported, 7.5);
        else if (action.startsWith(QLatin1String("autoload")))
            QCOMPARE(f->Card->SourceData.Data[1].Source[1], 7.5);
        if (action == QLatin1String("save") || asks) {
            auto saved = TWindowFixture::MakeCard(path(QStringLiteral("check.ini")));
            QVERIFY(saved->LoadXMLFile(file));
            QCOMPARE(saved->SourceData.Data[1].Source[1], 7.5);
        }
        if (action == QLatin1String("save")) {
            QVERIFY(!w.IsModified());
            QCOMPARE(t->CellText(2, 1), QStringLiteral("7.5"));
        }
    }

    // The table's clipboard and clearing actions from the menu act on the cell being typed in
    // as on any other: what was typed is taken first, and the editor cannot put it back later.
    void tableActionsTakeTheValueBeingTyped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("cell"); // what the cell holds in the end
        QTest::newRow("copy") << "copy"
                              << "7.5";
        QTest::newRow("paste") << "paste"
                               << "8.25";
        QTest::newRow("Ctrl+D in the cell") << "clear"
                                            << "";
    }
    void tableActionsTakeTheValueBeingTyped()
    {
        QFETCH(QString, action);
        QFETCH(QString, cell);
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2}, {3, 4}, {5, 6}}));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("7.5"));
        QApplication::clipboard()->setText(QStringLiteral("8.25"));
        if (action == QLatin1String("copy"))
            w.CopyConcAction->trigger();
        else if (action == QLatin1String("paste"))
            w.PasteConcAction->trigger();
        else
            QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY(!t->IsEditing());
        QCoreApplication::processEvents();
        QCOMPARE(t->CellText(2, 1), cell);
        if (action == QLatin1String("copy"))
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("7.5"));
        QVERIFY(w.IsModified());
    }

    // Delete clears the selected cells of the table as Ctrl+D does; in a cell being typed it
    // deletes a letter, and elsewhere in the window it clears nothing.
    void deleteKeyClearsTheTableSelection_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("cell");
        QTest::newRow("table") << "table"
                               << "";
        QTest::newRow("cell being typed") << "editor"
                                          << "7.5";
        QTest::newRow("chart") << "chart"
                               << "3";
    }
    void deleteKeyClearsTheTableSelection()
    {
        QFETCH(QString, focus);
        QFETCH(QString, cell);
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2}, {3, 4}, {5, 6}}));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->setCurrentCell(1, 2);
        QCOMPARE(t->CellText(2, 2), QStringLiteral("3"));
        if (focus == QLatin1String("editor")) {
            QLineEdit *editor = StartCellEdit(t, 2, 2);
            QVERIFY(editor);
            editor->setText(QStringLiteral("17.5"));
            editor->home(false);
            QTest::keyClick(editor, Qt::Key_Delete);
            QCOMPARE(editor->text(), QStringLiteral("7.5"));
            QVERIFY(t->IsEditing());
            t->CommitEditor();
        } else if (focus == QLatin1String("chart")) {
            w.ChartView()->setFocus();
            QTest::keyClick(w.ChartView(), Qt::Key_Delete);
        } else {
            t->setFocus();
            QTest::keyClick(t, Qt::Key_Delete);
        }
        QCoreApplication::processEvents();
        QCOMPARE(t->CellText(2, 2), cell);
        QCOMPARE(w.IsModified(), focus != QLatin1String("chart"));
    }

    // A folder refill waits while a value is being typed: the value goes to the cell the
    // analyst typed it into, with that cell's chromatogram, and the new file (one analysed
    // before all the others, which moves every value one place on) is taken at the next step.
    void refillWaitsForTheValueBeingTyped()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        TSourceTable *t = f->Window().SourceGrid();
        const QString typedOver = f->Card->SourceData.Data[2].SourceFileNames[2]; // c003
        QVERIFY(typedOver.endsWith(QStringLiteral("c003.chr")));
        QLineEdit *editor = StartCellEdit(t, 3, 2);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("12.5"));
        QVERIFY(writeChrom(dir + QStringLiteral("/early.chr"), 9.5, -1));
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.Data[1].Source[1], valueOf(0)); // not refilled yet
        QCOMPARE(editor->text(), QStringLiteral("12.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(t->CellText(3, 2), QStringLiteral("12.5"));
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.Data[1].Source[1], 9.5);
        // The typed value stays with the chromatogram it was typed over.
        int found = 0;
        for (int i = 1; i <= f->Card->SourceData.SubGroupCount; ++i)
            for (int j = 1; j <= 2; ++j) {
                const TSubGroupData &sub = f->Card->SourceData.Data[i];
                if (sub.SourceFileNames[j] == typedOver) {
                    ++found;
                    QCOMPARE(sub.Source[j], 12.5);
                    QVERIFY(sub.SourceByHand[j]);
                } else if (sub.Source[j] == 12.5) {
                    QFAIL(
                        qPrintable(QStringLiteral("12.5 in subgroup %1, value %2").arg(i).arg(j)));
                }
            }
        QCOMPARE(found, 1);
    }

    // Switching a subgroup off recomputes at once, also with automatic calculation off; the
    // notice that typed values wait for "Расчет" appears without moving the tabs or the chart.
    void switchingOffRecomputesAtOnce()
    {
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 2}, {3, 4}, {50, 60}, {2, 3}}));
        TControlMain &w = f->Window();
        QVERIFY(!f->Card->Settings.AutoCalc);
        QApplication::processEvents();
        const auto where = [&](QWidget *widget) {
            return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size());
        };
        const QRect tabs = where(w.PageControl2()->tabBar());
        w.SourceGrid()->item(2, 1)->setCheckState(Qt::Checked); // subgroup 3
        QCOMPARE(f->Card->CalcData.SubGroupCount, 3);
        FUZZY_COMPARE(f->Card->CL, (1 + 2 + 3 + 4 + 2 + 3) / 6.0);
        QCOMPARE(f->Window().Chart()->Points(TChartSeries::ValueSeries).size(), 3);
        QVERIFY(!w.ResultsStale());
        QVERIFY(w.StaleBar()->isHidden());
        QVERIFY(w.IsModified());
        QTest::qWait(50);
        QCOMPARE(where(w.PageControl2()->tabBar()), tabs);
        const QRect chart = where(w.ChartView());

        QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 1.5));
        QVERIFY(w.ResultsStale());
        QTRY_VERIFY(w.StaleBar()->isVisible());
        QTest::qWait(50);
        // On the screen, whole, in the tab row beside the tabs.
        QVERIFY(!w.StaleBar()->visibleRegion().isEmpty());
        QCOMPARE(w.StaleBar()->visibleRegion().boundingRect(), w.StaleBar()->rect());
        const QRect notice = where(w.StaleBar());
        QVERIFY2(notice.left() >= tabs.right() && notice.top() >= tabs.top() - 4 &&
                     notice.bottom() <= tabs.bottom() + 4,
                 qPrintable(QStringLiteral("notice %1,%2 %3x%4")
                                .arg(notice.x())
                                .arg(notice.y())
                                .arg(notice.width())
                                .arg(notice.height())));
        QCOMPARE(where(w.PageControl2()->tabBar()), tabs);
        QCOMPARE(where(w.ChartView()), chart);
        w.CalcAction->trigger();
        QVERIFY(w.StaleBar()->isHidden());
        QCOMPARE(where(w.ChartView()), chart);
    }

    // A zoom the analyst chose stays when a new file refills the card; "Расчет" and a double
    // click undo it.
    void zoomStaysWhenANewFileArrives()
    {
        const QString dir = path(QStringLiteral("chroms"));
        QVERIFY(writeFolder(dir, 0, 6));
        openShown(folderCard(dir));
        TCardChart *chart = f->Window().Chart();
        chart->zoomIn(QRectF(10, 10, 50, 50));
        QVERIFY(chart->isZoomed());
        const QPointF xRange(chart->BottomAxis()->min(), chart->BottomAxis()->max());
        QVERIFY(writeFolder(dir, 6, 2));
        f->Window().DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(chart->Points(TChartSeries::ValueSeries).size(), 4);
        QVERIFY(chart->isZoomed());
        QCOMPARE(QPointF(chart->BottomAxis()->min(), chart->BottomAxis()->max()), xRange);
        f->Window().CalcAction->trigger();
        QVERIFY(!chart->isZoomed());
        QVERIFY(chart->BottomAxis()->max() > 4);
    }
};

QTEST_MAIN(TstAnalystWork)
#include "tst_analyst_work.moc"
