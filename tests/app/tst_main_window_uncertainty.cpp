// "Неопределённость измерений" in the main window: its menu entry and key, the window following
// the card as subgroups are switched, and its entries being part of the card's work (the "*",
// the save, a cancelled new card).

#include "dialogs/uncertainty_window.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include "app/source_table.h"

#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

using namespace uncertainty;

class TestMainWindowUncertainty : public TWindowTest
{
    Q_OBJECT

    QString gasCard()
    {
        QList<QList<double>> values;
        for (int i = 0; i < 12; ++i)
            values << QList<double>{50 + 0.1 * ((i * 5) % 7)};
        return WriteCardFile(path(QStringLiteral("gas.crd2")), TCardType::cardttypeXGas, values);
    }

private slots:
    void init() { setUpWindow(true); }
    void cleanup() { tearDownWindow(); }

    void menuEntryAndKey()
    {
        TControlMain &w = f->Window();
        QAction *a = w.UncertaintyAction;
        QVERIFY(a);
        QCOMPARE(a->text(), QStringLiteral("Неопределённость измерений…"));
        QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
        QMenu *action = nullptr;
        for (QAction *m : w.menuBar()->actions())
            if (m->text() == QStringLiteral("Действие"))
                action = m->menu();
        QVERIFY(action && action->actions().contains(a));
        // No other action of the window answers the same key.
        for (const QAction *other : w.findChildren<QAction *>())
            if (other != a && !other->shortcut().isEmpty())
                QVERIFY2(other->shortcut() != a->shortcut(), qPrintable(other->objectName()));
        // Without a card there is nothing to compute.
        w.UpdateWindowState();
        QVERIFY(!a->isEnabled());
        a->trigger();
        QVERIFY(!w.UncertaintyWindow());
    }

    void windowFollowsTheCard()
    {
        openShown(gasCard());
        TControlMain &w = f->Window();
        QVERIFY(w.UncertaintyAction->isEnabled());
        w.UncertaintyAction->trigger();
        TUncertaintyWindow *u = w.UncertaintyWindow();
        QVERIFY(u && u->isVisible());
        QCOMPARE(u->Evaluation().Rw.Values, 12);
        const double before = u->Evaluation().Result.URw;
        // Switched off in the source table: the window follows at once.
        f->Window().SourceGrid()->item(2, 1)->setCheckState(Qt::Checked); // subgroup 3
        QVERIFY(f->Card->SourceData.Data[3].Exclude);
        QCOMPARE(u->Evaluation().Rw.Values, 11);
        QVERIFY(!u->Evaluation().Rw.Used.contains(3));
        QVERIFY(u->Evaluation().Result.URw != before);
        // And after "Расчет".
        w.CalcAction->trigger();
        QCOMPARE(u->Evaluation().Rw.Values, 11);
        // The same window the next time.
        w.UncertaintyAction->trigger();
        QCOMPARE(w.UncertaintyWindow(), u);
    }

    void entriesAreTheCardsWork()
    {
        const QString file = gasCard();
        openShown(file);
        TControlMain &w = f->Window();
        QVERIFY(!w.IsModified());
        w.UncertaintyAction->trigger();
        TUncertaintyWindow *u = w.UncertaintyWindow();
        u->AddButton(1)->click();
        QVERIFY(w.IsModified());
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));
        u->RoundTable()->item(0, 1)->setText(QStringLiteral("ПК 2024-2"));
        u->RoundTable()->item(0, 2)->setText(QStringLiteral("50.3"));
        w.SaveCardAction->trigger();
        QVERIFY(!w.IsModified());
        auto other = TWindowFixture::MakeCard(path(QStringLiteral("other.ini")));
        QString error;
        QVERIFY2(other->LoadXMLFile(file, &error), qPrintable(error));
        QCOMPARE(other->Uncertainty.Rounds.size(), std::size_t(1));
        QCOMPARE(other->Uncertainty.Rounds.at(0).Name, QStringLiteral("ПК 2024-2"));
        QCOMPARE(other->Uncertainty.Rounds.at(0).LabResult, 50.3);
    }

    // "Новая карта" cancelled gives the card back with its entries.
    void cancelledNewCardKeepsTheEntries()
    {
        openShown(gasCard());
        TControlMain &w = f->Window();
        f->Card->Uncertainty.Rounds.resize(2);
        w.Hooks().CardParamsDialog = [](QWidget *, bool, bool *) { return false; };
        w.NewCardAction->trigger();
        QCOMPARE(f->Card->Uncertainty.Rounds.size(), std::size_t(2));
    }
};

QTEST_MAIN(TestMainWindowUncertainty)
#include "tst_main_window_uncertainty.moc"
