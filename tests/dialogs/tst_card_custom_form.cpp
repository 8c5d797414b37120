// The card parameters dialog, driven through its widgets.

#include "card/date_time.h"
#include "chrom/language_lines.h"
#include "dialog_test_env.h"
#include "dialogs/card_custom_form.h"
#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Whether a widget shows on its tab page, whichever tab is current.
bool shown(const QWidget *AWidget)
{
    // Climbs to the widget whose parent is the tab widget's stack, that is, the tab page. The page
    // itself counts as shown when it is not hidden; any other widget counts when it is visible
    // relative to that page. So a field on a tab that is not current, or in a dialog never shown,
    // still counts as shown.
    const QWidget *page = AWidget;
    while (page->parentWidget() && !qobject_cast<const QStackedWidget *>(page->parentWidget()))
        page = page->parentWidget();
    return AWidget == page ? !page->isHidden() : AWidget->isVisibleTo(page);
}

QStringList items(const QComboBox *ABox)
{
    // Every item text in the box's order.
    QStringList list;
    for (int i = 0; i < ABox->count(); ++i)
        list << ABox->itemText(i);
    return list;
}

// A chromatogram with the given components (each identified, with a value) and concentration
// names.
bool writeChrom(const QString &APath, const QStringList &AComps, const QString &AConc1,
                const QString &AConc2, double ADateTime = 45000.5)
{
    fixtures::ChromFileWriter w;
    w.SetConcNames(AConc1, AConc2);
    w.SetDateTime(ADateTime);
    // t starts at 1, so the k-th component gets k, 1.5k, 2.5k, 10k and 100k. The first component's
    // 100 is what the file list test reads back.
    double t = 1;
    for (const QString &c : AComps) {
        w.AddIdentified(c, t * 1.5, t * 2.5, t, t * 100, t * 10);
        t += 1;
    }
    // False when the file cannot be written, which the callers check with QVERIFY.
    return w.WriteTo(APath);
}

} // namespace

class TestCardCustomForm : public QObject
{
    Q_OBJECT

private slots:
    void opensOnCardTabInTabOrder();
    void cardWithoutComponentListOpensNotSet();
    void acceptWithoutChangesKeepsTheCard();
    void layoutPerCardType_data();
    void layoutPerCardType();
    void spiritCardFixesMeasuresAndCutsSubgroups();
    void gasCardShowsChromTypeAndKeepsValueKindByText();
    void valueKindNotInNewListFallsBackToFirst();
    void hiddenRangePercentKeepsItsState();
    void unofferedCardTypeKeepsItsType();
    void manualInputHidesAutoTab();
    void autoUpdateResetsFilter();
    void savedDateRangeFilterOpensShown_data();
    void savedDateRangeFilterOpensShown();
    void filterRule_data();
    void filterRule();
    void subgroupRule();
    void typedSubgroupCountMovesToNearestLimit_data();
    void typedSubgroupCountMovesToNearestLimit();
    void steppingButtons_data();
    void steppingButtons();
    void steppingButtonsOnEmptyList();
    void restoreBeforeStoreEmptiesPassport();
    void storeAndRestorePassport();
    void cancelAfterChromTypeChange();
    void closingAlwaysResumesAutoInput();
    void fromChromatogramFillsComponentsAndConcNames();
    void fromChromatogramUnreadableChangesNothing();
    void fromChromatogramWithFolderInput_data();
    void fromChromatogramWithFolderInput();
    void chromOpenDialogStartsOnLastFile();
    void manualComponent_data();
    void manualComponent();
    void folderFieldAndBrowser();
    void fileListButtonListsFolder();
    void standardFieldsShowAndRead();
    void componentListIsSorted();
    void storedListShownSortedKeptUntilChanged();
};

void TestCardCustomForm::opensOnCardTabInTabOrder()
{
    // Each test builds its own environment, so changes to the card never reach another test.
    TDialogTestEnv env;
    TCardCustomForm form(*env.card);
    auto *tabs = child<QTabWidget>(form, "PageControl");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Паспорт"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Карта"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Автоввод"));
    // The dialog opens on the second of its three tabs.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройка параметров карты"));
    QVERIFY(form.width() >= 720 && form.height() >= 385);
    // Equal minimum and maximum sizes: the dialog cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Only these five types are offered; any other card type leaves the box at -1.
    QCOMPARE(items(child<QComboBox>(form, "CardTypeSelectBox")),
             QStringList({QStringLiteral("X-карта (средних)"), QStringLiteral("R-карта (размахов)"),
                          QStringLiteral("s-карта (выб. станд. отклонений)"),
                          QStringLiteral("R-карта(размахов) ГОСТ Р ИСО 51698-2000"),
                          QStringLiteral("X-карта(инд.значений) ГОСТ 31371.1-2008")}));
    // Automatic input pauses while the dialog is open.
    env.card->AutoLoadRefresh = true;
    // Constructing the form alone pauses auto input: the flag set just before is already cleared.
    TCardCustomForm second(*env.card);
    QVERIFY(!env.card->AutoLoadRefresh);
}

void TestCardCustomForm::cardWithoutComponentListOpensNotSet()
{
    TDialogTestEnv env;
    env.card->PaspData.CompList.clear();
    env.card->PaspData.CompName.clear();
    TCardCustomForm form(*env.card);
    auto *pick = child<QComboBox>(form, "PickBox");
    // With no list, the pick box offers a single "Не задан" entry, selected.
    QCOMPARE(items(pick), QStringList{QStringLiteral("Не задан")});
    QCOMPARE(pick->currentIndex(), 0);
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(env.card->PaspData.CompName, QStringLiteral("Не задан"));
    QCOMPARE(env.card->PaspData.CompIndex, 0);
    // Accepting writes the placeholder back as the name, index 0 and a one-line list ending in
    // \r\n.
    QCOMPARE(env.card->PaspData.CompList, QStringLiteral("Не задан\r\n"));
    QVERIFY(env.card->CardIsAccept);
    // Accepting both marks the card accepted and resumes auto input.
    QVERIFY(env.card->AutoLoadRefresh);
}

void TestCardCustomForm::acceptWithoutChangesKeepsTheCard()
{
    TDialogTestEnv env;
    TCardDataModule &c = *env.card;
    c.SourceData.CardType = TCardType::cardttypeR;
    c.SourceData.SubGroupCount = 25;
    c.SourceData.SubGroupCountUser = 25;
    c.SourceData.MeasureCount = 4;
    c.SourceData.StandartYes = true;
    // The field shows fewer digits than this value has. Accepting without an edit must keep the
    // exact double, not the text the field shows.
    c.SourceData.Standart_X = 12.345678901234; // more digits than the field shows
    c.SourceData.Standart_R = 0.5;
    c.SourceData.Standart_S = 0;
    c.SourceData.RInPercent = true;
    TCardPasport &p = c.PaspData;
    p.CompList = QStringLiteral("Метан\r\nЭтан\r\nПропан\r\n");
    p.CompName = QStringLiteral("Этан");
    p.CompIndex = 1;
    p.ConcIndex = 3;
    p.ConcList = QStringLiteral("Концентрация 1\r\nКонцентрация 2\r\nПлощадь\r\nВысота\r\n"
                                "Время удерживания\r\n");
    p.ChromDir = env.dir.path();
    p.PaspOperator = QStringLiteral("Иванова");
    p.PaspLaboratory = QStringLiteral("ИЛ №2");
    p.PaspMethod = QStringLiteral("ГОСТ 31371.7");
    p.PaspParametr = QStringLiteral("Этан, % мол.");
    p.PaspChangeFactors = QStringLiteral("Смена колонки");
    p.PaspPeriod = QStringLiteral("I квартал");
    p.DataInputType = TDataInputType::Folder;
    p.SubGroupCountOnChroms = true;
    p.ChromFilterType = TChromFilterType::FromStart;
    // Finer than a millisecond, so a round trip through the date field would change it; the
    // whole-passport comparison after acceptance would catch that.
    p.DateDiapStart = 45123.123456789123; // finer than a millisecond
    p.DateDiapEnd = 45200.75;
    p.XGasCardType = TChromKind::Analyses;
    p.ChromTypeForAll = true;
    p.AutoAddChroms = false;
    p.AutoDeleteChroms = true;
    const TMeasure before = c.SourceData;
    const TCardPasport pasp = p;

    TCardCustomForm form(c);
    child<QPushButton>(form, "ChangeCardButton")->click();

    QCOMPARE(c.SourceData.SubGroupCount, 25);
    QCOMPARE(c.SourceData.SubGroupCountUser, 25);
    QCOMPARE(c.SourceData.MeasureCount, 4);
    QCOMPARE(c.SourceData.StandartYes, true);
    QCOMPARE(c.SourceData.Standart_X, before.Standart_X);
    QCOMPARE(c.SourceData.Standart_R, 0.5);
    QCOMPARE(c.SourceData.Standart_S, 0.0);
    QCOMPARE(c.SourceData.RInPercent, true);
    QCOMPARE(c.SourceData.CardType, TCardType::cardttypeR);
    // Every passport field, not only the ones checked above, must equal the copy taken before the
    // dialog.
    QVERIFY(c.PaspData == pasp);
}

void TestCardCustomForm::layoutPerCardType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("x");
    QTest::addColumn<bool>("r");
    QTest::addColumn<QString>("sko");
    QTest::addColumn<bool>("rPercent");
    QTest::addColumn<bool>("measureEnabled");
    QTest::addColumn<int>("measureMin");
    QTest::addColumn<int>("measureMax");
    QTest::addColumn<int>("subMax");
    QTest::addColumn<bool>("chromType");
    QTest::addColumn<int>("kinds");

    // The standard deviation label changes with the card type; the spirit card's label is the
    // second text followed by "%".
    const QString within = QStringLiteral("Внутригрупповое стандартное отклонение");
    const QString inter = QStringLiteral("Оценка стандартного отклонения промеж. прецизионности");
    // clang-format off
    QTest::newRow("X")      << 0 << true  << true  << within           << false << true  << 2 << 6 << 1000 << true  << 5;
    QTest::newRow("R")      << 1 << false << false << inter            << true  << true  << 2 << 6 << 1000 << true  << 5;
    QTest::newRow("s")      << 2 << false << false << within           << false << true  << 2 << 6 << 1000 << true  << 5;
    QTest::newRow("spirit") << 3 << false << false << inter + u'%'     << false << false << 2 << 2 << 40   << true  << 5;
    QTest::newRow("gas")    << 4 << true  << false << QStringLiteral("СКО") << false << false << 1 << 1 << 1000 << true << 4;
    // clang-format on
}

void TestCardCustomForm::layoutPerCardType()
{
    QFETCH(int, type);
    QFETCH(bool, x);
    QFETCH(bool, r);
    QFETCH(QString, sko);
    QFETCH(bool, rPercent);
    QFETCH(bool, measureEnabled);
    QFETCH(int, measureMin);
    QFETCH(int, measureMax);
    QFETCH(int, subMax);
    QFETCH(bool, chromType);
    QFETCH(int, kinds);

    TDialogTestEnv env;
    env.card->SourceData.StandartYes = true;
    // The card type is built from the same index the combo box is checked against below, so a
    // wrong mapping fails at once.
    env.card->SourceData.CardType = TCardDataModule::ConvertCardType(type);
    TCardCustomForm form(*env.card);
    QCOMPARE(child<QComboBox>(form, "CardTypeSelectBox")->currentIndex(), type);
    QVERIFY(shown(child<QGroupBox>(form, "StandartValuesBox")));
    QCOMPARE(shown(child<QLineEdit>(form, "XStandart")), x);
    QCOMPARE(shown(child<QLabel>(form, "AverageLabel")), x);
    QCOMPARE(shown(child<QLineEdit>(form, "RStandart")), r);
    QCOMPARE(shown(child<QLabel>(form, "DiapasonLabel")), r);
    QVERIFY(shown(child<QLineEdit>(form, "SStandart")));
    QCOMPARE(child<QLabel>(form, "SKOLabel")->text(), sko);
    QCOMPARE(shown(child<QCheckBox>(form, "RPercentCheckBox")), rPercent);
    auto *measure = child<QSpinBox>(form, "MeasureCountEdit");
    QCOMPARE(measure->isEnabled(), measureEnabled);
    QCOMPARE(measure->minimum(), measureMin);
    QCOMPARE(measure->maximum(), measureMax);
    // The lower subgroup limit is 3 for every type.
    QCOMPARE(child<QSpinBox>(form, "SubGroupEdit")->minimum(), 3);
    QCOMPARE(child<QSpinBox>(form, "SubGroupEdit")->maximum(), subMax);
    QCOMPARE(shown(child<QComboBox>(form, "ChromTypeBox")), chromType);
    QCOMPARE(shown(child<QLabel>(form, "ChromTypeLabel")), chromType);
    QCOMPARE(child<QComboBox>(form, "ConcNumberSelectBox")->count(), kinds);

    // Without standard values none of the three fields shows.
    child<QCheckBox>(form, "StandartValueCheckBox")->click();
    for (const char *name : {"XStandart", "RStandart", "SStandart"})
        QVERIFY(!shown(child<QLineEdit>(form, name)));
}

void TestCardCustomForm::spiritCardFixesMeasuresAndCutsSubgroups()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeX;
    // 60 subgroups and 5 measures, both beyond what the spirit card allows, so switching to it
    // must cut them.
    env.card->SourceData.SubGroupCountUser = 60;
    env.card->SourceData.MeasureCount = 5;
    TCardCustomForm form(*env.card);
    auto *sub = child<QSpinBox>(form, "SubGroupEdit");
    auto *measure = child<QSpinBox>(form, "MeasureCountEdit");
    QCOMPARE(sub->value(), 60);
    QCOMPARE(measure->value(), 5);

    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(3);
    QCOMPARE(measure->value(), 2);
    QVERIFY(!measure->isEnabled());
    // Both the value and the maximum drop to 40; acceptance then stores 40 as both the count and
    // the user's count.
    QCOMPARE(sub->value(), 40);
    QCOMPARE(sub->maximum(), 40);

    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->SourceData.CardType, TCardType::cardttypeRSpirt);
    QCOMPARE(env.card->SourceData.MeasureCount, 2);
    QCOMPARE(env.card->SourceData.SubGroupCount, 40);
    QCOMPARE(env.card->SourceData.SubGroupCountUser, 40);
}

void TestCardCustomForm::gasCardShowsChromTypeAndKeepsValueKindByText()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeX;
    env.card->PaspData.ConcIndex = 2;
    // With an empty list the stored index 2 is not used: the type's own list opens on its first
    // entry.
    env.card->PaspData.ConcList.clear();
    TCardCustomForm form(*env.card);
    auto *kinds = child<QComboBox>(form, "ConcNumberSelectBox");
    // A card without its own list gets the type's list with the first entry.
    QCOMPARE(kinds->currentIndex(), 0);
    kinds->setCurrentIndex(2);
    QCOMPARE(kinds->currentText(), QStringLiteral("Площадь"));
    // Analyses or calibrations: a choice for every card type.
    QVERIFY(shown(child<QComboBox>(form, "ChromTypeBox")));

    // Switching to gas keeps the chosen kind by its text. "Площадь" was index 2 of the five kinds
    // and is index 1 of gas's four, so index 1 is selected and stored.
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(4);
    QVERIFY(shown(child<QComboBox>(form, "ChromTypeBox")));
    QCOMPARE(child<QLabel>(form, "ChromTypeLabel")->text(), QStringLiteral("Тип хроматограмм"));
    QCOMPARE(items(kinds),
             QStringList({QStringLiteral("Концентрация,% мол."), QStringLiteral("Площадь"),
                          QStringLiteral("Высота"), QStringLiteral("Время удерживания")}));
    QCOMPARE(kinds->currentIndex(), 1);
    QCOMPARE(child<QSpinBox>(form, "MeasureCountEdit")->value(), 1);

    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.ConcIndex, 1);
    QCOMPARE(env.card->PaspData.ConcList,
             QStringLiteral("Концентрация,% мол.\r\nПлощадь\r\nВысота\r\nВремя удерживания\r\n"));
    QCOMPARE(env.card->SourceData.MeasureCount, 1);
}

void TestCardCustomForm::valueKindNotInNewListFallsBackToFirst()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeR;
    TCardCustomForm form(*env.card);
    auto *kinds = child<QComboBox>(form, "ConcNumberSelectBox");
    // The spirit card's list has no second concentration, so the choice falls back to index 0.
    kinds->setCurrentIndex(1); // "Концентрация 2"
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(3);
    QCOMPARE(kinds->currentIndex(), 0);
    QCOMPARE(kinds->currentText(), QStringLiteral("Концентрация, % об."));
}

// The relative range belongs to the range card: a box hidden by another type gives no "R%" to
// the mean or s card's report.
void TestCardCustomForm::hiddenRangePercentKeepsItsState()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeR;
    env.card->SourceData.RInPercent = false;
    TCardCustomForm form(*env.card);
    auto *percent = child<QCheckBox>(form, "RPercentCheckBox");
    QVERIFY(percent->isEnabled());
    // Checked while the range card is chosen; the switch to the mean card then hides the box
    // without unchecking it.
    percent->click();
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(0);
    QVERIFY(!shown(percent));
    QVERIFY(percent->isChecked()); // the box keeps its state while hidden
    child<QPushButton>(form, "ChangeCardButton")->click();
    // Acceptance stores no R% for the mean card, even though the hidden box is still checked.
    QVERIFY(!env.card->SourceData.RInPercent);
}

void TestCardCustomForm::unofferedCardTypeKeepsItsType()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeRInd;
    TCardCustomForm form(*env.card);
    // -1 when the card's type is not among the five offered; acceptance then keeps that type
    // instead of taking it from the box.
    QCOMPARE(child<QComboBox>(form, "CardTypeSelectBox")->currentIndex(), -1);
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->SourceData.CardType, TCardType::cardttypeRInd);
}

void TestCardCustomForm::manualInputHidesAutoTab()
{
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.SubGroupCountOnChroms = true;
    TCardCustomForm form(*env.card);
    auto *tabs = child<QTabWidget>(form, "PageControl");
    auto *byChroms = child<QCheckBox>(form, "SubGroupOnChromCount");
    auto *sub = child<QSpinBox>(form, "SubGroupEdit");
    // Tab 2 is the auto input tab, shown only for folder input.
    QVERIFY(tabs->isTabVisible(2));
    QVERIFY(byChroms->isEnabled());
    QVERIFY(byChroms->isChecked());
    QVERIFY(!sub->isEnabled());

    auto *input = child<QComboBox>(form, "DataInputTypeBox");
    QCOMPARE(input->currentText(), QStringLiteral("Автоматически (из папки)"));
    // Manual input hides the tab, unchecks and disables the chromatogram-count box, and frees the
    // subgroup field.
    input->setCurrentIndex(0);
    QCOMPARE(input->currentText(), QStringLiteral("Ручной ввод"));
    QVERIFY(!tabs->isTabVisible(2));
    QVERIFY(!byChroms->isChecked());
    QVERIFY(!byChroms->isEnabled());
    QVERIFY(sub->isEnabled());

    // Back to folder input the box is enabled again but stays unchecked.
    input->setCurrentIndex(1);
    QVERIFY(tabs->isTabVisible(2));
    QVERIFY(byChroms->isEnabled());
    QVERIFY(!byChroms->isChecked());
}

void TestCardCustomForm::autoUpdateResetsFilter()
{
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.ChromFilterType = TChromFilterType::DateRange;
    env.card->PaspData.AutoAddChroms = false;
    TCardCustomForm form(*env.card);
    auto *filter = child<QComboBox>(form, "ChromFilterTypeBox");
    auto *dates = child<QGroupBox>(form, "DateGroupBox");
    auto *autoAdd = child<QCheckBox>(form, "AutoAddCheckBox");
    QCOMPARE(filter->currentIndex(), 1);
    QVERIFY(shown(dates));

    // Turning auto update on forces the filter to "All" and disables it. Turning it off again
    // enables the filter but leaves it at "All", and that is what is stored.
    autoAdd->click();
    QVERIFY(autoAdd->isChecked());
    QCOMPARE(filter->currentIndex(), 0);
    QCOMPARE(filter->currentText(), QStringLiteral("Все(по количеству)"));
    QVERIFY(!shown(dates));
    QVERIFY(!filter->isEnabled());

    autoAdd->click();
    QVERIFY(!autoAdd->isChecked());
    QVERIFY(filter->isEnabled());
    QCOMPARE(filter->currentIndex(), 0);

    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.ChromFilterType, TChromFilterType::All);
    QCOMPARE(env.card->PaspData.AutoAddChroms, false);
}

void TestCardCustomForm::savedDateRangeFilterOpensShown_data()
{
    QTest::addColumn<bool>("autoAdd");
    QTest::newRow("auto-update off") << false;
    QTest::newRow("auto-update on") << true;
}

void TestCardCustomForm::savedDateRangeFilterOpensShown()
{
    QFETCH(bool, autoAdd);
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.ChromFilterType = TChromFilterType::DateRange;
    env.card->PaspData.AutoAddChroms = autoAdd;
    // The dates go through cardtime::FromDateTime, and the date edits must show the same calendar
    // dates back.
    env.card->PaspData.DateDiapStart =
        cardtime::FromDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    env.card->PaspData.DateDiapEnd =
        cardtime::FromDateTime(QDateTime(QDate(2024, 3, 31), QTime(20, 0)));
    TCardCustomForm form(*env.card);
    auto *filter = child<QComboBox>(form, "ChromFilterTypeBox");
    // Loading the flag only sets whether the filter can be changed; the loaded filter stays.
    QCOMPARE(filter->currentIndex(), 1);
    // Unlike a click on the auto update box, loading a saved flag never resets the filter: with
    // auto update on, the range stays selected and only the box is disabled.
    QCOMPARE(filter->isEnabled(), !autoAdd);
    QVERIFY(shown(child<QGroupBox>(form, "DateGroupBox")));
    QCOMPARE(child<QDateTimeEdit>(form, "StartDateEdit")->date(), QDate(2024, 3, 1));
    QCOMPARE(child<QDateTimeEdit>(form, "EndDateEdit")->date(), QDate(2024, 3, 31));
    QVERIFY(shown(child<QDateTimeEdit>(form, "EndDateEdit")));
}

void TestCardCustomForm::filterRule_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("end");
    QTest::newRow("all") << 0 << false << false;
    QTest::newRow("date range") << 1 << true << true;
    QTest::newRow("from start date") << 2 << true << false;
}

void TestCardCustomForm::filterRule()
{
    QFETCH(int, filter);
    QFETCH(bool, group);
    QFETCH(bool, end);
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    // Each row starts from a filter other than its target, so setCurrentIndex always fires a
    // change.
    env.card->PaspData.ChromFilterType =
        filter == 1 ? TChromFilterType::All : TChromFilterType::DateRange;
    TCardCustomForm form(*env.card);
    child<QComboBox>(form, "ChromFilterTypeBox")->setCurrentIndex(filter);
    QCOMPARE(shown(child<QGroupBox>(form, "DateGroupBox")), group);
    if (group) {
        QVERIFY(shown(child<QLabel>(form, "StartDateLabel")));
        QVERIFY(shown(child<QDateTimeEdit>(form, "StartDateEdit")));
        // Only the range shows the end date; "from the start date" shows just the start.
        QCOMPARE(shown(child<QLabel>(form, "EndDateLabel")), end);
        QCOMPARE(shown(child<QDateTimeEdit>(form, "EndDateEdit")), end);
    }
}

void TestCardCustomForm::subgroupRule()
{
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    TCardCustomForm form(*env.card);
    auto *byChroms = child<QCheckBox>(form, "SubGroupOnChromCount");
    auto *sub = child<QSpinBox>(form, "SubGroupEdit");
    QVERIFY(sub->isEnabled());
    byChroms->click();
    QVERIFY(!sub->isEnabled());
    byChroms->click();
    QVERIFY(sub->isEnabled());
}

void TestCardCustomForm::typedSubgroupCountMovesToNearestLimit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // Values outside the range move to the nearest limit: 1 becomes the minimum 3, and 75 becomes
    // the spirit card's maximum 40.
    QTest::newRow("below the lower limit") << 0 << QStringLiteral("1") << 3;
    QTest::newRow("inside") << 0 << QStringLiteral("250") << 250;
    QTest::newRow("above the spirit card's limit") << 3 << QStringLiteral("75") << 40;
}

void TestCardCustomForm::typedSubgroupCountMovesToNearestLimit()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardDataModule::ConvertCardType(type);
    env.card->SourceData.SubGroupCountUser = 20;
    TCardCustomForm form(*env.card);
    // The window must be exposed for focus and typed keys to reach the spin box.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *sub = child<QSpinBox>(form, "SubGroupEdit");
    sub->setFocus();
    sub->selectAll();
    QTest::keyClicks(sub, typed);
    // Moving focus away commits the typed text; the value is read only after that.
    child<QComboBox>(form, "ConcNumberSelectBox")->setFocus(); // leaving the field
    QVERIFY(!sub->hasFocus());
    QCOMPARE(sub->value(), expected);
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->SourceData.SubGroupCountUser, expected);
}

void TestCardCustomForm::steppingButtons_data()
{
    QTest::addColumn<int>("compIndex");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("expected");
    // "Следующий" steps towards the end of the list, "Предыдущий" towards its start.
    // clang-format off
    QTest::newRow("previous on first keeps first") << 0 << "PrevCompButton" << 0;
    QTest::newRow("previous in the middle")      << 1  << "PrevCompButton" << 0;
    QTest::newRow("next on last keeps last")     << 2  << "NextCompButton" << 2;
    QTest::newRow("next in the middle")          << 1  << "NextCompButton" << 2;
    QTest::newRow("next on first")               << 0  << "NextCompButton" << 1;
    QTest::newRow("next with none selected")     << -1 << "NextCompButton" << 0;
    QTest::newRow("previous with none selected") << -1 << "PrevCompButton" << 0;
    // clang-format on
}

void TestCardCustomForm::steppingButtons()
{
    QFETCH(int, compIndex);
    QFETCH(QString, button);
    QFETCH(int, expected);
    TDialogTestEnv env;
    // In the order the list is shown (alphabetical).
    env.card->PaspData.CompList = QStringLiteral("Метан\r\nПропан\r\nЭтан\r\n");
    env.card->PaspData.CompIndex = compIndex;
    // "Бутан" is not in the list, so the pick box opens with nothing selected. Otherwise the empty
    // name leaves the choice to the index.
    env.card->PaspData.CompName = compIndex < 0 ? QStringLiteral("Бутан") : QString();
    TCardCustomForm form(*env.card);
    auto *pick = child<QComboBox>(form, "PickBox");
    QCOMPARE(pick->currentIndex(), compIndex);
    child<QToolButton>(form, button.toLatin1().constData())->click();
    QCOMPARE(pick->currentIndex(), expected);
    QCOMPARE(pick->count(), 3);
}

void TestCardCustomForm::steppingButtonsOnEmptyList()
{
    TDialogTestEnv env;
    const QString path = env.dir.filePath(QStringLiteral("empty.chr"));
    // A chromatogram without components empties the pick box; stepping on the empty box must leave
    // it at -1.
    QVERIFY(writeChrom(path, {}, QStringLiteral("К1"), QStringLiteral("К2")));
    TDialogHooks hooks;
    // The hook stands in for the file dialog and always answers with this file.
    hooks.GetOpenFileName = [path](QWidget *, const QString &, const QString &) { return path; };
    TCardCustomForm form(*env.card, nullptr, hooks);
    child<QPushButton>(form, "OpenChrom")->click();
    auto *pick = child<QComboBox>(form, "PickBox");
    QCOMPARE(pick->count(), 0);
    child<QToolButton>(form, "NextCompButton")->click();
    child<QToolButton>(form, "PrevCompButton")->click();
    QCOMPARE(pick->count(), 0);
    QCOMPARE(pick->currentIndex(), -1);
}

void TestCardCustomForm::restoreBeforeStoreEmptiesPassport()
{
    TDialogTestEnv env;
    env.card->PaspData.PaspOperator = QStringLiteral("Петров");
    env.card->PaspData.PaspPeriod = QStringLiteral("2024");
    TCardCustomForm form(*env.card);
    QCOMPARE(child<QLineEdit>(form, "OperatorEdit")->text(), QStringLiteral("Петров"));
    // Button4 restores passport fields from settings. Before anything was stored it empties all
    // six fields, and it changes the dialog only, not the card.
    child<QPushButton>(form, "Button4")->click();
    for (const char *name :
         {"OperatorEdit", "LaboratoryEdit", "MethodEdit", "ParamEdit", "FactorEdit", "PeriodEdit"})
        QVERIFY2(child<QLineEdit>(form, name)->text().isEmpty(), name);
    // Only the dialog changed.
    QCOMPARE(env.card->PaspData.PaspOperator, QStringLiteral("Петров"));
}

void TestCardCustomForm::storeAndRestorePassport()
{
    TDialogTestEnv env;
    const char *names[] = {"OperatorEdit", "LaboratoryEdit", "MethodEdit",
                           "ParamEdit",    "FactorEdit",     "PeriodEdit"};
    {
        TCardCustomForm form(*env.card);
        int i = 0;
        // The commas check that each value is written and read back as one string, not split into
        // a list by the ini format.
        for (const char *name : names)
            child<QLineEdit>(form, name)->setText(QStringLiteral("Текст %1, с запятой").arg(++i));
        child<QPushButton>(form, "Button3")->click();
        child<QPushButton>(form, "Button1")->click(); // stored values survive "Отмена"
    }
    {
        QSettings ini(env.iniFile(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("OperatorEdit")).toString(),
                 QStringLiteral("Текст 1, с запятой"));
        QCOMPARE(ini.value(QStringLiteral("PeriodEdit")).toString(),
                 QStringLiteral("Текст 6, с запятой"));
    }
    // Stored values do not fill a new dialog by themselves; they appear only after Button4.
    TCardCustomForm form(*env.card);
    QVERIFY(child<QLineEdit>(form, "OperatorEdit")->text().isEmpty());
    child<QPushButton>(form, "Button4")->click();
    int i = 0;
    for (const char *name : names)
        QCOMPARE(child<QLineEdit>(form, name)->text(),
                 QStringLiteral("Текст %1, с запятой").arg(++i));
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.PaspMethod, QStringLiteral("Текст 3, с запятой"));
}

void TestCardCustomForm::cancelAfterChromTypeChange()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeXGas;
    env.card->SourceData.SubGroupCountUser = 30;
    env.card->SourceData.SubGroupCount = 30;
    env.card->PaspData.XGasCardType = TChromKind::All;
    env.card->PaspData.PaspOperator = QStringLiteral("Сидоров");
    env.card->CardIsAccept = false;
    TCardCustomForm form(*env.card);
    // The chromatogram type reaches the card as soon as it is chosen, and "Отмена" does not undo
    // it. The subgroups, card type and operator changed after it are all dropped.
    child<QComboBox>(form, "ChromTypeBox")->setCurrentIndex(2);
    QCOMPARE(env.card->PaspData.XGasCardType, TChromKind::Calibrations); // at once
    child<QSpinBox>(form, "SubGroupEdit")->setValue(50);
    child<QLineEdit>(form, "OperatorEdit")->setText(QStringLiteral("Другой"));
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(0);
    child<QPushButton>(form, "Button1")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));

    QCOMPARE(env.card->PaspData.XGasCardType, TChromKind::Calibrations);
    QCOMPARE(env.card->SourceData.SubGroupCountUser, 30);
    QCOMPARE(env.card->SourceData.CardType, TCardType::cardttypeXGas);
    QCOMPARE(env.card->PaspData.PaspOperator, QStringLiteral("Сидоров"));
    // Cancel leaves the card unaccepted but resumes auto input all the same.
    QVERIFY(!env.card->CardIsAccept);
    QVERIFY(env.card->AutoLoadRefresh);
}

void TestCardCustomForm::closingAlwaysResumesAutoInput()
{
    TDialogTestEnv env;
    env.card->CardIsAccept = true;
    {
        TCardCustomForm form(*env.card);
        form.show();
        QVERIFY(!env.card->AutoLoadRefresh);
        // Closing by the window's box resumes auto input just like the buttons.
        form.close(); // the window's close box
        QVERIFY(env.card->AutoLoadRefresh);
    }
    // "Отмена" never clears an earlier acceptance.
    TCardCustomForm form(*env.card);
    child<QPushButton>(form, "Button1")->click();
    QVERIFY(env.card->CardIsAccept);
}

void TestCardCustomForm::fromChromatogramFillsComponentsAndConcNames()
{
    TDialogTestEnv env;
    const QString path = env.dir.filePath(QStringLiteral("probe.chr"));
    // The names are taken as stored, blanks included.
    QVERIFY(writeChrom(
        path, {QStringLiteral("Метан"), QStringLiteral("  Этан "), QStringLiteral("Пропан")},
        QStringLiteral("Доля, % мол. "), QStringLiteral("Масса, мг/м3")));
    env.card->SourceData.CardType = TCardType::cardttypeS;
    env.card->PaspData.DataInputType = TDataInputType::ByHand;
    QString askedFilter;
    TDialogHooks hooks;
    hooks.GetOpenFileName = [&](QWidget *, const QString &AFilter, const QString &) {
        askedFilter = AFilter;
        return path;
    };
    TCardCustomForm form(*env.card, nullptr, hooks);
    auto *kinds = child<QComboBox>(form, "ConcNumberSelectBox");
    // The value kind chosen before loading must stay chosen after the chromatogram's names replace
    // the first two entries.
    kinds->setCurrentIndex(2); // "Площадь" stays chosen
    QVERIFY(!form.ChromLoaded());
    child<QPushButton>(form, "OpenChrom")->click();

    // The file dialog must be offered a filter matching *.chr*.
    QVERIFY(askedFilter.contains(QStringLiteral("*.chr*")));
    QVERIFY(form.ChromLoaded());
    // The picked file becomes the last chromatogram file in the settings.
    QCOMPARE(env.card->Settings.LastChromFileName, path);
    auto *pick = child<QComboBox>(form, "PickBox");
    // Offered in alphabetical order.
    QCOMPARE(items(pick), QStringList({QStringLiteral("Метан"), QStringLiteral("Пропан"),
                                       QStringLiteral("Этан")}));
    QCOMPARE(pick->currentIndex(), 0);
    QCOMPARE(items(kinds),
             QStringList({QStringLiteral("Доля, % мол. "), QStringLiteral("Масса, мг/м3"),
                          QStringLiteral("Площадь"), QStringLiteral("Высота"),
                          QStringLiteral("Время удерживания")}));
    QCOMPARE(kinds->currentIndex(), 2);

    // The spirit card has its own names whatever the chromatogram says.
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(3);
    QCOMPARE(kinds->itemText(0), QStringLiteral("Концентрация, % об."));
    // Back on the mean card the chromatogram's names return, so the form keeps them while the
    // spirit card's names are shown.
    child<QComboBox>(form, "CardTypeSelectBox")->setCurrentIndex(0);
    QCOMPARE(kinds->itemText(1), QStringLiteral("Масса, мг/м3"));

    pick->setCurrentIndex(1);
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.CompName, QStringLiteral("Пропан"));
    QCOMPARE(env.card->PaspData.CompIndex, 1);
    // The card stores the list in the sorted order it was shown, with \r\n after each name; Пропан
    // is index 1 of it.
    QCOMPARE(env.card->PaspData.CompList, QStringLiteral("Метан\r\nПропан\r\nЭтан\r\n"));
    QVERIFY(env.card->PaspData.ConcList.startsWith(QStringLiteral("Доля, % мол. \r\n")));
}

void TestCardCustomForm::fromChromatogramUnreadableChangesNothing()
{
    TDialogTestEnv env;
    env.card->PaspData.CompList = QStringLiteral("Метан\r\n");
    env.card->Settings.LastChromFileName = QStringLiteral("keep.chr");
    // An outdated chromatogram is refused like a missing one.
    const QString outdated = env.dir.filePath(QStringLiteral("outdated.chr"));
    fixtures::ChromFileWriter w;
    w.AddIdentified(QStringLiteral("Этан"), 1, 2, 3, 4, 5);
    // This file is written as version 5, which the dialog must refuse just like a missing file.
    w.SetVersion(5);
    QVERIFY(w.WriteTo(outdated));
    // Three failures: a cancelled dialog (empty answer), a missing file and the outdated file.
    // None may touch the pick box, the kinds or the last file setting.
    for (const QString &answer :
         {QString(), env.dir.filePath(QStringLiteral("missing.chr")), outdated}) {
        TDialogHooks hooks;
        hooks.GetOpenFileName = [answer](QWidget *, const QString &, const QString &) {
            return answer;
        };
        TCardCustomForm form(*env.card, nullptr, hooks);
        child<QPushButton>(form, "OpenChrom")->click();
        QVERIFY(!form.ChromLoaded());
        QCOMPARE(items(child<QComboBox>(form, "PickBox")), QStringList{QStringLiteral("Метан")});
        QCOMPARE(child<QComboBox>(form, "ConcNumberSelectBox")->itemText(0),
                 QStringLiteral("Концентрация, % об."));
        QCOMPARE(env.card->Settings.LastChromFileName, QStringLiteral("keep.chr"));
    }
}

void TestCardCustomForm::fromChromatogramWithFolderInput_data()
{
    QTest::addColumn<bool>("folderHasFiles");
    QTest::newRow("earliest of the folder") << true;
    QTest::newRow("empty folder asks for a file") << false;
}

void TestCardCustomForm::fromChromatogramWithFolderInput()
{
    QFETCH(bool, folderHasFiles);
    TDialogTestEnv env;
    const QString folder = env.dir.filePath(QStringLiteral("chroms"));
    QVERIFY(QDir().mkpath(folder));
    const QString picked = env.dir.filePath(QStringLiteral("picked.chr"));
    QVERIFY(writeChrom(picked, {QStringLiteral("Азот")}, QStringLiteral("A"), QStringLiteral("B")));
    // With files in the folder, no dialog is opened; the earliest chromatogram is read and the
    // whole folder is listed into ChromFileNameData. With an empty folder, the hook is asked once
    // and nothing is listed.
    if (folderHasFiles) {
        QVERIFY(writeChrom(folder + QStringLiteral("/late.chr"), {QStringLiteral("Поздний")},
                           QStringLiteral("A"), QStringLiteral("B"), 45002));
        QVERIFY(writeChrom(folder + QStringLiteral("/early.chr"), {QStringLiteral("Ранний")},
                           QStringLiteral("A"), QStringLiteral("B"), 45001));
    }
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.ChromDir = folder;
    env.card->PaspData.ChromFilterType = TChromFilterType::All;
    int asked = 0;
    TDialogHooks hooks;
    hooks.GetOpenFileName = [&](QWidget *, const QString &, const QString &) {
        ++asked;
        return picked;
    };
    TCardCustomForm form(*env.card, nullptr, hooks);
    child<QPushButton>(form, "OpenChrom")->click();
    QCOMPARE(asked, folderHasFiles ? 0 : 1);
    QCOMPARE(child<QComboBox>(form, "PickBox")->currentText(),
             folderHasFiles ? QStringLiteral("Ранний") : QStringLiteral("Азот"));
    QCOMPARE(int(env.card->ChromFileNameData.size()), folderHasFiles ? 2 : 0);
    QCOMPARE(QFileInfo(env.card->Settings.LastChromFileName).fileName(),
             folderHasFiles ? QStringLiteral("early.chr") : QStringLiteral("picked.chr"));
}

void TestCardCustomForm::chromOpenDialogStartsOnLastFile()
{
    TDialogTestEnv env;
    const QString last = env.dir.filePath(QStringLiteral("last.chr"));
    QVERIFY(writeChrom(last, {QStringLiteral("Метан")}, QStringLiteral("A"), QStringLiteral("B")));
    QString initial;
    TDialogHooks hooks;
    hooks.GetOpenFileName = [&](QWidget *, const QString &, const QString &AInitial) {
        initial = AInitial;
        return QString();
    };
    env.card->Settings.LastChromFileName = last;
    {
        TCardCustomForm form(*env.card, nullptr, hooks);
        child<QPushButton>(form, "OpenChrom")->click();
        // The open dialog starts on the last file while it exists; once it is gone, the start is
        // empty.
        QCOMPARE(initial, last);
    }
    env.card->Settings.LastChromFileName = env.dir.filePath(QStringLiteral("gone.chr"));
    TCardCustomForm form(*env.card, nullptr, hooks);
    child<QPushButton>(form, "OpenChrom")->click();
    QCOMPARE(initial, QString());
}

void TestCardCustomForm::manualComponent_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    // Unchanged means the two stored components with Этан still selected, which is why the
    // expected index below is 1.
    const QStringList unchanged{QStringLiteral("Метан"), QStringLiteral("Этан")};
    // Blanks around a typed name would keep it from matching the chromatograms' names.
    QTest::newRow("name trimmed") << true << QStringLiteral(" Бензол  ")
                                  << QStringList{QStringLiteral("Бензол")};
    QTest::newRow("blank ignored") << true << QStringLiteral("   ") << unchanged;
    QTest::newRow("cancel ignored") << false << QStringLiteral("Толуол") << unchanged;
}

void TestCardCustomForm::manualComponent()
{
    QFETCH(bool, answered);
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    TDialogTestEnv env;
    env.card->PaspData.CompList = QStringLiteral("Метан\r\nЭтан\r\n");
    env.card->PaspData.CompIndex = 1;
    QString caption, prompt;
    TDialogHooks hooks;
    hooks.InputQuery = [&](QWidget *, const QString &ACaption, const QString &APrompt,
                           QString *AText) {
        caption = ACaption;
        prompt = APrompt;
        // The hook checks that the dialog offers an empty default, and refuses otherwise.
        if (!AText->isEmpty())
            return false; // the default is empty
        *AText = answer;
        return answered;
    };
    TCardCustomForm form(*env.card, nullptr, hooks);
    child<QPushButton>(form, "SpeedButton1")->click();
    QCOMPARE(caption, QStringLiteral("Введите имя компонента"));
    QCOMPARE(prompt, QStringLiteral("Компонент"));
    auto *pick = child<QComboBox>(form, "PickBox");
    QCOMPARE(items(pick), expected);
    QCOMPARE(pick->currentIndex(), expected.size() == 1 ? 0 : 1);
}

void TestCardCustomForm::folderFieldAndBrowser()
{
    TDialogTestEnv env;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.ChromDir.clear();
    env.card->Settings.LastChromDir = QStringLiteral("/earlier");
    QString title, start, answer = env.dir.path();
    TDialogHooks hooks;
    hooks.GetExistingDirectory = [&](QWidget *, const QString &ATitle, const QString &AStart) {
        title = ATitle;
        start = AStart;
        return answer;
    };
    TCardCustomForm form(*env.card, nullptr, hooks);
    auto *edit = child<QLineEdit>(form, "ChromDirEdit");
    auto *browse = child<QToolButton>(form, "ChromDirBrowseButton");

    browse->click();
    QCOMPARE(title, QStringLiteral("Выбор папки с хроматограммами"));
    // With an empty field the browser starts in the application's folder, not in the earlier
    // LastChromDir.
    QCOMPARE(start, QCoreApplication::applicationDirPath()); // empty field
    QCOMPARE(edit->text(), env.dir.path());
    QCOMPARE(env.card->Settings.LastChromDir, env.dir.path());

    // An empty answer is a cancel: the field keeps its path, and the next browse starts from the
    // field.
    answer.clear(); // cancelled
    browse->click();
    QCOMPARE(start, env.dir.path());
    QCOMPARE(edit->text(), env.dir.path());

    edit->clear();
    // Typing into the field updates LastChromDir as it changes, and that setting stays after
    // "Отмена" while the card's folder does not.
    QTest::keyClicks(edit, QStringLiteral("/data/chrom"));
    QCOMPARE(env.card->Settings.LastChromDir, QStringLiteral("/data/chrom"));
    child<QPushButton>(form, "Button1")->click();
    // The folder setting survives "Отмена"; the card's folder does not change.
    QCOMPARE(env.card->Settings.LastChromDir, QStringLiteral("/data/chrom"));
    QVERIFY(env.card->PaspData.ChromDir.isEmpty());
}

void TestCardCustomForm::fileListButtonListsFolder()
{
    TDialogTestEnv env;
    const QString folder = env.dir.filePath(QStringLiteral("chroms"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeChrom(folder + QStringLiteral("/b.chr"), {QStringLiteral("Метан")},
                       QStringLiteral("A"), QStringLiteral("B"), 45010));
    QVERIFY(writeChrom(folder + QStringLiteral("/a.chr"), {QStringLiteral("Метан")},
                       QStringLiteral("A"), QStringLiteral("B"), 45005));
    env.card->SourceData.CardType = TCardType::cardttypeX;
    env.card->PaspData.DataInputType = TDataInputType::Folder;
    env.card->PaspData.CompList = QStringLiteral("Метан\r\n");
    std::vector<TChromFileRow> shown;
    TDialogHooks hooks;
    hooks.ShowChromList = [&](QWidget *, TCardDataModule &ACard) {
        shown = ACard.ChromFileNameData;
    };
    TCardCustomForm form(*env.card, nullptr, hooks);
    // The list button reads the folder from the field, even though the dialog has not been
    // accepted.
    child<QLineEdit>(form, "ChromDirEdit")->setText(folder);           // not yet accepted
    child<QComboBox>(form, "ConcNumberSelectBox")->setCurrentIndex(2); // "Площадь"
    child<QPushButton>(form, "ShowFileListButton")->click();
    QCOMPARE(int(shown.size()), 2);
    // Of the two files, a.chr is expected first.
    QCOMPARE(QFileInfo(shown[0].FileName).fileName(), QStringLiteral("a.chr"));
    FUZZY_COMPARE(shown[0].Conc, 100.0); // the first component's peak area
    child<QPushButton>(form, "Button1")->click();
    QCOMPARE(int(env.card->ChromFileNameData.size()), 2); // survives "Отмена"
}

void TestCardCustomForm::standardFieldsShowAndRead()
{
    TDialogTestEnv env;
    env.card->SourceData.CardType = TCardType::cardttypeX;
    env.card->SourceData.StandartYes = true;
    env.card->SourceData.Standart_X = 0;
    env.card->SourceData.Standart_R = 1.5;
    env.card->SourceData.Standart_S = 0.123456789;
    TCardCustomForm form(*env.card);
    auto *x = child<QLineEdit>(form, "XStandart");
    auto *r = child<QLineEdit>(form, "RStandart");
    auto *s = child<QLineEdit>(form, "SStandart");
    QCOMPARE(x->text(), QString()); // zero shows as an empty field
    QCOMPARE(r->text(), QStringLiteral("1.5"));
    // Shown rounded to eight decimals, yet acceptance keeps the untouched value exactly.
    QCOMPARE(s->text(), QStringLiteral("0.12345679"));
    // With a limit of ten characters per field.
    QCOMPARE(r->maxLength(), 10);

    // The validator drops the letter, so "2a.5" is typed as "2.5".
    QTest::keyClicks(x, QStringLiteral("2a.5")); // the letter is refused
    QCOMPARE(x->text(), QStringLiteral("2.5"));
    r->selectAll();
    QTest::keyClick(r, Qt::Key_Delete); // an empty field reads as 0
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->SourceData.Standart_X, 2.5);
    QCOMPARE(env.card->SourceData.Standart_R, 0.0);
    QCOMPARE(env.card->SourceData.Standart_S, 0.123456789); // untouched, kept exactly
}

// The components of a chromatogram (often sixty and more, in the method's order) are offered in
// alphabetical order, case aside and numbers by their value; the card keeps that list.
void TestCardCustomForm::componentListIsSorted()
{
    TDialogTestEnv env;
    const QString path = env.dir.filePath(QStringLiteral("probe.chr"));
    QVERIFY(
        writeChrom(path,
                   {QStringLiteral("Этан"), QStringLiteral("Пропан"), QStringLiteral("н-Бутан"),
                    QStringLiteral("Азот"), QStringLiteral("изо-Бутан"), QStringLiteral("Метан"),
                    QStringLiteral("C10"), QStringLiteral("C9"), QStringLiteral("C2")},
                   QStringLiteral("К1"), QStringLiteral("К2")));
    TDialogHooks hooks;
    hooks.GetOpenFileName = [path](QWidget *, const QString &, const QString &) { return path; };
    TCardCustomForm form(*env.card, nullptr, hooks);
    child<QPushButton>(form, "OpenChrom")->click();
    auto *pick = child<QComboBox>(form, "PickBox");
    QStringList names = items(pick);
    QCOMPARE(names.size(), 9);
    // Latin names sort by their numbers: C2, C9, C10, not the plain text order C10, C2, C9.
    const QStringList latin = names.filter(QRegularExpression(QStringLiteral("^C")));
    QCOMPARE(latin,
             (QStringList{QStringLiteral("C2"), QStringLiteral("C9"), QStringLiteral("C10")}));
    QStringList cyrillic = names;
    cyrillic.removeIf([](const QString &n) { return n.startsWith(QLatin1Char('C')); });
    // Case is ignored: the lower-case "изо-Бутан" sits between Азот and Метан, and "н-Бутан"
    // between Метан and Пропан.
    QCOMPARE(cyrillic, (QStringList{QStringLiteral("Азот"), QStringLiteral("изо-Бутан"),
                                    QStringLiteral("Метан"), QStringLiteral("н-Бутан"),
                                    QStringLiteral("Пропан"), QStringLiteral("Этан")}));
    pick->setCurrentIndex(int(names.indexOf(QStringLiteral("Пропан"))));
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.CompName, QStringLiteral("Пропан"));
    // The stored list is exactly the list shown in the pick box.
    QCOMPARE(SplitTextLines(env.card->PaspData.CompList), names);
    QCOMPARE(env.card->PaspData.CompIndex, int(names.indexOf(QStringLiteral("Пропан"))));
}

// A list stored unsorted by an earlier version is shown sorted; the card keeps what it stored
// while the analyst keeps its component, and takes the sorted list with another one.
void TestCardCustomForm::storedListShownSortedKeptUntilChanged()
{
    TDialogTestEnv env;
    // An unsorted list with Метан at index 1; sorted, Метан stays at index 1, which lets both
    // halves check the same index.
    env.card->PaspData.CompList = QStringLiteral("Пропан\r\nМетан\r\nЭтан\r\n");
    env.card->PaspData.CompName = QStringLiteral("Метан");
    env.card->PaspData.CompIndex = 1;
    const TCardPasport stored = env.card->PaspData;
    {
        TCardCustomForm form(*env.card);
        auto *pick = child<QComboBox>(form, "PickBox");
        QCOMPARE(items(pick), (QStringList{QStringLiteral("Метан"), QStringLiteral("Пропан"),
                                           QStringLiteral("Этан")}));
        QCOMPARE(pick->currentText(), QStringLiteral("Метан"));
        child<QPushButton>(form, "ChangeCardButton")->click();
        // Keeping the same component leaves the stored unsorted list and its index untouched.
        QCOMPARE(env.card->PaspData.CompList, stored.CompList);
        QCOMPARE(env.card->PaspData.CompIndex, 1);
    }
    TCardCustomForm form(*env.card);
    auto *pick = child<QComboBox>(form, "PickBox");
    // Stepping from Метан in the sorted box reaches Пропан; accepting another component stores the
    // sorted list, and Пропан's sorted index 1.
    child<QToolButton>(form, "NextCompButton")->click();
    QCOMPARE(pick->currentText(), QStringLiteral("Пропан"));
    child<QPushButton>(form, "ChangeCardButton")->click();
    QCOMPARE(env.card->PaspData.CompName, QStringLiteral("Пропан"));
    QCOMPARE(
        SplitTextLines(env.card->PaspData.CompList),
        (QStringList{QStringLiteral("Метан"), QStringLiteral("Пропан"), QStringLiteral("Этан")}));
    QCOMPARE(env.card->PaspData.CompIndex, 1);
}

// The dialogs need a full application object, unlike the tool tests.
QTEST_MAIN(TestCardCustomForm)
#include "tst_card_custom_form.moc"
