// The settings dialog "Настройки".

#include "dialog_test_env.h"
#include "dialogs/param_form.h"
#include "test_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// Qt Test class for the settings dialog. The stored settings are read when the form is built and
// written only when Button1 accepts.
class TestParamForm : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void acceptStoresControls();
    void storedScientificFormatKept();
    void defaultsThenCloseChangesNothing();
    void defaultsThenAccept();
    void layout();
};

void TestParamForm::opening_data()
{
    // Each row gives the stored FloatFormat and StartAction, then the combo indexes the form must
    // show for them.
    QTest::addColumn<int>("floatFormat");
    QTest::addColumn<int>("startAction");
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<int>("startIndex");
    // clang-format off
    QTest::newRow("fixed 0")         << 0  << 0 << 0  << 0;
    QTest::newRow("fixed 4")         << 4  << 3 << 4  << 3;
    // A format beyond the seven entries shows the last one, index 6.
    QTest::newRow("scientific 10")   << 10 << 1 << 6  << 1;
    // -1 selects no format entry.
    QTest::newRow("general")         << -1 << 2 << -1 << 2;
    // Only StartAction 0 to 3 matches an entry in StartBox; 7 leaves it with no selection.
    QTest::newRow("unknown action")  << 2  << 7 << 2  << -1;
    // clang-format on
}

void TestParamForm::opening()
{
    QFETCH(int, floatFormat);
    QFETCH(int, startAction);
    QFETCH(int, formatIndex);
    QFETCH(int, startIndex);
    TDialogTestEnv env;
    env.card->Settings.FloatFormat = floatFormat;
    env.card->Settings.StartAction = startAction;
    TParamForm form(*env.card);
    QCOMPARE(child<QComboBox>(form, "FormatBox")->currentIndex(), formatIndex);
    QCOMPARE(child<QComboBox>(form, "StartBox")->currentIndex(), startIndex);
}

void TestParamForm::acceptStoresControls()
{
    TDialogTestEnv env;
    env.card->Settings.AutoCalc = false;
    env.card->Settings.AutoReload = true;
    TParamForm form(*env.card);
    QVERIFY(!child<QCheckBox>(form, "AutoCalcBox")->isChecked());
    QVERIFY(child<QCheckBox>(form, "AutoReloadBox")->isChecked());
    auto *format = child<QComboBox>(form, "FormatBox");
    // FormatBox index equals the stored FloatFormat, and entry k shows k + 1 decimal places. One
    // step down from "0.000" (index 2) gives "0.0000", which is stored as 3.
    QTest::keyClick(format, Qt::Key_Down); // 0.000 -> 0.0000
    QCOMPARE(format->currentText(), QStringLiteral("0.0000"));
    child<QComboBox>(form, "StartBox")->setCurrentIndex(3);
    child<QCheckBox>(form, "AutoCalcBox")->click();
    child<QCheckBox>(form, "AutoReloadBox")->click();
    // Button1 accepts the dialog and writes all four controls into Settings.
    child<QPushButton>(form, "Button1")->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(env.card->Settings.FloatFormat, 3);
    QCOMPARE(env.card->Settings.StartAction, 3);
    QVERIFY(env.card->Settings.AutoCalc);
    QVERIFY(!env.card->Settings.AutoReload);
}

void TestParamForm::storedScientificFormatKept()
{
    TDialogTestEnv env;
    env.card->Settings.FloatFormat = 8;
    TParamForm form(*env.card);
    QCOMPARE(child<QComboBox>(form, "FormatBox")->currentText(), QStringLiteral("0.0000000"));
    // Accepting without touching the format keeps the scientific form.
    child<QPushButton>(form, "Button1")->click();
    QCOMPARE(env.card->Settings.FloatFormat, 8);
    // Choosing an entry takes it.
    TParamForm again(*env.card);
    // A chosen entry replaces the stored format with its index.
    child<QComboBox>(again, "FormatBox")->setCurrentIndex(4);
    child<QPushButton>(again, "Button1")->click();
    QCOMPARE(env.card->Settings.FloatFormat, 4);
}

void TestParamForm::defaultsThenCloseChangesNothing()
{
    TDialogTestEnv env;
    env.card->Settings.FloatFormat = 5;
    env.card->Settings.StartAction = 3;
    env.card->Settings.AutoCalc = true;
    env.card->Settings.AutoReload = true;
    TParamForm form(*env.card);
    form.show();
    // Button2 ("По умолчанию") resets only the controls and does not touch Settings.
    child<QPushButton>(form, "Button2")->click();
    QCOMPARE(child<QComboBox>(form, "FormatBox")->currentText(), QStringLiteral("0.000"));
    QCOMPARE(child<QComboBox>(form, "StartBox")->currentText(),
             QStringLiteral("Загрузка последнего файла карты"));
    QVERIFY(!child<QCheckBox>(form, "AutoCalcBox")->isChecked());
    QVERIFY(!child<QCheckBox>(form, "AutoReloadBox")->isChecked());
    form.close();
    // Closing counts as rejection, so the card keeps every value it had.
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(env.card->Settings.FloatFormat, 5);
    QCOMPARE(env.card->Settings.StartAction, 3);
    QVERIFY(env.card->Settings.AutoCalc);
    QVERIFY(env.card->Settings.AutoReload);
}

void TestParamForm::defaultsThenAccept()
{
    TDialogTestEnv env;
    env.card->Settings.FloatFormat = -1;
    env.card->Settings.StartAction = 0;
    env.card->Settings.AutoCalc = true;
    TParamForm form(*env.card);
    child<QPushButton>(form, "Button2")->click();
    child<QPushButton>(form, "Button1")->click();
    // The defaults are FloatFormat 2, StartAction 1 and both switches off, and Button1 is what
    // stores them.
    QCOMPARE(env.card->Settings.FloatFormat, 2);
    QCOMPARE(env.card->Settings.StartAction, 1);
    QVERIFY(!env.card->Settings.AutoCalc);
    QVERIFY(!env.card->Settings.AutoReload);
}

void TestParamForm::layout()
{
    TDialogTestEnv env;
    TParamForm form(*env.card);
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройки"));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The form may be larger than 411 by 173 but not smaller, and its size is fixed.
    QVERIFY(form.width() >= 411 && form.height() >= 173);
    auto *format = child<QComboBox>(form, "FormatBox");
    QVERIFY(!format->isEditable());
    QCOMPARE(format->count(), 7);
    // The last of the seven entries shows seven decimal places.
    QCOMPARE(format->itemText(6), QStringLiteral("0.0000000"));
    QCOMPARE(child<QComboBox>(form, "StartBox")->count(), 4);
    QCOMPARE(child<QPushButton>(form, "Button1")->text(), QStringLiteral("Принять"));
    QCOMPARE(child<QPushButton>(form, "Button2")->text(), QStringLiteral("По умолчанию"));
    // The switches do nothing by themselves.
    child<QCheckBox>(form, "AutoCalcBox")->click();
    QVERIFY(!env.card->Settings.AutoCalc);
}

QTEST_MAIN(TestParamForm)
#include "tst_param_form.moc"
