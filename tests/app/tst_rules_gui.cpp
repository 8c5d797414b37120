// The card's rules and held limits in the window: choosing the Westgard rules in "Правила
// контроля" marks rejections and warnings apart on the chart, in the findings list and in the
// results table's notes; "Зафиксировать границы" holds the limits of a reference period (a
// reason asked when they are computed again); "Новый этап" draws the limits stage by stage;
// all of it kept in the card file.

#include "app/main_window.h"
#include "app/results_view.h"
#include "card/card_data_module.h"
#include "chart/card_chart.h"
#include "dialogs/card_rules_dialog.h"
#include "dialogs/stage_dialog.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QXYSeries>

namespace {

// [BATR1] (S. Westgard, "Break All the Rules! Answers to Part One", westgard.com, 2015): the
// first 27 measurements of one control, mean 47, SD 3.
const QList<double> kControl = {42.5, 55.1, 46.4, 47.0, 43.1, 56.9, 41.3, 44.9, 45.5,
                                41.3, 47.0, 37.7, 41.6, 53.3, 55.4, 44.6, 47.3, 48.2,
                                41.3, 42.8, 44.3, 47.6, 44.3, 45.8, 47.6, 39.8, 39.8};

QString writeControlCard(const QString &file)
{
    QList<QList<double>> values;
    for (const double v : kControl)
        values << QList<double>{v};
    return WriteCardFile(file, TCardType::cardttypeXGas, values, [](TCardDataModule &card) {
        card.SourceData.StandartYes = true;
        card.SourceData.Standart_X = 47;
        card.SourceData.Standart_S = 3;
    });
}

// Thirty single values: twenty steady ones, then a drift upwards.
QString writeDriftCard(const QString &file)
{
    QList<QList<double>> values;
    for (int i = 1; i <= 30; ++i)
        values << QList<double>{50 + (i % 5 - 2) * 0.8 + (i > 20 ? (i - 20) * 0.7 : 0.0)};
    return WriteCardFile(file, TCardType::cardttypeXGas, values);
}

// Runs `answer` on the modal dialog the next action opens.
template <typename TDialog> void answerDialog(std::function<void(TDialog &)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
}

QList<double> xs(const QXYSeries *s)
{
    QList<double> out;
    for (const QPointF &p : s->points())
        out << p.x();
    return out;
}

} // namespace

class TstRulesGui : public TWindowTest
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(true); }
    void cleanup() { tearDownWindow(); }

    void menuEntries()
    {
        TControlMain &w = f->Window();
        QCOMPARE(w.RulesAction->text(), QStringLiteral("Правила контроля…"));
        QCOMPARE(w.FixLimitsAction->text(), QStringLiteral("Зафиксировать границы…"));
        QCOMPARE(w.NewStageAction->text(), QStringLiteral("Новый этап…"));
        // No other action answers the same keys.
        for (QAction *a : {w.RulesAction, w.FixLimitsAction, w.NewStageAction}) {
            for (const QAction *other : w.findChildren<QAction *>())
                if (other != a && !other->shortcut().isEmpty())
                    QVERIFY2(other->shortcut() != a->shortcut(), qPrintable(other->objectName()));
        }
        // Without a card there is nothing to judge or fix.
        w.UpdateWindowState();
        QVERIFY(!w.FixLimitsAction->isEnabled());
        openShown(writeControlCard(path(QStringLiteral("c.crd2"))));
        QVERIFY(w.FixLimitsAction->isEnabled());
        QVERIFY(w.RulesAction->isEnabled());
    }

    void chooseWestgardRules()
    {
        const QString file = writeControlCard(path(QStringLiteral("control.crd2")));
        openShown(file);
        TControlMain &w = f->Window();
        QVERIFY(!w.Chart()->RuleRejectionSeries()->isVisible());
        QVERIFY(!w.IsModified());

        answerDialog<TCardRulesDialog>([](TCardRulesDialog &d) {
            QVERIFY(d.PatternsButton->isChecked());
            d.WestgardButton->click();
            d.accept();
        });
        w.RulesAction->trigger();
        QCOMPARE(w.Card().Rules.Kind, westgard::TRuleSetKind::Westgard);
        QVERIFY(w.IsModified());

        // Rejections (stars) and warnings (rings) apart, each named in the legend.
        const TCardChart &chart = *w.Chart();
        QVERIFY(chart.RuleRejectionSeries()->isVisible());
        QCOMPARE(xs(chart.RuleRejectionSeries()), (QList<double>{6, 12, 15, 27}));
        QCOMPARE(xs(chart.RuleWarningSeries()), (QList<double>{2, 14, 26}));
        QCOMPARE(chart.RuleRejectionSeries()->name(), QStringLiteral("Отбраковка по правилам"));
        QCOMPARE(chart.RuleWarningSeries()->name(), QStringLiteral("Предупреждение 1-2s"));
        // The legend has no room: the words stand in the line above the chart.
        QVERIFY(chart.title().contains(QStringLiteral("□ отбраковка")));
        QVERIFY(chart.title().contains(QStringLiteral("○ предупреждение 1-2s")));
        QCOMPARE(chart.SpecialCauseTip(15), QStringLiteral("2-2s — отбраковка: подгруппы 14–15"));
        QCOMPARE(chart.SpecialCauseTip(2), QStringLiteral("1-2s — предупреждение: подгруппа 2"));
        QVERIFY(chart.PointTip(15).contains(QStringLiteral("2-2s (отбраковка)")));

        // The findings list, coloured apart, and the notes of the results table.
        QStringList lines;
        for (int i = 0; i < w.SpecialCauseList()->count(); ++i)
            lines << w.SpecialCauseList()->item(i)->text();
        QVERIFY2(lines.contains(QStringLiteral("1-3s — отбраковка: подгруппа 6")),
                 qPrintable(lines.join('|')));
        QVERIFY(!w.SpecialCauseList()->isHidden());
        QVERIFY(w.SpecialCauseList()->item(0)->foreground().color() !=
                w.SpecialCauseList()->item(1)->foreground().color());
        QCOMPARE(w.ResultGrid()->CellText(5, 15),
                 QStringLiteral("Выше предела предупреждения; 2-2s (отбраковка)"));
        QCOMPARE(w.ResultGrid()->CellText(5, 2),
                 QStringLiteral("Выше предела предупреждения; 1-2s (предупреждение)"));
        QVERIFY(w.ResultGrid()->CellText(5, 6).contains(QStringLiteral("1-3s (отбраковка)")));

        // Kept in the card file.
        f->Dialogs.Answers.push_back({file});
        QVERIFY(w.SaveCardFile());
        f->OpenCard(file);
        QCOMPARE(w.Card().Rules.Kind, westgard::TRuleSetKind::Westgard);
        QCOMPARE(xs(w.Chart()->RuleRejectionSeries()), (QList<double>{6, 12, 15, 27}));

        // Cancelled: nothing changes.
        answerDialog<TCardRulesDialog>([](TCardRulesDialog &d) {
            d.PatternsButton->click();
            d.reject();
        });
        w.RulesAction->trigger();
        QCOMPARE(w.Card().Rules.Kind, westgard::TRuleSetKind::Westgard);
        QVERIFY(!w.IsModified());
    }

    void fixLimitsWithReason()
    {
        const QString file = writeDriftCard(path(QStringLiteral("drift.crd2")));
        openShown(file);
        TControlMain &w = f->Window();
        QVERIFY(w.Card().GetPrim(30) != QStringLiteral("Выше предела действия"));
        QVERIFY(w.Chart()->ReferenceBands().isEmpty());

        answerDialog<TStageDialog>([](TStageDialog &d) {
            QCOMPARE(d.FromEdit->value(), 1);
            QCOMPARE(d.ToEdit->value(), 20); // the usual twenty
            d.accept();
        });
        w.FixLimitsAction->trigger();
        QCOMPARE(w.Card().Stages.Items.size(), std::size_t(1));
        QVERIFY(w.Card().Stages.Items[0].Fixed());
        QVERIFY(w.IsModified());
        QCOMPARE(w.Card().GetPrim(30), QStringLiteral("Выше предела действия"));
        QCOMPARE(w.Chart()->ReferenceBands().size(), 1);
        QVERIFY(w.Chart()->title().contains(QStringLiteral("опорный период")));
        // The stages decide the limits now: the gas card's range is not changed in the window.
        QVERIFY(!w.StandartControlBox()->isEnabled());
        QCOMPARE(w.ResultGrid()->CellText(5, 30), QStringLiteral("Выше предела действия"));

        // Computing them again: refused without a reason (the dialog stays and says why), then
        // done with one.
        answerDialog<TStageDialog>([](TStageDialog &d) {
            d.ToEdit->setValue(25);
            d.accept();
            QVERIFY(d.isVisible());
            QVERIFY(!d.ErrorLabel->isHidden());
            QVERIFY(d.ErrorLabel->text().contains(QStringLiteral("укажите причину")));
            d.ReasonEdit->setText(QStringLiteral("новая партия градуировочной смеси"));
            d.accept();
        });
        w.FixLimitsAction->trigger();
        const auto &fixings = w.Card().Stages.Items[0].Fixings;
        QCOMPARE(fixings.size(), std::size_t(2));
        QCOMPARE(fixings.back().RefLast, 25);
        QCOMPARE(fixings.back().Reason, QStringLiteral("новая партия градуировочной смеси"));

        // Saved and opened again: the same held limits.
        const double held = w.Card().UCL;
        f->Dialogs.Answers.push_back({file});
        QVERIFY(w.SaveCardFile());
        f->OpenCard(file);
        QCOMPARE(w.Card().Stages.Items[0].Fixings.size(), std::size_t(2));
        QCOMPARE(w.Card().UCL, held);
    }

    // "Новая карта" cancelled gives back the card as it was: its stages and rules too.
    void cancelledNewCardKeepsStagesAndRules()
    {
        openShown(writeDriftCard(path(QStringLiteral("keep.crd2"))));
        TControlMain &w = f->Window();
        answerDialog<TStageDialog>([](TStageDialog &d) { d.accept(); });
        w.FixLimitsAction->trigger();
        answerDialog<TCardRulesDialog>([](TCardRulesDialog &d) {
            d.WestgardButton->click();
            d.accept();
        });
        w.RulesAction->trigger();
        const stages::TCardStages stagesBefore = w.Card().Stages;
        QCOMPARE(stagesBefore.Items.size(), std::size_t(1));
        w.Hooks().CardParamsDialog = [](QWidget *, bool, bool *) { return false; };
        f->SaveAnswers.push_back(TSaveAnswer::Discard);
        w.NewCardAction->trigger();
        QCOMPARE(w.Card().Stages, stagesBefore);
        QCOMPARE(w.Card().Rules.Kind, westgard::TRuleSetKind::Westgard);
        QCOMPARE(w.Card().GetPrim(30), QStringLiteral("Выше предела действия"));
        // Made another card in the card dialog: its stages go, the choice of rules stays.
        w.Hooks().CardParamsDialog = [](QWidget *, bool, bool *newCard) {
            *newCard = true;
            return true;
        };
        w.SetCardTypeAction->trigger();
        QVERIFY(w.Card().Stages.empty());
        QCOMPARE(w.Card().Rules.Kind, westgard::TRuleSetKind::Westgard);
    }

    void newStageDrawnStepwise()
    {
        openShown(writeDriftCard(path(QStringLiteral("stages.crd2"))));
        TControlMain &w = f->Window();
        answerDialog<TStageDialog>([](TStageDialog &d) { d.accept(); });
        w.FixLimitsAction->trigger();
        answerDialog<TStageDialog>([](TStageDialog &d) {
            d.FromEdit->setValue(21);
            d.ReasonEdit->setText(QStringLiteral("замена колонки"));
            d.accept();
        });
        w.NewStageAction->trigger();
        QCOMPARE(w.Card().Stages.Items.size(), std::size_t(2));
        QCOMPARE(w.Card().Stages.Items[1].StartReason, QStringLiteral("замена колонки"));
        // Each limit line steps at the new stage: two segments.
        const QList<QPointF> ucl = w.Chart()->Points(TChartSeries::UCLSeries);
        QCOMPARE(ucl.size(), 4);
        QCOMPARE(ucl[1].x(), 20.5);
        QCOMPARE(ucl[2].x(), 20.5);
        QVERIFY(ucl[0].y() != ucl[2].y());
        // The next stage cannot start before the last one: the dialog offers no such row, and a
        // cancelled dialog keeps the card's stages.
        answerDialog<TStageDialog>([](TStageDialog &d) {
            QCOMPARE(d.FromEdit->minimum(), 22);
            d.reject();
        });
        w.NewStageAction->trigger();
        QCOMPARE(w.Card().Stages.Items.size(), std::size_t(2));
    }
};

QTEST_MAIN(TstRulesGui)
#include "tst_rules_gui.moc"
