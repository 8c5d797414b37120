// The window "Обзор карт": opened from "Файл", a folder of cards shown worst first with text and
// colour, the list kept in the settings, a changed state marked until looked at, and a double
// click opening the card through the main window (which asks about unsaved changes).

#include "app/card_overview_window.h"
#include "fixtures/overview_cards.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

QAction *menuAction(QMenuBar *bar, const QString &menu, const QString &name)
{
    for (QAction *m : bar->actions()) {
        if (m->text() != menu || !m->menu())
            continue;
        for (QAction *a : m->menu()->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    return nullptr;
}

} // namespace

class TstCardOverviewWindow : public TWindowTest
{
    Q_OBJECT

private:
    // Two cards in a folder tree: one in order, one whose folder we change.
    void makeCards()
    {
        QVERIFY(fixtures::writeOverviewFolder(path("cards/ok"), fixtures::steadyOverviewValues(8)));
        QVERIFY(fixtures::writeOverviewFolder(path("cards/sub/moving"),
                                              fixtures::steadyOverviewValues(8)));
        QVERIFY(fixtures::writeOverviewGasCard(path("cards/ok.crd2"), path("cards/ok"), 10, 1,
                                               QStringLiteral("Первая")));
        QVERIFY(fixtures::writeOverviewGasCard(path("cards/sub/moving.crd2"),
                                               path("cards/sub/moving"), 10, 1,
                                               QStringLiteral("Вторая")));
    }

    TCardOverviewWindow *openOverview()
    {
        TControlMain &w = f->Window();
        QAction *open =
            menuAction(w.menuBar(), QStringLiteral("Файл"), QStringLiteral("OverviewAction"));
        if (!open)
            return nullptr;
        open->trigger();
        return w.OverviewWindow();
    }

    static int rowOf(const TCardOverviewWindow &AWindow, const QString &AFile)
    {
        for (int r = 0; r < AWindow.Table()->rowCount(); ++r) {
            const QTableWidgetItem *item = AWindow.Table()->item(r, TCardOverviewWindow::ColFile);
            if (item && item->data(Qt::UserRole).toString() == AFile)
                return r;
        }
        return -1;
    }

private slots:
    void init() { setUpWindow(true); }
    void cleanup() { tearDownWindow(); }

    void folderShownWorstFirstAndKept()
    {
        makeCards();
        QVERIFY(fixtures::writeOverviewChrom(path("cards/sub/moving/c9.chr"), 14.0, 9));
        TCardOverviewWindow *o = openOverview();
        QVERIFY(o);
        QVERIFY(o->isVisible());
        o->ChooseFolder = [this](QWidget *) { return path("cards"); };
        o->AddFolder();
        // The cards are looked at between events, with the progress shown meanwhile.
        auto *progress = o->findChild<QProgressBar *>(QStringLiteral("OverviewProgress"));
        QVERIFY(o->IsBusy());
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->maximum(), 2);
        QTRY_VERIFY(!o->IsBusy() && o->Rows().size() == 2);
        QTableWidget *t = o->Table();
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->item(0, TCardOverviewWindow::ColState)->text(), QStringLiteral("Вне границ"));
        QCOMPARE(t->item(0, TCardOverviewWindow::ColParametr)->text(), QStringLiteral("Вторая"));
        QCOMPARE(t->item(1, TCardOverviewWindow::ColState)->text(), QStringLiteral("В норме"));
        // Text and colour together, a colour per state.
        QCOMPARE(t->item(0, TCardOverviewWindow::ColState)->background().color(),
                 TCardOverviewWindow::StateColor(TOverviewState::Action));
        QVERIFY(t->item(0, TCardOverviewWindow::ColState)->background().color() !=
                t->item(1, TCardOverviewWindow::ColState)->background().color());
        QCOMPARE(o->Rows().front().Recent.size(), std::size_t(9));
        // The report of what is shown.
        const QString pdf = path("overview.pdf");
        o->ChooseReportFile = [&pdf](QWidget *) { return pdf; };
        QVERIFY(o->WriteReport());
        QVERIFY(testutil::readFile(pdf).startsWith("%PDF"));
        QVERIFY(!progress->isVisible());
        // The list is the program's setting, written with the others.
        QCOMPARE(f->Card->Settings.OverviewSources, QStringList{path("cards")});
        f->Card->WriteProgramSettings();
        auto again = TWindowFixture::MakeCard(path("settings.ini"));
        QCOMPARE(again->Settings.OverviewSources, QStringList{path("cards")});

        // A card found in a folder leaves the overview with its folder.
        t->selectRow(0);
        o->RemoveSelected();
        QVERIFY(f->Card->Settings.OverviewSources.isEmpty());
        QTRY_VERIFY(!o->IsBusy() && o->Rows().empty());
        QCOMPARE(t->rowCount(), 0);
    }

    // "Открывать при запуске" is a setting of the program: the next start opens the overview.
    void openedAtStartWhenSet_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    void openedAtStartWhenSet()
    {
        QFETCH(bool, atStart);
        TCardOverviewWindow *o = openOverview();
        QVERIFY(o);
        auto *box = o->findChild<QCheckBox *>(QStringLiteral("OverviewAtStartBox"));
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        box->setChecked(atStart);
        f->Card->WriteProgramSettings();
        f.reset();

        f = std::make_unique<TWindowFixture>(m_tmp->path());
        f->Card->ReadProgramSettings();
        QCOMPARE(f->Card->Settings.OverviewAtStart, atStart);
        f->Card->Settings.StartAction = 0;
        f->Card->Settings.FirstStart = false;
        TControlMain &w = f->Window();
        w.RunStartStep();
        QCOMPARE(w.OverviewWindow() != nullptr && w.OverviewWindow()->isVisible(), atStart);
    }

    void changedStateMarkedUntilLookedAt()
    {
        makeCards();
        f->Card->Settings.OverviewSources = {path("cards/ok.crd2"), path("cards/sub/moving.crd2")};
        TCardOverviewWindow *o = openOverview();
        QVERIFY(o);
        QTRY_VERIFY(!o->IsBusy() && o->Rows().size() == 2);
        const QString moving = path("cards/sub/moving.crd2");
        QVERIFY(!o->IsMarked(moving));
        QCOMPARE(o->Table()->item(rowOf(*o, moving), TCardOverviewWindow::ColState)->text(),
                 QStringLiteral("В норме"));

        // A new chromatogram beyond the warning limit; the timer's pass sees it.
        QVERIFY(fixtures::writeOverviewChrom(path("cards/sub/moving/c9.chr"), 12.5, 9));
        QSignalSpy refreshed(o, &TCardOverviewWindow::refreshed);
        QVERIFY(o->RefreshTimer()->isActive());
        o->RefreshTimer()->setInterval(20);
        QTRY_VERIFY(refreshed.count() >= 1 && !o->IsBusy());
        o->RefreshTimer()->setInterval(600000); // no pass while the rows are read below
        const int row = rowOf(*o, moving);
        QVERIFY(o->IsMarked(moving));
        QVERIFY(!o->IsMarked(path("cards/ok.crd2")));
        QTableWidgetItem *state = o->Table()->item(row, TCardOverviewWindow::ColState);
        QVERIFY(state->text().endsWith(QStringLiteral("Предупреждение")));
        QVERIFY(state->text() != QStringLiteral("Предупреждение")); // the mark
        QVERIFY(state->font().bold());

        // Looked at: the mark goes, the state stays.
        o->Table()->setCurrentCell(row, TCardOverviewWindow::ColParametr);
        QVERIFY(!o->IsMarked(moving));
        QCOMPARE(o->Table()->item(row, TCardOverviewWindow::ColState)->text(),
                 QStringLiteral("Предупреждение"));
        QVERIFY(!o->Table()->item(row, TCardOverviewWindow::ColState)->font().bold());
    }

    void doubleClickOpensThroughTheMainWindow()
    {
        makeCards();
        f->Card->Settings.OverviewSources = {path("cards/ok.crd2")};
        TControlMain &w = f->Window();
        TCardOverviewWindow *o = openOverview();
        QVERIFY(o);
        QTRY_VERIFY(!o->IsBusy() && o->Rows().size() == 1);
        // Another card open in the main window, with work not saved.
        f->OpenCard(path("cards/sub/moving.crd2"));
        QCOMPARE(f->Card->PaspData.PaspParametr, QStringLiteral("Вторая"));
        w.SetModified(true);

        // Cancelled at the unsaved-changes question: nothing opened.
        f->SaveAnswers.push_back(TSaveAnswer::Cancel);
        emit o->Table()->cellDoubleClicked(0, TCardOverviewWindow::ColParametr);
        QCOMPARE(f->SaveQuestions.size(), 1);
        QCOMPARE(f->Card->PaspData.PaspParametr, QStringLiteral("Вторая"));

        // Answered: the card is the main window's now.
        f->SaveAnswers.push_back(TSaveAnswer::Discard);
        emit o->Table()->cellDoubleClicked(0, TCardOverviewWindow::ColParametr);
        QCOMPARE(f->SaveQuestions.size(), 2);
        QCOMPARE(QFileInfo(f->Card->Settings.LastCardFileName).canonicalFilePath(),
                 QFileInfo(path("cards/ok.crd2")).canonicalFilePath());
        QCOMPARE(f->Card->PaspData.PaspParametr, QStringLiteral("Первая"));
    }
    // The file column tells apart two cards of the same parameter: it shows as much of each
    // path as that takes, in full (the column is as wide as its texts), with the whole path as
    // the tip.
    void fileColumnTellsCardsApart()
    {
        for (const QString &lab :
             {QStringLiteral("лаборатория-северная"), QStringLiteral("лаборатория-южная")}) {
            const QString folder = path(QStringLiteral("cards/") + lab + QStringLiteral("/chroms"));
            QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(8)));
            QVERIFY(fixtures::writeOverviewGasCard(
                path(QStringLiteral("cards/") + lab + QStringLiteral("/метан.crd2")), folder, 10, 1,
                QStringLiteral("Метан")));
        }
        TCardOverviewWindow *o = openOverview();
        QVERIFY(o);
        o->ChooseFolder = [this](QWidget *) { return path("cards"); };
        o->AddFolder();
        QTRY_VERIFY(!o->IsBusy() && o->Rows().size() == 2);
        QTableWidget *t = o->Table();
        const QFontMetrics metrics(t->font());
        QStringList texts;
        for (int r = 0; r < 2; ++r) {
            const QTableWidgetItem *item = t->item(r, TCardOverviewWindow::ColFile);
            const QString file = item->data(Qt::UserRole).toString();
            QVERIFY(file.endsWith(QStringLiteral("/метан.crd2")));
            QCOMPARE(item->toolTip(), QDir::toNativeSeparators(file));
            QVERIFY2(item->text().contains(QStringLiteral("северная")) ||
                         item->text().contains(QStringLiteral("южная")),
                     qPrintable(item->text()));
            QVERIFY2(metrics.horizontalAdvance(item->text()) + 8 <=
                         t->columnWidth(TCardOverviewWindow::ColFile),
                     qPrintable(QStringLiteral("%1: %2 px")
                                    .arg(item->text())
                                    .arg(t->columnWidth(TCardOverviewWindow::ColFile))));
            texts << item->text();
        }
        QVERIFY(texts.at(0) != texts.at(1));
        // Beside the parameter, in sight in the window as it opens.
        QCOMPARE(t->horizontalHeaderItem(TCardOverviewWindow::ColFile)->text(),
                 QStringLiteral("Файл карты"));
        QCOMPARE(t->visualColumn(TCardOverviewWindow::ColFile),
                 t->visualColumn(TCardOverviewWindow::ColParametr) + 1);
        QVERIFY(t->columnViewportPosition(TCardOverviewWindow::ColFile) +
                    t->columnWidth(TCardOverviewWindow::ColFile) <=
                t->viewport()->width());
    }
};

QTEST_MAIN(TstCardOverviewWindow)
#include "tst_card_overview_window.moc"
