// The special-cause findings in the program: the settings dialog's switch and criteria, the
// marks on the chart, the list under the results table, and choosing a finding's run. With the
// check off the window shows nothing new.

#include "app/main_window.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "card/special_causes.h"
#include "chart/card_chart.h"
#include "chart/chart_view.h"
#include "dialogs/param_form.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QXYSeries>

namespace {

// Subgroup means around 10 (two values each, range 0.4): source row 1 is switched off, then
// +0.4, −0.4, nine subgroups at +0.2 (criterion 2 on subgroups 3–11 of the calculation, source
// rows 4–12), then eight that alternate ±0.3. Everything stays inside zone B, so criterion 2 is
// the only one of the first, second and fifth to sixth that the card trips.
QList<double> tripMeans()
{
    QList<double> means{5.0, 0.4, -0.4};
    for (int i = 0; i < 9; ++i)
        means << 0.2;
    for (int i = 0; i < 8; ++i)
        means << (i % 2 == 0 ? -0.3 : 0.3);
    return means;
}

QString writeTripCard(const QString &fileName)
{
    QList<QList<double>> values;
    for (double m : tripMeans())
        values << QList<double>{10 + m - 0.2, 10 + m + 0.2};
    return WriteCardFile(fileName, TCardType::cardttypeX, values,
                         [](TCardDataModule &card) { card.SourceData.Data[1].Exclude = true; });
}

int visibleSeries(const TCardChart &chart)
{
    int count = 0;
    for (const QAbstractSeries *s : chart.series())
        count += s->isVisible() ? 1 : 0;
    return count;
}

} // namespace

class TstSpecialCausesGui : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A window with the card of tripMeans() open, the check set as given.
    std::unique_ptr<TWindowFixture> openTripCard(bool check, int mask)
    {
        static int serial = 0;
        auto fx = std::make_unique<TWindowFixture>(m_dir.filePath(QString::number(++serial)));
        fx->Card->Settings.CheckSpecialCauses = check;
        fx->Card->Settings.SpecialCauseMask = mask;
        fx->Window().OpenCardFile(writeTripCard(fx->Dir + QStringLiteral("/trip.crd2")));
        return fx;
    }

private slots:
    void offShowsNothing()
    {
        auto off = openTripCard(false, int(SpecialCauseAllCriteria));
        TControlMain &w = off->Window();
        QCOMPARE(w.Card().CalcData.SubGroupCount, 19);
        QVERIFY(!w.Chart()->SpecialCauseSeries()->isVisible());
        QVERIFY(w.Chart()->SpecialCauseSeries()->points().isEmpty());
        QVERIFY(!w.Chart()->RunSeries()->isVisible());
        QCOMPARE(w.SpecialCauseList()->count(), 0);
        QVERIFY(w.SpecialCauseList()->isHidden());

        // The same card with the check on adds exactly one series more: the marks.
        auto on = openTripCard(true, int(SpecialCauseAllCriteria));
        QCOMPARE(visibleSeries(*on->Window().Chart()), visibleSeries(*w.Chart()) + 1);
        // The note column is the same either way.
        for (int row = 1; row < w.ResultGrid()->GridRowCount(); ++row)
            QCOMPARE(on->Window().ResultGrid()->CellText(5, row), w.ResultGrid()->CellText(5, row));
    }

    void criterionTwoMarkedAndListed_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("onlyTwo");
        QTest::newRow("criterion 2 alone") << 0x02 << true;
        QTest::newRow("all eight") << int(SpecialCauseAllCriteria) << false;
    }
    void criterionTwoMarkedAndListed()
    {
        QFETCH(int, mask);
        QFETCH(bool, onlyTwo);
        auto fx = openTripCard(true, mask);
        TControlMain &w = fx->Window();
        // Named by the card's numbers: subgroup 1 is switched off, the run is 4 … 12.
        const QString text = QStringLiteral("Критерий 2: подгруппы 4–12");

        QStringList lines;
        for (int i = 0; i < w.SpecialCauseList()->count(); ++i)
            lines << w.SpecialCauseList()->item(i)->text();
        QVERIFY2(lines.contains(text), qPrintable(lines.join(QLatin1Char('|'))));
        if (onlyTwo)
            QCOMPARE(lines, QStringList{text});
        QVERIFY(!w.SpecialCauseList()->isHidden());

        // The run ends at subgroup 12, whose mean is 10.2: the mark sits there and names it.
        TCardChart *chart = w.Chart();
        QVERIFY(chart->SpecialCauseSeries()->isVisible());
        const QList<QPointF> marks = chart->SpecialCauseSeries()->points();
        bool found = false;
        for (const QPointF &p : marks)
            if (p.x() == 12) {
                FUZZY_COMPARE(p.y(), 10.2);
                found = true;
            }
        QVERIFY(found);
        if (onlyTwo)
            QCOMPARE(marks.size(), 1);
        QVERIFY(chart->SpecialCauseTip(12).split(QLatin1Char('\n')).contains(text));
        QVERIFY(chart->SpecialCauseTip(11).isEmpty());
    }

    void clickSelectsRun()
    {
        auto fx = openTripCard(true, 0x02);
        TControlMain &w = fx->Window();
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PageControl2()->setCurrentIndex(1);
        QListWidget *list = w.SpecialCauseList();
        QTRY_VERIFY(list->isVisible());
        const QRect rect = list->visualItemRect(list->item(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());

        // Source rows 4–12 (row 1 is switched off), value columns only.
        const QList<QTableWidgetSelectionRange> source = w.SourceGrid()->selectedRanges();
        QCOMPARE(source.size(), 1);
        QCOMPARE(source.first().topRow() + 1, 4);
        QCOMPARE(source.first().bottomRow() + 1, 12);
        QCOMPARE(source.first().leftColumn(), 2);
        QCOMPARE(w.SourceGrid()->CurrentGridRow(), 4);
        QCOMPARE(w.SourceGrid()->SelectionGridRect(), QRect(QPoint(2, 4), QPoint(3, 12)));

        // Results rows 3–11 (the third to the eleventh point).
        const QList<QTableWidgetSelectionRange> results = w.ResultGrid()->selectedRanges();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().topRow() + 1, 3);
        QCOMPARE(results.first().bottomRow() + 1, 11);

        // The chart rings the nine points of the run, at the card's subgroups 4 … 12.
        QXYSeries *run = w.Chart()->RunSeries();
        QVERIFY(run->isVisible());
        QCOMPARE(run->count(), 9);
        QCOMPARE(run->at(0).x(), 4.0);
        QCOMPARE(run->at(8).x(), 12.0);
        // The yellow marker follows the run's first subgroup.
        QCOMPARE(w.Chart()->Points(TChartSeries::MarkSeries).value(0).x(), 4.0);

        // A recalculation forgets the chosen run.
        w.RecalcAndDraw();
        QVERIFY(!w.Chart()->RunSeries()->isVisible());
        QCOMPARE(w.SpecialCauseList()->count(), 1);
    }

    void settingsDialogStoresTheCheck()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("s.ini"));
        auto card = TWindowFixture::MakeCard(ini);
        QCOMPARE(card->Settings.CheckSpecialCauses, false);
        {
            TParamForm form(*card);
            auto *check = form.findChild<QCheckBox *>(QStringLiteral("CheckCausesBox"));
            QVERIFY(check);
            QCOMPARE(check->text(), QStringLiteral("Проверять критерии особых причин"));
            QVERIFY(!check->isChecked());
            auto *three = form.findChild<QCheckBox *>(QStringLiteral("CauseBox3"));
            auto *seven = form.findChild<QCheckBox *>(QStringLiteral("CauseBox7"));
            QVERIFY(three && seven);
            QVERIFY(three->isChecked() && !three->isEnabled());
            check->click();
            QVERIFY(three->isEnabled());
            three->click();
            seven->click();
            form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        }
        QVERIFY(card->Settings.CheckSpecialCauses);
        QCOMPARE(card->Settings.SpecialCauseMask, 0xFF & ~0x04 & ~0x40);

        // The dialog shows what the module holds; "По умолчанию" then "Принять" resets.
        auto &again = card;
        TParamForm form(*again);
        QVERIFY(form.findChild<QCheckBox *>(QStringLiteral("CheckCausesBox"))->isChecked());
        QVERIFY(!form.findChild<QCheckBox *>(QStringLiteral("CauseBox3"))->isChecked());
        form.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        form.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        QVERIFY(!again->Settings.CheckSpecialCauses);
        QCOMPARE(again->Settings.SpecialCauseMask, 0xFF);
    }
};

QTEST_MAIN(TstSpecialCausesGui)
#include "tst_special_causes_gui.moc"
