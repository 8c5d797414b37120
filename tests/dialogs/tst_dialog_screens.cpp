// The dialogs as a person sees them: every text fits its control on each tab. With
// SHEWHART_SCREENSHOT_DIR set, the pictures are also written there as PNG files (docs/ keeps
// them).

#include "card/date_time.h"
#include "dialog_test_env.h"
#include "dialogs/card_custom_form.h"
#include "dialogs/chrom_list_form.h"
#include "dialogs/exclude_reason_form.h"
#include "dialogs/param_form.h"
#include "test_common.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

void fillCard(TCardDataModule &ACard)
{
    // Fills the source and passport data with long Cyrillic texts and non-default choices, so
    // every control on each tab has text to measure.
    TMeasure &s = ACard.SourceData;
    s.CardType = TCardType::cardttypeX;
    s.SubGroupCountUser = 25;
    s.MeasureCount = 4;
    s.StandartYes = true;
    s.Standart_X = 12.5;
    s.Standart_R = 0.84;
    s.Standart_S = 0.3125;
    TCardPasport &p = ACard.PaspData;
    // Components are separated by CRLF, and CompIndex 1 points at "Этан", which matches CompName.
    p.CompList = QStringLiteral("Метан\r\nЭтан\r\nПропан\r\nизо-Бутан\r\nн-Бутан\r\n");
    p.CompIndex = 1;
    p.CompName = QStringLiteral("Этан");
    p.DataInputType = TDataInputType::Folder;
    p.ChromDir = QStringLiteral("/home/lab/Хроматограммы/2024/Природный газ");
    p.ChromFilterType = TChromFilterType::DateRange;
    p.DateDiapStart = cardtime::FromDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    p.DateDiapEnd = cardtime::FromDateTime(QDateTime(QDate(2024, 3, 31), QTime(20, 0)));
    p.AutoDeleteChroms = true;
    p.PaspOperator = QStringLiteral("Иванова А. П.");
    p.PaspLaboratory = QStringLiteral("Испытательная лаборатория газа №2");
    p.PaspMethod = QStringLiteral("ГОСТ 31371.7-2020");
    p.PaspParametr = QStringLiteral("Молярная доля этана, %");
    p.PaspChangeFactors = QStringLiteral("Смена баллона с градуировочной смесью");
    p.PaspPeriod = QStringLiteral("I квартал 2024 г.");
}

// Texts that do not fit the width their control got, as "name: text".
QStringList clippedTexts(const QWidget &ARoot)
{
    // Each problem found adds one line, so an empty list means every text fits.
    QStringList out;
    // need is the width the text requires; a widget 60 px wide with need 72 is reported as "name
    // \"text\": 60 < 72".
    const auto check = [&](const QWidget *w, const QString &text, int need) {
        // isVisibleTo skips widgets on tab pages that are not current, which is why each data row
        // chooses a tab. Empty texts are skipped as well.
        if (!w->isVisibleTo(&ARoot) || text.isEmpty())
            return;
        if (w->width() < need)
            out << QStringLiteral("%1 \"%2\": %3 < %4")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(need);
    };
    for (const QLabel *l : ARoot.findChildren<QLabel *>()) {
        // Word-wrapped labels may be narrower than their size hint; their height is checked
        // further down instead.
        if (l->wordWrap())
            continue;
        check(l, l->text(), l->sizeHint().width());
    }
    for (const QAbstractButton *b : ARoot.findChildren<QAbstractButton *>()) {
        // A push button's text with a little room on both sides; a check box's text behind
        // its box.
        const int need = qobject_cast<const QCheckBox *>(b)
                             ? b->sizeHint().width()
                             : b->fontMetrics().horizontalAdvance(b->text()) + 12;
        check(b, b->text(), need);
    }
    for (const QGroupBox *g : ARoot.findChildren<QGroupBox *>())
        check(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16);
    for (const QComboBox *c : ARoot.findChildren<QComboBox *>()) {
        int widest = 0;
        // The combo box must be wide enough for its widest item plus 24 px, not just for the
        // current one, because the choice can change.
        for (int i = 0; i < c->count(); ++i)
            widest = std::max(widest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
        check(c, c->currentText(), widest + 24);
    }
    for (const QLineEdit *e : ARoot.findChildren<QLineEdit *>()) {
        // The line edit inside an editable combo box is skipped, since the combo box check above
        // already covers it.
        if (qobject_cast<const QComboBox *>(e->parentWidget()))
            continue;
        check(e, e->text(), e->fontMetrics().horizontalAdvance(e->text()) + 8);
    }
    // Word-wrapped labels must get the height their text needs at their width.
    for (const QLabel *l : ARoot.findChildren<QLabel *>()) {
        // heightForWidth gives the height the wrapped text needs at the label's current width. A
        // label shorter than that cuts off lines.
        if (l->wordWrap() && l->isVisibleTo(&ARoot) && l->height() < l->heightForWidth(l->width()))
            out << QStringLiteral("%1 \"%2\": height %3 < %4")
                       .arg(l->objectName(), l->text())
                       .arg(l->height())
                       .arg(l->heightForWidth(l->width()));
    }
    // Nothing may stick out of the window.
    for (const QWidget *w : ARoot.findChildren<QWidget *>()) {
        // Child widgets that are windows of their own, such as popups, are not placed inside the
        // dialog, so they are skipped.
        if (!w->isVisibleTo(&ARoot) || w->isWindow())
            continue;
        // The widget's rectangle in the root's coordinates must lie wholly inside the root's
        // rectangle.
        const QRect r(w->mapTo(&ARoot, QPoint(0, 0)), w->size());
        if (!ARoot.rect().contains(r))
            out << QStringLiteral("%1 outside the window").arg(w->objectName());
    }
    return out;
}

void save(QWidget &AWidget, const QString &AName)
{
    // Without the variable, no picture is written and the test only checks the layout.
    const QString dir = qEnvironmentVariable("SHEWHART_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // mkpath creates the folder and any missing parent folders. A failed grab or save fails the
    // test through QVERIFY.
    QDir().mkpath(dir);
    QVERIFY(AWidget.grab().save(QDir(dir).filePath(AName)));
}

} // namespace

class TestDialogScreens : public QObject
{
    Q_OBJECT

private slots:
    void cardDialogTabs_data();
    void cardDialogTabs();
    void settingsDialog();
    void chromListWindow();
    void excludeReasonForm();
};

void TestDialogScreens::cardDialogTabs_data()
{
    // type is the integer given to ConvertCardType, and tab is the page index of PageControl. An
    // empty file name means no picture is saved.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("file");
    // clang-format off
    QTest::newRow("card tab")            << 0 << 1 << "card_dialog_card.png";
    QTest::newRow("auto input tab")      << 0 << 2 << "card_dialog_auto.png";
    QTest::newRow("passport tab")        << 0 << 0 << "card_dialog_passport.png";
    QTest::newRow("gas card, card tab")  << 4 << 1 << "card_dialog_card_gas.png";
    QTest::newRow("spirit card")         << 3 << 1 << "";
    QTest::newRow("range card")          << 1 << 1 << "";
    // clang-format on
}

void TestDialogScreens::cardDialogTabs()
{
    QFETCH(int, type);
    QFETCH(int, tab);
    QFETCH(QString, file);
    TDialogTestEnv env;
    fillCard(*env.card);
    env.card->SourceData.CardType = TCardDataModule::ConvertCardType(type);
    // Type 4 also needs its gas card kind set before the form is built.
    if (type == 4)
        env.card->PaspData.XGasCardType = TChromKind::Analyses;
    TCardCustomForm form(*env.card);
    // The tab is chosen before show, so the checked page is the one that is visible.
    child<QTabWidget>(form, "PageControl")->setCurrentIndex(tab);
    form.show();
    // Geometry is only final once the window is exposed; measuring or grabbing earlier would read
    // provisional sizes.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList clipped = clippedTexts(form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    if (!file.isEmpty())
        save(form, file);
}

void TestDialogScreens::settingsDialog()
{
    TDialogTestEnv env;
    // Non-default settings make the controls show text other than their defaults.
    env.card->Settings.FloatFormat = 3;
    env.card->Settings.AutoCalc = true;
    TParamForm form(*env.card);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList clipped = clippedTexts(form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    save(form, QStringLiteral("settings_dialog.png"));
}

void TestDialogScreens::chromListWindow()
{
    TDialogTestEnv env;
    // Russian formatting together with long Cyrillic paths gives the widest texts the grid has to
    // show.
    env.card->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    const double values[] = {0.12345678, 2.0, 0.1198, 0.12502, 0.1211111, 0.12};
    int n = 0;
    for (double v : values) {
        // Row n is one day and one hour later than row n - 1.
        const QDateTime at(QDate(2024, 3, 4 + n), QTime(9 + n, 15, 30));
        env.card->ChromFileNameData.push_back(
            {QStringLiteral("/home/lab/Хроматограммы/2024/Природный газ/проба_%1.chr").arg(n + 1),
             cardtime::FromDateTime(at), true, v, 40 - n});
        ++n;
    }
    TChromListForm form(*env.card);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList clipped = clippedTexts(form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    save(form, QStringLiteral("chrom_list_window.png"));
}

void TestDialogScreens::excludeReasonForm()
{
    TExcludeReasonForm form(12);
    auto *edit = child<QLineEdit>(form, "ReasonEdit");
    // The spaces around the text check that Reason returns it trimmed.
    edit->setText(QStringLiteral("  Пузырь воздуха в дозаторе  "));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList clipped = clippedTexts(form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
    save(form, QStringLiteral("exclude_reason_dialog.png"));
    QCOMPARE(form.Reason(), QStringLiteral("Пузырь воздуха в дозаторе"));
    QCOMPARE(edit->maxLength(), TExcludeReasonForm::MaxReasonLength);
    // DontAskAgain follows the check box and starts out false.
    QVERIFY(!form.DontAskAgain());
    child<QCheckBox>(form, "DontAskBox")->setChecked(true);
    QVERIFY(form.DontAskAgain());
}

QTEST_MAIN(TestDialogScreens)
#include "tst_dialog_screens.moc"
