// Automatic input in the main window: the folder timer, "Автоввод данных", values from picked
// chromatograms, the progress of long reads, and the analyst's whole road from the card dialog
// to a saved and reopened card.

#include "app/results_view.h"
#include "app/source_table.h"
#include "chart/card_chart.h"
#include "chrom/chrom_module.h"
#include "dialogs/card_custom_form.h"
#include "dialogs/dialog_hooks.h"
#include "fixtures/chrom_writer.h"
#include "main_window_fixture.h"
#include "test_common.h"
#include "window_chroms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

using namespace windowtest;

// A card following `dir`: X card of subgroups of `m`, as many subgroups as the folder gives.
void followFolder(TCardDataModule &c, const QString &dir, int m, bool autoAdd)
{
    c.SourceData.MeasureCount = m;
    c.PaspData.DataInputType = TDataInputType::Folder;
    c.PaspData.AutoAddChroms = autoAdd;
    c.PaspData.ChromDir = dir;
    c.PaspData.SubGroupCountOnChroms = true;
    c.PaspData.ConcIndex = 0;
}

template <typename T> T *child(const QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

} // namespace

class TstAutoInput : public TWindowTest
{
    Q_OBJECT

private:
    std::unique_ptr<TChromModule> m_chrom;

    // A folder card file on `dir`, opened in the window.
    void openFolderCard(const QString &dir, int m, bool autoAdd)
    {
        openShown(WriteCardFile(path(QStringLiteral("folder.crd2")), TCardType::cardttypeX,
                                {{0.0, 0.0}, {0.0, 0.0}}, [&](TCardDataModule &c) {
                                    c.SourceData.SubGroupCount = 3;
                                    followFolder(c, dir, m, autoAdd);
                                }));
    }

    // The card dialog set up for an X card of subgroups of 3 on the folder `dir`, following
    // it, with the component taken from the folder's earliest chromatogram.
    void driveCardDialog(TCardCustomForm &form, const QString &dir)
    {
        child<QComboBox>(&form, "CardTypeSelectBox")->setCurrentIndex(0);
        child<QSpinBox>(&form, "MeasureCountEdit")->setValue(3);
        child<QComboBox>(&form, "DataInputTypeBox")->setCurrentIndex(1);
        auto *onChroms = child<QCheckBox>(&form, "SubGroupOnChromCount");
        if (!onChroms->isChecked())
            onChroms->click();
        QVERIFY(onChroms->isChecked());
        child<QToolButton>(&form, "ChromDirBrowseButton")->click();
        QCOMPARE(child<QLineEdit>(&form, "ChromDirEdit")->text(), dir);
        child<QPushButton>(&form, "OpenChrom")->click();
        auto *pick = child<QComboBox>(&form, "PickBox");
        pick->setCurrentIndex(pick->findText(Comp));
        QCOMPARE(pick->currentText(), Comp);
        child<QComboBox>(&form, "ConcNumberSelectBox")->setCurrentIndex(0);
        auto *autoAdd = child<QCheckBox>(&form, "AutoAddCheckBox");
        if (!autoAdd->isChecked())
            autoAdd->click();
    }

private slots:
    void init()
    {
        setUpWindow(true);
        m_chrom = std::make_unique<TChromModule>();
        m_chrom->AllowErrorMessages = false;
        f->Card->setChromModule(m_chrom.get());
    }
    void cleanup()
    {
        f.reset(); // before the chromatogram module its card uses
        m_chrom.reset();
        tearDownWindow();
    }

    void timerRunsFromCreation()
    {
        TControlMain &w = f->Window();
        QVERIFY(w.DirChangeTimer);
        QVERIFY(w.DirChangeTimer->isActive());
        QCOMPARE(w.DirChangeTimer->interval(), 1000);
        QCOMPARE(w.AutoLoadAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QVERIFY(w.ProgressBar()->isHidden());
    }

    // Opening a card that follows its folder reads the folder at once; a file written into
    // the folder later reaches the card, the chart and the results by the timer alone.
    void newFileInWatchedFolderReachesTheCard()
    {
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        TCardDataModule &c = *f->Card;
        QVERIFY(c.CardIsAccept);
        QCOMPARE(c.SourceData.SubGroupCount, 3);
        QCOMPARE(w.SourceGrid()->GridRowCount(), 4);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 3);
        FUZZY_COMPARE(c.SourceData.Data[3].Source[2], valueOf(5));
        const int resultRows = w.ResultGrid()->GridRowCount();

        QVERIFY(writeChrom(dir + QStringLiteral("/c006.chr"), 20.0, 6));
        QVERIFY(writeChrom(dir + QStringLiteral("/c007.chr"), 21.0, 7));
        QTRY_VERIFY_WITH_TIMEOUT(c.SourceData.SubGroupCount == 4, 2500);
        QCOMPARE(w.SourceGrid()->GridRowCount(), 5);
        QCOMPARE(w.SourceGrid()->CellText(3, 4), QStringLiteral("21"));
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);
        FUZZY_COMPARE(w.Chart()->Points(TChartSeries::ValueSeries).last().y(), 20.5);
        QCOMPARE(w.ResultGrid()->GridRowCount(), resultRows + 1);
        QCOMPARE(c.CalcData.SubGroupCount, 4);
        QVERIFY(w.DirChangeTimer->isActive());
    }

    // The timer step learns from the folder's notices what changed: steps over an unchanged
    // folder look at no file, where forced polling looks at the whole folder at every step.
    // New files reach the card either way.
    void timerFollowsNoticesOrPolls_data()
    {
        QTest::addColumn<bool>("notices");
        QTest::newRow("notices") << true;
        QTest::newRow("polling") << false;
    }
    void timerFollowsNoticesOrPolls()
    {
        QFETCH(bool, notices);
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        QString polled;
        if (notices && IsPolledFolder(dir, &polled))
            QSKIP(qPrintable(QStringLiteral("the test folder is on %1, polled").arg(polled)));
        if (!notices)
            f->Card->FolderChanges = MakeFolderChanges(true);
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        w.DirChangeTimer->stop(); // the steps are run by hand here
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        const int looks = f->Card->ChromFolderLooks;
        w.DirChangeTimerTimer();
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->ChromFolderLooks, notices ? looks : looks + 2);
        QVERIFY(writeChrom(dir + QStringLiteral("/c006.chr"), 20.0, 6));
        QVERIFY(writeChrom(dir + QStringLiteral("/c007.chr"), 21.0, 7));
        const int reads = f->Card->ChromFileReads;
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(w.SourceGrid()->CellText(3, 4), QStringLiteral("21"));
        QCOMPARE(f->Card->ChromFileReads, reads + 2);
        QCOMPARE(f->Card->ChromFolderLooks, notices ? looks : looks + 3);
    }

    // A file whose modification time is younger than two seconds is still being written: the
    // step leaves it for later.
    void fileStillBeingWrittenWaits()
    {
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        f->Card->ChromClock = [&now] { return now; };
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        w.DirChangeTimer->stop(); // the steps are run by hand here
        QVERIFY(writeChrom(dir + QStringLiteral("/c006.chr"), 20.0, 6, {.Settled = false}));
        QVERIFY(writeChrom(dir + QStringLiteral("/c007.chr"), 21.0, 7, {.Settled = false}));
        now = QFileInfo(dir + QStringLiteral("/c007.chr")).lastModified().toMSecsSinceEpoch();
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        now += 2500;
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QVERIFY(w.DirChangeTimer->isActive()); // the step starts the timer again
    }

    // The settle rule is per file: while one file of the folder is written again and again,
    // the files that have stood unchanged are taken at every step.
    void settledFilesAreTakenDuringAStream()
    {
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        f->Card->ChromClock = [&now] { return now; };
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        w.DirChangeTimer->stop(); // the steps are run by hand here
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        const QString busy = dir + QStringLiteral("/z-busy.chr");
        for (int k = 6; k < 12; ++k) {
            QVERIFY(writeChrom(busy, 99.0, 100, {.Settled = false}));
            QVERIFY(writeChrom(dir + QStringLiteral("/c%1.chr").arg(k, 3, 10, QLatin1Char('0')),
                               valueOf(k), k));
            now = QDateTime::currentMSecsSinceEpoch();
            w.DirChangeTimerTimer();
            QCOMPARE(f->Card->SourceData.SubGroupCount, (k + 1) / 2);
        }
        FUZZY_COMPARE(f->Card->SourceData.Data[6].Source[2], valueOf(11));
        QCOMPARE(w.SourceGrid()->GridRowCount(), 7);
        // The busy file, once it has stood: taken too.
        now += 2500;
        QVERIFY(writeChrom(dir + QStringLiteral("/c012.chr"), valueOf(12), 12));
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 7);
        QCOMPARE(f->Card->SourceData.Data[7].Source[2], 99.0);
    }

    // "Параметр из хроматограммы" with real files: in date order down the column from the
    // current cell; recalculated at once only with AutoCalc.
    void valuesFromPickedChromatograms_data()
    {
        QTest::addColumn<bool>("autoCalc");
        QTest::newRow("AutoCalc") << true;
        QTest::newRow("no AutoCalc") << false;
    }
    void valuesFromPickedChromatograms()
    {
        QFETCH(bool, autoCalc);
        f->Card->Settings.AutoCalc = autoCalc;
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{1, 1}, {1, 1}, {1, 1}, {1, 1}}));
        TControlMain &w = f->Window();
        const double clBefore = f->Card->CL;
        // Names against the date order: b is analysed first.
        QVERIFY(writeChrom(path(QStringLiteral("a.chr")), 5.5, 3));
        QVERIFY(writeChrom(path(QStringLiteral("b.chr")), 3.25, 1));
        QVERIFY(writeChrom(path(QStringLiteral("c.chr")), 4.75, 2));
        w.SourceGrid()->SetCurrentGridCell(3, 2);
        f->Dialogs.Answers.push_back({path(QStringLiteral("c.chr")), path(QStringLiteral("a.chr")),
                                      path(QStringLiteral("b.chr"))});
        w.ConcFromChromAction->trigger();
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::ChromOpen);
        TSourceTable *t = w.SourceGrid();
        QCOMPARE(t->CellText(3, 1), QStringLiteral("1"));
        QCOMPARE(t->CellText(3, 2), QStringLiteral("3.25"));
        QCOMPARE(t->CellText(3, 3), QStringLiteral("4.75"));
        QCOMPARE(t->CellText(3, 4), QStringLiteral("5.5"));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("1"));
        QCOMPARE(f->Card->SourceData.Data[2].SourceFileNames[2], path(QStringLiteral("b.chr")));
        QCOMPARE(t->CurrentGridRow(), 4);
        if (autoCalc)
            FUZZY_COMPARE(f->Card->CL, (8 * 1.0 - 3 + 3.25 + 4.75 + 5.5) / 8);
        else
            QCOMPARE(f->Card->CL, clBefore);
    }

    // "Автоввод данных" on a card of picked files reads the same files again.
    void autoLoadReReadsPickedFiles()
    {
        const QString a = path(QStringLiteral("a.chr"));
        const QString b = path(QStringLiteral("b.chr"));
        QVERIFY(writeChrom(a, 2.0, 1));
        QVERIFY(writeChrom(b, 3.0, 2));
        openShown(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX,
                                {{2, 3}, {4, 4}, {5, 5}}, [&](TCardDataModule &c) {
                                    c.SourceData.Data[1].SourceFileNames[1] = a;
                                    c.SourceData.Data[1].SourceFileNames[2] = b;
                                    c.SourceData.Data[3].SourceFileNames[2] =
                                        path(QStringLiteral("gone.chr"));
                                }));
        TControlMain &w = f->Window();
        QCOMPARE(w.AutoLoadAction->toolTip(),
                 QStringLiteral("Повторно ввести данные из хроматограмм"));
        QVERIFY(writeChrom(b, 7.5, 2)); // the file changed since it was picked
        w.ResultEdit()->setPlainText(QStringLiteral("Заключение пишется"));
        w.AutoLoadAction->trigger();
        TSourceTable *t = w.SourceGrid();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("2"));
        QCOMPARE(t->CellText(3, 1), QStringLiteral("7.5"));
        // A measurement without a file keeps its value; so does one whose file is gone, with a
        // message: a missing file never turns a value into 0.
        QCOMPARE(t->CellText(2, 2), QStringLiteral("4"));
        QCOMPARE(t->CellText(3, 3), QStringLiteral("5"));
        QVERIFY(w.ErrorMemo()->toPlainText().contains(path(QStringLiteral("gone.chr"))));
        QVERIFY(!w.MessageErrorBox()->isHidden());
        // Recalculated whatever AutoCalc says; the conclusion being written is kept.
        QVERIFY(!f->Card->Settings.AutoCalc);
        FUZZY_COMPARE(f->Card->CL, (2 + 7.5 + 4 + 4 + 5 + 5) / 6.0);
        QCOMPARE(w.ResultEdit()->toPlainText(), QStringLiteral("Заключение пишется"));
    }

    // A folder card that does not follow its folder never reads by itself; "Автоввод данных"
    // still fills it.
    void folderCardWithoutAutoAdd()
    {
        const QString dir = path(QStringLiteral("folder"));
        QVERIFY(writeFolder(dir, 0, 8));
        openFolderCard(dir, 2, false);
        TControlMain &w = f->Window();
        QCOMPARE(f->Card->ChromFileReads, 0);
        QCOMPARE(w.AutoLoadAction->toolTip(), QStringLiteral("Автоввод данных"));
        QTest::qWait(1300); // at least one timer step
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->ChromFileReads, 0);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);

        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_A));
        if (f->Card->ChromFileReads == 0) // no key delivery without a focused window
            w.AutoLoadAction->trigger();
        QCOMPARE(f->Card->ChromFileReads, 8);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(w.SourceGrid()->CellText(3, 4), QString::number(valueOf(7)));
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);
    }

    // Opening a card reads its folder, calculates and draws it once: the refill at opening is
    // the opening's calculation, and its messages stay shown.
    void openingCalculatesAndDrawsOnce_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<int>("points");
        QTest::newRow("folder read at opening") << 6 << true << 3;
        QTest::newRow("too few chromatograms") << 3 << true << 2;
        QTest::newRow("folder not followed") << 6 << false << 2;
    }
    void openingCalculatesAndDrawsOnce()
    {
        QFETCH(int, files);
        QFETCH(bool, autoAdd);
        QFETCH(int, points);
        const QString dir = path(QStringLiteral("folder"));
        QVERIFY(writeFolder(dir, 0, files));
        TControlMain &w = f->Window();
        int calculations = 0;
        connect(&w, &TControlMain::CardRecalculated, this, [&calculations] { ++calculations; });
        openFolderCard(dir, 2, autoAdd);
        QCOMPARE(calculations, 1);
        const bool tooFew = files < 6;
        QCOMPARE(f->Card->CardIsAccept, !tooFew);
        // A card waiting for its chromatograms keeps the values of its file, hidden.
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), points);
        QCOMPARE(w.GroupBox1()->isHidden(), tooFew);
        QCOMPARE(w.ErrorMemo()->toPlainText().contains(
                     QStringLiteral("Недостаточное количество хроматограмм")),
                 tooFew);
        if (autoAdd && !tooFew) {
            FUZZY_COMPARE(f->Card->SourceData.Data[3].Source[2], valueOf(files - 1));
            QCOMPARE(w.SourceGrid()->GridRowCount(), 4);
        }
        // The next refill is calculated and drawn as before.
        QVERIFY(writeFolder(dir, files, 2));
        if (autoAdd)
            w.DirChangeTimerTimer();
        else
            w.AutoLoadAction->trigger();
        QCOMPARE(calculations, 2);
        QVERIFY(f->Card->CardIsAccept);
    }

    // Too few chromatograms: the message shows and the window falls back to no card; the folder
    // is still watched, and once enough have come the card is filled and shown again.
    void tooFewChromatogramsWaitsForMore()
    {
        const QString dir = path(QStringLiteral("folder"));
        QVERIFY(writeFolder(dir, 0, 3));
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        QVERIFY(!f->Card->CardIsAccept);
        QVERIFY(w.GroupBox1()->isHidden());
        QVERIFY(w.ErrorMemo()->toPlainText().contains(
            QStringLiteral("Недостаточное количество хроматограмм")));
        const int reads = f->Card->ChromFileReads;
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->ChromFileReads, reads); // an unchanged folder is not read again
        QVERIFY(writeFolder(dir, 3, 5));
        w.DirChangeTimerTimer();
        QVERIFY(f->Card->CardIsAccept);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QVERIFY(!w.GroupBox1()->isHidden());
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);
    }

    // While the card dialog is open nothing is read; the files are taken in once it closes.
    void nothingReadWhileCardDialogOpen()
    {
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        QVERIFY(writeFolder(dir, 6, 2));
        int readsInDialog = -1;
        int countInDialog = -1;
        bool refreshInDialog = true;
        w.Hooks().CardParamsDialog = [&](QWidget *parent, bool, bool *) {
            TCardCustomForm form(*f->Card, parent);
            // Two timer periods with the dialog open.
            QTimer::singleShot(2300, &form, [&] {
                readsInDialog = f->Card->ChromFileReads;
                countInDialog = f->Card->SourceData.SubGroupCount;
                refreshInDialog = f->Card->AutoLoadRefresh;
                child<QPushButton>(&form, "Button1")->click(); // "Отмена"
            });
            return form.exec() == QDialog::Accepted;
        };
        const int readsBefore = f->Card->ChromFileReads;
        w.SetCardTypeAction->trigger();
        QCOMPARE(readsInDialog, readsBefore);
        QCOMPARE(countInDialog, 3);
        QVERIFY(!refreshInDialog);
        QVERIFY(f->Card->AutoLoadRefresh);
        QTRY_COMPARE_WITH_TIMEOUT(f->Card->SourceData.SubGroupCount, 4, 2500);
    }

    // The reason question runs an event loop inside the table's change signal: a timer step
    // meanwhile reads nothing and leaves the table alone; the next step after it does.
    void nothingReadWhileReasonAsked()
    {
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        openFolderCard(dir, 2, true);
        TControlMain &w = f->Window();
        w.DirChangeTimer->stop(); // the steps are run by hand here
        QVERIFY(writeFolder(dir, 6, 2));
        const int readsBefore = f->Card->ChromFileReads;
        int readsAsked = -1;
        int rowsAsked = -1;
        f->WhileAsked = [&] {
            w.DirChangeTimerTimer();
            readsAsked = f->Card->ChromFileReads;
            rowsAsked = w.SourceGrid()->GridRowCount();
        };
        f->ReasonAnswers = {QStringLiteral("Проверка")};
        w.SourceGrid()->item(0, 1)->setCheckState(Qt::Checked);
        QCOMPARE(f->ReasonAsked, QList<int>{1});
        QCOMPARE(readsAsked, readsBefore);
        QCOMPARE(rowsAsked, 4);
        QCOMPARE(f->Card->SourceData.Data[1].ExcludeReason, QStringLiteral("Проверка"));
        w.DirChangeTimerTimer();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 4);
        QCOMPARE(f->Card->ChromFileReads, readsBefore + 2);
    }

    // A long read shows its progress in the status bar, repaints meanwhile with the timer
    // stopped, and hides the bar at its end.
    void longReadShowsProgress()
    {
        const QString dir = path(QStringLiteral("many"));
        QVERIFY(writeFolder(dir, 0, 40));
        openFolderCard(dir, 2, false);
        TControlMain &w = f->Window();
        int maxShown = 0;
        bool timerRan = false;
        const auto windowProgress = f->Card->ChromProgress;
        QVERIFY(windowProgress);
        f->Card->ChromProgress = [&](int done, int total) {
            windowProgress(done, total);
            if (w.ProgressBar()->isVisible()) {
                maxShown = std::max(maxShown, w.ProgressBar()->maximum());
                QCOMPARE(w.ProgressBar()->value(), done);
            }
            timerRan = timerRan || w.DirChangeTimer->isActive();
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AutoLoadAction->trigger();
        QCOMPARE(maxShown, 40);
        QVERIFY(!timerRan);
        QVERIFY(w.ProgressBar()->isHidden());
        QVERIFY(w.DirChangeTimer->isActive());
        QCOMPARE(f->Card->SourceData.SubGroupCount, 20);
    }

    // A card opened over a big folder: the window answers input while the folder is read (a
    // click on a page tab, through the window as the system's input comes, switches the page
    // before the read is over), and the progress bar is painted only when the window runs its
    // events, not once for each file.
    void bigFolderReadAnswersInput()
    {
        constexpr int files = 3000;
        const QString dir = path(QStringLiteral("big"));
        QVERIFY(writeBigFolder(dir, 0, files));
        // Another card open before, so that its pages are there to be switched.
        openShown(WriteCardFile(path(QStringLiteral("first.crd2")), TCardType::cardttypeX,
                                {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}));
        TControlMain &w = f->Window();
        QTabBar *tabs = w.PageControl2()->tabBar();
        QVERIFY(tabs->isVisible());
        QCOMPARE(tabs->currentIndex(), 0);

        struct TPaintCounter : QObject
        {
            int Paints = 0;
            bool eventFilter(QObject *, QEvent *AEvent) override
            {
                Paints += AEvent->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } barPaints;
        w.ProgressBar()->installEventFilter(&barPaints);
        // Each pass of the window's events runs this timer once.
        int passes = 0;
        QTimer pass;
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, &w, [&passes] { ++passes; });

        int done = -1;
        int doneAtClick = -1;
        int tabAtClick = -1;
        int readsAtClick = -1;
        const auto windowProgress = f->Card->ChromProgress;
        f->Card->ChromProgress = [&](int ADone, int ATotal) {
            done = ADone;
            if (!pass.isActive() && ADone == 0 && ATotal == files) {
                pass.start();
                QTimer::singleShot(0, &w, [&] {
                    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                                      tabs->mapTo(&w, tabs->tabRect(1).center()));
                    doneAtClick = done;
                    tabAtClick = tabs->currentIndex();
                    readsAtClick = f->Card->ChromFileReads;
                });
            }
            windowProgress(ADone, ATotal);
        };
        openShown(WriteCardFile(path(QStringLiteral("big.crd2")), TCardType::cardttypeX,
                                {{0.0, 0.0, 0.0}}, [&](TCardDataModule &c) {
                                    c.SourceData.SubGroupCount = 1;
                                    followFolder(c, dir, 3, true);
                                }));
        pass.stop();
        w.ProgressBar()->removeEventFilter(&barPaints);

        QVERIFY(passes > 0);
        QVERIFY2(doneAtClick >= 0 && doneAtClick < files && readsAtClick < files,
                 qPrintable(QStringLiteral("click answered at file %1 of %2, %3 read")
                                .arg(doneAtClick)
                                .arg(files)
                                .arg(readsAtClick)));
        QCOMPARE(tabAtClick, 1);
        QVERIFY(f->Card->CardIsAccept);
        QCOMPARE(f->Card->ChromFileReads, files);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 1000);
        FUZZY_COMPARE(f->Card->SourceData.Data[1000].Source[3], valueOf(files - 1));
        QCOMPARE(w.SourceGrid()->GridRowCount(), 1001);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 1000);
        QVERIFY(w.ProgressBar()->isHidden());
        QVERIFY(w.ProgressBar()->updatesEnabled());
        QVERIFY2(barPaints.Paints <= passes + 1,
                 qPrintable(QStringLiteral("the bar painted %1 times in %2 passes of the events")
                                .arg(barPaints.Paints)
                                .arg(passes)));
        QVERIFY(w.ProgressRepaints() >= 1);
    }

    // After the first read a new file (dated after the others or before them), a file deleted
    // or changed in place, or "Автоввод данных" with nothing changed, gives the card a full read
    // of the folder gives; only the new or changed file is read.
    void refreshAfterFirstReadAsAFullRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("read");
        QTest::newRow("new file, latest") << QStringLiteral("latest") << 1;
        QTest::newRow("new file, dated earlier than the rest") << QStringLiteral("earlier") << 1;
        QTest::newRow("file deleted") << QStringLiteral("deleted") << 0;
        QTest::newRow("file changed in place") << QStringLiteral("changed") << 1;
        QTest::newRow("Автоввод данных, nothing changed") << QStringLiteral("ctrl+a") << 0;
        // Past the second the folder test's listing serves a reading: the folder is listed again.
        QTest::newRow("Автоввод данных a second later") << QStringLiteral("later ctrl+a") << 0;
        QTest::newRow("file changed in place, Автоввод данных a second later")
            << QStringLiteral("changed, later ctrl+a") << 1;
        // Right after the change, before any step of the timer.
        QTest::newRow("new file, Автоввод данных") << QStringLiteral("latest, ctrl+a") << 1;
        QTest::newRow("new file dated earlier, Автоввод данных")
            << QStringLiteral("earlier, ctrl+a") << 1;
        QTest::newRow("file deleted, Автоввод данных") << QStringLiteral("deleted, ctrl+a") << 0;
        QTest::newRow("file changed in place, Автоввод данных")
            << QStringLiteral("changed, ctrl+a") << 1;
    }
    void refreshAfterFirstReadAsAFullRead()
    {
        QFETCH(QString, change);
        QFETCH(int, read);
        constexpr int files = 300;
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeBigFolder(dir, 10, files));
        const QString cardFile =
            WriteCardFile(path(QStringLiteral("folder.crd2")), TCardType::cardttypeX, {{0.0, 0.0}},
                          [&](TCardDataModule &c) {
                              c.SourceData.SubGroupCount = 1;
                              followFolder(c, dir, 2, true);
                          });
        openShown(cardFile);
        TControlMain &w = f->Window();
        w.DirChangeTimer->stop(); // the steps are run by hand here
        QCOMPARE(f->Card->ChromFileReads, files);
        QCOMPARE(f->Card->SourceData.SubGroupCount, files / 2);
        const int reads = f->Card->ChromFileReads;
        const int looks = f->Card->ChromFolderLooks;

        const auto name = [&dir](int k) { return chromName(dir, k); };
        if (change.startsWith(QLatin1String("latest")))
            QVERIFY(writeChrom(name(10 + files), 20.0, 10 + files));
        else if (change.startsWith(QLatin1String("earlier")))
            QVERIFY(writeChrom(name(3), 30.0, 3));
        else if (change.startsWith(QLatin1String("deleted")))
            QVERIFY(QFile::remove(name(100)));
        else if (change.startsWith(QLatin1String("changed")))
            QVERIFY(writeChrom(name(200), 40.0, 200));
        if (change.endsWith(QLatin1String("later ctrl+a")))
            QTest::qWait(1100);
        if (change.endsWith(QLatin1String("ctrl+a")))
            w.AutoLoadAction->trigger();
        else
            w.DirChangeTimerTimer();
        QCOMPARE(f->Card->ChromFileReads, reads + read);
        // The folder's notices told what changed: no file but the changed one was looked at.
        if (!IsPolledFolder(dir))
            QCOMPARE(f->Card->ChromFolderLooks, looks);

        // The same card file filled from the folder at once, by a module of its own.
        TChromModule chrom;
        chrom.AllowErrorMessages = false;
        auto full = TWindowFixture::MakeCard(path(QStringLiteral("full.ini")));
        full->setChromModule(&chrom);
        QVERIFY(full->LoadXMLFile(cardFile));
        full->CardIsAccept = true;
        full->LoadSourceFromDirectory();
        QCOMPARE(full->ChromFileReads, files + (change.startsWith(QLatin1String("latest")) ||
                                                        change.startsWith(QLatin1String("earlier"))
                                                    ? 1
                                                : change.startsWith(QLatin1String("deleted")) ? -1
                                                                                              : 0));
        const TMeasure &got = f->Card->SourceData;
        const TMeasure &want = full->SourceData;
        QCOMPARE(got.SubGroupCount, want.SubGroupCount);
        for (int i = 1; i <= want.SubGroupCount; ++i) {
            for (int j = 1; j <= want.MeasureCount; ++j) {
                QCOMPARE(got.Data[i].SourceFileNames[j], want.Data[i].SourceFileNames[j]);
                QCOMPARE(got.Data[i].Source[j], want.Data[i].Source[j]);
                QCOMPARE(got.Data[i].SourceDateTime[j], want.Data[i].SourceDateTime[j]);
            }
        }
        // The window shows it.
        QCOMPARE(w.SourceGrid()->GridRowCount(), want.SubGroupCount + 1);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), want.SubGroupCount);
        if (change.startsWith(QLatin1String("earlier")))
            QCOMPARE(w.SourceGrid()->CellText(2, 1), QStringLiteral("30"));
    }

    // A folder read changes the card only at its end: meanwhile the analyst may look around and
    // save the card as it stands; what would change the card or start something else is
    // refused, and closing the window waits for the end of the read. Straight after opening a
    // card or the card dialog (the view not current) the table still shows the card before:
    // no save then.
    void lookAroundAndSaveDuringAFolderRead_data()
    {
        QTest::addColumn<bool>("viewIsCurrent");
        QTest::newRow("Автоввод данных") << true;
        QTest::newRow("after opening") << false;
    }
    void lookAroundAndSaveDuringAFolderRead()
    {
        QFETCH(bool, viewIsCurrent);
        const QString dir = path(QStringLiteral("many"));
        QVERIFY(writeFolder(dir, 0, 40));
        openFolderCard(dir, 2, false);
        TControlMain &w = f->Window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AutoLoadAction->trigger();
        QCOMPARE(f->Card->SourceData.SubGroupCount, 20);
        QVERIFY(writeFolder(dir, 40, 10)); // newer chromatograms: five more subgroups
        const QString cardFile = path(QStringLiteral("folder.crd2"));
        QFile::remove(cardFile);

        QTabBar *tabs = w.PageControl2()->tabBar();
        QCOMPARE(tabs->currentIndex(), 0);
        const std::size_t dialogsBefore = f->Dialogs.Calls.size();
        bool inRead = false;
        int tabDuring = -1;
        bool savedDuring = false;
        bool openedDuring = false;
        bool visibleAfterClose = false;
        QString toldDuring;
        const auto windowProgress = f->Card->ChromProgress;
        f->Card->ChromProgress = [&](int done, int total) {
            if (!inRead && done == 0 && total > 1) {
                inRead = true;
                QTimer::singleShot(0, &w, [&] {
                    // Through the window, as the system's input comes.
                    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                                      tabs->mapTo(&w, tabs->tabRect(1).center()));
                    tabDuring = tabs->currentIndex();
                    QShortcutEvent save(QKeySequence(Qt::CTRL | Qt::Key_S), 0);
                    QApplication::sendEvent(w.SaveCardAction, &save);
                    savedDuring = QFileInfo::exists(cardFile);
                    QShortcutEvent open(QKeySequence(Qt::CTRL | Qt::Key_O), 0);
                    QApplication::sendEvent(w.OpenCardAction, &open);
                    openedDuring = f->Dialogs.Calls.size() != dialogsBefore;
                    toldDuring = w.statusBar()->currentMessage();
                    w.close();
                    visibleAfterClose = w.isVisible();
                });
            }
            windowProgress(done, total);
        };
        QVERIFY(w.SaveCardAction->isEnabled());
        if (viewIsCurrent)
            w.AutoLoadAction->trigger();
        else
            w.RunAutoLoadAction(false);
        QVERIFY(inRead);
        QCOMPARE(tabDuring, 1);
        QCOMPARE(savedDuring, viewIsCurrent);
        QVERIFY(!openedDuring);
        QVERIFY(toldDuring.startsWith(QStringLiteral("Идёт чтение хроматограмм")));
        QVERIFY(visibleAfterClose);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 25);
        if (viewIsCurrent) {
            // The card as it stood when saved; the read's end filled the window's card.
            auto saved = TWindowFixture::MakeCard(path(QStringLiteral("other.ini")));
            QVERIFY(saved->LoadXMLFile(cardFile));
            QCOMPARE(saved->SourceData.SubGroupCount, 20);
        }
        QTRY_VERIFY(!w.isVisible());
    }

    // The analyst's road: a card set up in the card dialog on a folder, filled at once, shown,
    // saved, reopened with the same values.
    void analystRoad()
    {
        const QString dir = path(QStringLiteral("Chrom1"));
        QVERIFY(writeFolder(dir, 0, 12));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.GroupBox1()->isHidden());

        TDialogHooks dialogHooks;
        dialogHooks.GetExistingDirectory = [&](QWidget *, const QString &, const QString &) {
            return dir;
        };
        bool driven = false;
        w.Hooks().CardParamsDialog = [&](QWidget *parent, bool, bool *) {
            TCardCustomForm form(*f->Card, parent, dialogHooks);
            QTimer::singleShot(0, &form, [&] {
                driveCardDialog(form, dir);
                driven = true;
                child<QPushButton>(&form, "ChangeCardButton")->click(); // "Принять"
            });
            return form.exec() == QDialog::Accepted;
        };
        QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_K));
        if (!driven)
            w.SetCardTypeAction->trigger();
        QVERIFY(driven);

        TCardDataModule &c = *f->Card;
        QVERIFY(c.CardIsAccept);
        QCOMPARE(c.PaspData.ChromDir, dir);
        QCOMPARE(c.PaspData.CompName, Comp);
        QCOMPARE(c.SourceData.SubGroupCount, 4);
        QCOMPARE(c.SourceData.MeasureCount, 3);
        QVERIFY(!w.GroupBox1()->isHidden());
        QCOMPARE(w.SourceGrid()->GridRowCount(), 5);
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 3; ++j)
                FUZZY_COMPARE(c.SourceData.Data[i].Source[j], valueOf((i - 1) * 3 + j - 1));
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);
        FUZZY_COMPARE(w.Chart()->Points(TChartSeries::ValueSeries).first().y(),
                      (valueOf(0) + valueOf(1) + valueOf(2)) / 3);
        QVERIFY(w.windowTitle().contains(QStringLiteral("Подгрупп 4x3")));
        const double cl = c.CL, ucl = c.UCL, lcl = c.LCL;
        QVERIFY(ucl > cl && cl > lcl);
        QStringList firstResultRow;
        for (int col = 0; col < 6; ++col)
            firstResultRow << w.ResultGrid()->CellText(col, 1);
        QVERIFY(firstResultRow.join(QString()).contains(QLatin1Char('.')));
        w.ResultEdit()->setPlainText(QStringLiteral("Процесс стабилен"));

        // A card made in the dialog asks for a file name.
        const QString file = path(QStringLiteral("road.crd2"));
        f->Dialogs.Answers.push_back({file});
        w.SaveCardAction->trigger();
        QCOMPARE(f->Dialogs.Calls.back().Kind, TFileDialogKind::CardSave);
        QVERIFY(QFileInfo::exists(file));

        // Reopened in a fresh run of the program.
        TChromModule chrom;
        chrom.AllowErrorMessages = false;
        TWindowFixture again(path(QStringLiteral("again")));
        again.Card->Settings.StartAction = 0;
        again.Card->setChromModule(&chrom);
        again.Dialogs.Answers.push_back({file});
        TControlMain &w2 = again.Window();
        w2.OpenCardAction->trigger();
        TCardDataModule &c2 = *again.Card;
        QVERIFY(c2.CardIsAccept);
        QCOMPARE(c2.SourceData.SubGroupCount, 4);
        QCOMPARE(c2.PaspData.DataInputType, TDataInputType::Folder);
        QVERIFY(c2.PaspData.AutoAddChroms);
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 3; ++j) {
                QCOMPARE(w2.SourceGrid()->CellText(j + 1, i), w.SourceGrid()->CellText(j + 1, i));
                QCOMPARE(c2.SourceData.Data[i].SourceFileNames[j],
                         c.SourceData.Data[i].SourceFileNames[j]);
            }
        FUZZY_COMPARE(c2.CL, cl);
        FUZZY_COMPARE(c2.UCL, ucl);
        FUZZY_COMPARE(c2.LCL, lcl);
        for (int col = 0; col < 6; ++col)
            QCOMPARE(w2.ResultGrid()->CellText(col, 1), firstResultRow.at(col));
        QCOMPARE(w2.Chart()->Points(TChartSeries::ValueSeries),
                 w.Chart()->Points(TChartSeries::ValueSeries));
        QCOMPARE(w2.ResultEdit()->toPlainText(), QStringLiteral("Процесс стабилен"));
    }
};

QTEST_MAIN(TstAutoInput)
#include "tst_auto_input.moc"
