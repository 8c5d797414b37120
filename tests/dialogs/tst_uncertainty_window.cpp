// The window "Неопределённость измерений": entries typed into its tables go into the card, a
// refused number leaves the card as it was, and the figures follow the card.

#include "card/card_data_module.h"
#include "dialog_test_env.h"
#include "dialogs/uncertainty_window.h"
#include "test_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace uncertainty;

namespace {

// A gas card of 20 dated single values around 50.
void fillCard(TCardDataModule &card)
{
    // Values are 50 + 0.1 * ((7i) mod 11) - 0.5, which lies between 49.5 and 50.5. For example, i
    // = 1 gives 50.2 and i = 2 gives 49.8.
    card.SourceData.CardType = TCardType::cardttypeXGas;
    card.SourceData.SubGroupCount = 20;
    card.SourceData.MeasureCount = 1;
    card.PaspData.CompName = QStringLiteral("Метан");
    // Subgroups are numbered from 1, and each holds one value in Source[1].
    for (int i = 1; i <= 20; ++i) {
        card.SourceData.Data[i].Source[1] = 50 + 0.1 * ((i * 7) % 11) - 0.5;
        // Successive subgroups are 10 time units apart.
        card.SourceData.Data[i].SourceDateTime[1] = 45292 + 10 * i;
    }
}

// Types a cell's text as the analyst does (the table's change signal follows).
void typeInto(QTableWidget *t, int row, int col, const QString &text)
{
    // The window fills every cell of a new row with an item, so a missing item fails the check.
    QTableWidgetItem *item = t->item(row, col);
    QVERIFY(item);
    item->setText(text);
}

} // namespace

class TestUncertaintyWindow : public QObject
{
    Q_OBJECT

private slots:
    void typedEntriesGoIntoTheCard_data();
    void typedEntriesGoIntoTheCard();
    void refusedNumberLeavesTheCard();
    void figuresFollowTheCard();
    void anotherCardShowsItsEntries();
    void removeRows();
    void periodChoice();
    void pairCardChosen();
    void shareBarAndWarnings();
    void returnPressesNoButton();
};

// Tab 0 holds the reference materials, tab 1 the proficiency rounds and tab 2 the recoveries. Each
// row types a text into one column and gives the value the card must keep.
void TestUncertaintyWindow::typedEntriesGoIntoTheCard_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("certified value") << 0 << 2 << QStringLiteral("10.5") << 10.5;
    // Both decimal separators are accepted. The other rows show that surrounding spaces are
    // trimmed, exponent form is read, and an emptied cell stores NoValue.
    QTest::newRow("decimal comma") << 0 << 5 << QStringLiteral("10,25") << 10.25;
    QTest::newRow("emptied") << 0 << 4 << QString() << NoValue;
    QTest::newRow("round result") << 1 << 2 << QStringLiteral(" 12.5 ") << 12.5;
    QTest::newRow("participants") << 1 << 6 << QStringLiteral("17") << 17.0;
    QTest::newRow("spiked") << 2 << 3 << QStringLiteral("7.1") << 7.1;
    QTest::newRow("addition uncertainty") << 2 << 5 << QStringLiteral("1.5e0") << 1.5;
}

void TestUncertaintyWindow::typedEntriesGoIntoTheCard()
{
    QFETCH(int, tab);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    // EntriesChanged fires once when a row is added and once for each accepted edit.
    QSignalSpy changed(&w, &TUncertaintyWindow::EntriesChanged);
    w.AddButton(tab)->click();
    QCOMPARE(changed.count(), 1);
    QTableWidget *t = tab == 0 ? w.RefTable() : tab == 1 ? w.RoundTable() : w.RecoveryTable();
    QCOMPARE(t->rowCount(), 1);
    typeInto(t, 0, column, typed);
    QCOMPARE(changed.count(), 2);
    const TUncertaintyInput &in = env.card->Uncertainty;
    double value = NoValue;
    if (tab == 0) {
        const TReferenceMaterial &m = in.RefMaterials.at(0);
        // On tab 0, column 2 maps to Certified, column 5 to LabMean, and column 4 (the only other
        // column used) to K.
        value = column == 2 ? m.Certified : column == 5 ? m.LabMean : m.K;
    } else if (tab == 1) {
        const TProficiencyRound &p = in.Rounds.at(0);
        value = column == 2 ? p.LabResult : double(p.Participants);
    } else {
        const TRecovery &c = in.Recoveries.at(0);
        value = column == 3 ? c.Spiked : c.AddedUncertainty;
    }
    // NoValue is tested with IsNoValue rather than by comparing values.
    if (IsNoValue(stored))
        QVERIFY(IsNoValue(value));
    else
        FUZZY_COMPARE(value, stored);
    // The cell then shows the number as the card keeps it.
    QCOMPARE(t->item(0, column)->text(),
             IsNoValue(stored) ? QString() : QString::number(stored, 'g', 15));
    // The name column takes text.
    typeInto(t, 0, 1, QStringLiteral("  ГСО  7581 "));
    const QString name = tab == 0   ? in.RefMaterials.at(0).Name
                         : tab == 1 ? in.Rounds.at(0).Name
                                    : in.Recoveries.at(0).Name;
    QCOMPARE(name, QStringLiteral("ГСО 7581"));
    // Switched off by its box.
    t->item(0, 0)->setCheckState(Qt::Unchecked);
    const bool used = tab == 0   ? in.RefMaterials.at(0).Used
                      : tab == 1 ? in.Rounds.at(0).Used
                                 : in.Recoveries.at(0).Used;
    QVERIFY(!used);
}

void TestUncertaintyWindow::refusedNumberLeavesTheCard()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    w.AddButton(0)->click();
    typeInto(w.RefTable(), 0, 2, QStringLiteral("10"));
    QSignalSpy changed(&w, &TUncertaintyWindow::EntriesChanged);
    // Text that is not a number emits no signal, keeps the stored 10, restores the cell, and shows
    // a label that quotes the refused text.
    typeInto(w.RefTable(), 0, 2, QStringLiteral("десять"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(env.card->Uncertainty.RefMaterials.at(0).Certified, 10.0);
    QCOMPARE(w.RefTable()->item(0, 2)->text(), QStringLiteral("10"));
    const QLabel *refused = nullptr;
    for (const QLabel *l : w.findChildren<QLabel *>())
        if (l->text().contains(QStringLiteral("«десять» не является числом")))
            refused = l;
    QVERIFY(refused && !refused->isHidden());
    // A negative count is no count either.
    typeInto(w.RefTable(), 0, 7, QStringLiteral("-3"));
    QCOMPARE(env.card->Uncertainty.RefMaterials.at(0).Count, 0);
}

// Switching a subgroup off in the card, or a refill, changes u(Rw) once the window refreshes.
void TestUncertaintyWindow::figuresFollowTheCard()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    // All 20 values count before any exclusion.
    QCOMPARE(w.Evaluation().Rw.Values, 20);
    const double before = w.Evaluation().Result.URw;
    // The window does not pick up card changes on its own here; each change is followed by Refresh
    // before the figures are read.
    env.card->SetSubGroupExclude(4, true, QStringLiteral("выброс"));
    w.Refresh();
    QCOMPARE(w.Evaluation().Rw.Values, 19);
    QVERIFY(!w.Evaluation().Rw.Used.contains(4));
    QVERIFY(w.Evaluation().Result.URw != before);
    QVERIFY(w.ResultsLabel()->text().contains(QStringLiteral("выключены: 4")));
    // A refill with more subgroups.
    env.card->SourceData.SubGroupCount = 22;
    env.card->SourceData.Data[21].Source[1] = 49.9;
    env.card->SourceData.Data[22].Source[1] = 50.2;
    w.Refresh();
    // 22 subgroups with subgroup 4 still excluded leave 21 values, and the upper bound of the
    // subgroup range follows the new count.
    QCOMPARE(w.Evaluation().Rw.Values, 21);
    QCOMPARE(w.SubGroupTo()->maximum(), 22);
}

void TestUncertaintyWindow::anotherCardShowsItsEntries()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    QCOMPARE(w.RoundTable()->rowCount(), 0);
    TUncertaintyInput other;
    other.Rounds.resize(3);
    other.Rounds[1].Name = QStringLiteral("второй");
    other.Mode = TMode::Absolute;
    // Replacing the whole input and refreshing rebuilds the tables and the mode box from it.
    // Absolute mode is index 1.
    env.card->Uncertainty = other;
    w.Refresh();
    QCOMPARE(w.RoundTable()->rowCount(), 3);
    QCOMPARE(w.RoundTable()->item(1, 1)->text(), QStringLiteral("второй"));
    QCOMPARE(w.ModeBox()->currentIndex(), 1);
}

void TestUncertaintyWindow::removeRows()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    for (int i = 0; i < 3; ++i) {
        w.AddButton(2)->click();
        typeInto(w.RecoveryTable(), i, 1, QStringLiteral("проба %1").arg(i + 1));
    }
    // Clearing the selection first leaves only row 1 selected, so exactly that row is removed and
    // "проба 3" moves up to index 1.
    w.RecoveryTable()->clearSelection();
    w.RecoveryTable()->selectRow(1);
    w.RemoveButton(2)->click();
    QCOMPARE(env.card->Uncertainty.Recoveries.size(), std::size_t(2));
    QCOMPARE(env.card->Uncertainty.Recoveries.at(1).Name, QStringLiteral("проба 3"));
    QCOMPARE(w.RecoveryTable()->rowCount(), 2);
}

void TestUncertaintyWindow::periodChoice()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    w.PeriodSubGroups()->click();
    w.SubGroupFrom()->setValue(5);
    // The range 5 to 14 is inclusive, which gives 10 subgroups. Choosing subgroups enables the
    // subgroup fields and disables the date fields.
    w.SubGroupTo()->setValue(14);
    QCOMPARE(env.card->Uncertainty.Period, TPeriodKind::SubGroups);
    QCOMPARE(env.card->Uncertainty.SubGroupFrom, 5);
    QCOMPARE(env.card->Uncertainty.SubGroupTo, 14);
    QCOMPARE(w.Evaluation().Rw.Used.size(), 10);
    QVERIFY(w.SubGroupFrom()->isEnabled());
    QVERIFY(!w.DateFrom()->isEnabled());
    // Choosing the whole period uses all 20 values again and disables the subgroup fields.
    w.PeriodAll()->click();
    QCOMPARE(w.Evaluation().Rw.Used.size(), 20);
    QVERIFY(!w.SubGroupFrom()->isEnabled());
}

void TestUncertaintyWindow::pairCardChosen()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    QTemporaryDir dir;
    env.card->Settings.LastCardFileName = dir.filePath(QStringLiteral("gas.crd2"));
    // A spirit card of pairs beside it.
    auto pairs = fixtures::cardModuleIn(env.settingsDir);
    pairs->SourceData.CardType = TCardType::cardttypeRSpirt;
    pairs->SourceData.SubGroupCount = 3;
    pairs->SourceData.MeasureCount = 2;
    const double values[3][2] = {{10, 10.2}, {20, 19.6}, {5, 5.1}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            pairs->SourceData.Data[i].Source[j] = values[i - 1][j - 1];
    pairs->PaspData.CompName = QStringLiteral("Метан");
    QDir(dir.path()).mkpath(QStringLiteral("pairs"));
    const QString pairFile = dir.filePath(QStringLiteral("pairs/spirit.crd2"));
    QVERIFY(pairs->SaveXMLFile(pairFile));

    TUncertaintyWindow w(*env.card);
    // The chooser is replaced by a lambda that returns the saved path, so no file dialog opens.
    w.ChoosePairCard = [&](QWidget *, const QString &) { return pairFile; };
    // Enabling the controls directly here, rather than by clicking through the form, reaches the
    // choose button.
    w.WholeProcedure()->setChecked(false);
    w.RepeatFromCard()->setEnabled(true);
    w.ChoosePairButton()->setEnabled(true);
    w.ChoosePairButton()->click();
    const TUncertaintyInput &in = env.card->Uncertainty;
    // Choosing a file stores its path, switches the repeatability source to that card, and adds
    // repeatability to the result.
    QCOMPARE(in.PairCard, pairFile);
    QCOMPARE(in.RepeatSource, TRepeatSource::PairCard);
    QVERIFY(!in.WholeProcedure);
    QVERIFY(w.Evaluation().Result.RepeatAdded);
    FUZZY_COMPARE(w.Evaluation().Result.URepeat, 1.4097035502593922);
}

void TestUncertaintyWindow::shareBarAndWarnings()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    // Without bias data: u(Rw) alone, and the window says what is missing.
    QCOMPARE(w.ShareBar()->Components().size(), std::size_t(1));
    QVERIFY(w.WarningsLabel()->text().contains(QStringLiteral("Нет данных о смещении")));
    w.AddButton(0)->click();
    // These entries fill columns 2, 3, 5, 6 and 7 of one reference row: certified 50, lab mean
    // 50.4 and count 6, among others.
    typeInto(w.RefTable(), 0, 2, QStringLiteral("50"));
    typeInto(w.RefTable(), 0, 3, QStringLiteral("0.5"));
    typeInto(w.RefTable(), 0, 5, QStringLiteral("50.4"));
    typeInto(w.RefTable(), 0, 6, QStringLiteral("0.3"));
    typeInto(w.RefTable(), 0, 7, QStringLiteral("6"));
    const TResult &r = w.Evaluation().Result;
    QCOMPARE(r.BiasKind, TBiasKind::SingleReference);
    // One reference entry gives four components whose shares add up to 100 %.
    QCOMPARE(w.ShareBar()->Components().size(), std::size_t(4));
    double total = 0;
    for (const TComponent &c : w.ShareBar()->Components())
        total += c.Share;
    FUZZY_COMPARE(total, 100.0);
    QVERIFY(!w.WarningsLabel()->text().contains(QStringLiteral("Нет данных о смещении")));
    // The computed columns show the entry's bias: +0.8 %.
    QCOMPARE(w.RefTable()->item(0, 8)->text(), QStringLiteral("0.8"));
    QVERIFY(w.ResultsLabel()->text().contains(QStringLiteral("U = ")));
}

// Return in the table (a cell typed and left) must not press the button clicked last, as a
// dialog's default button would: a new row, or the file question.
void TestUncertaintyWindow::returnPressesNoButton()
{
    TDialogTestEnv env;
    fillCard(*env.card);
    TUncertaintyWindow w(*env.card);
    // asked counts the chooser calls. Returning an empty string leaves the pair card unchosen.
    int asked = 0;
    w.ChoosePairCard = [&](QWidget *, const QString &) {
        ++asked;
        return QString();
    };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.WholeProcedure()->click();
    w.RepeatFromCard()->click();
    // Real mouse clicks make these the buttons pressed last, which is the case the Return key must
    // not repeat.
    QTest::mouseClick(w.ChoosePairButton(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QTest::mouseClick(w.AddButton(0), Qt::LeftButton);
    QCOMPARE(w.RefTable()->rowCount(), 1);
    w.RefTable()->setFocus();
    // Both Return and Enter are sent, since each is a separate key.
    QTest::keyClick(w.RefTable(), Qt::Key_Return);
    QTest::keyClick(w.RefTable(), Qt::Key_Enter);
    // Neither key adds a row, asks for a file again, or closes the window.
    QCOMPARE(w.RefTable()->rowCount(), 1);
    QCOMPARE(asked, 1);
    QVERIFY(w.isVisible());
}

QTEST_MAIN(TestUncertaintyWindow)
#include "tst_uncertainty_window.moc"
