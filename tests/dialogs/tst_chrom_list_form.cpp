// The chromatogram list window.

#include "card/card_types.h"
#include "card/date_time.h"
#include "dialog_test_env.h"
#include "dialogs/chrom_list_form.h"
#include "test_common.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

// Qt Test class: each private slot runs as one test, and a slot whose name ends in _data supplies
// the rows for the slot of the same name.
class TestChromListForm : public QObject
{
    Q_OBJECT

private slots:
    void valueFormat_data();
    void valueFormat();
    void numbersRowsByPosition();
    void emptyListOpens();
    void columnsAndLayout();
    void dateTimeText();
    void closeButtonCloses();
};

void TestChromListForm::valueFormat_data()
{
    // Each row gives a value, a locale name and the exact text FormatConc must return for that
    // pair.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("rounded to seven")    << 0.12345678  << "C"     << "0.1234568";
    QTest::newRow("whole number")        << 2.0         << "C"     << "2";
    QTest::newRow("comma separator")     << 0.12345678  << "ru_RU" << "0,1234568";
    QTest::newRow("trailing zeros cut")  << 12.5        << "ru_RU" << "12,5";
    QTest::newRow("negative")            << -0.00012    << "C"     << "-0.00012";
    // 0.00000001 is below the seventh decimal place, so it rounds to plain "0", with no exponent
    // form.
    QTest::newRow("below seven decimals")<< 0.00000001  << "C"     << "0";
    QTest::newRow("zero")                << 0.0         << "C"     << "0";
    // The locale supplies the decimal separator but no group separators: 1234567.25 stays
    // "1234567,25" under ru_RU.
    QTest::newRow("no grouping")         << 1234567.25  << "ru_RU" << "1234567,25";
    // The NoValue marker is shown as an empty cell, not as a number.
    QTest::newRow("no value: empty")     << double(NoValue) << "C" << "";
    // clang-format on
}

void TestChromListForm::valueFormat()
{
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(TChromListModel::FormatConc(value, QLocale(locale)), text);
}

void TestChromListForm::numbersRowsByPosition()
{
    TDialogTestEnv env;
    // The last field of each entry (7, 3, 0) differs from the row position, so column 0 is shown
    // to take its number from the row alone.
    env.card->ChromFileNameData = {
        {QStringLiteral("/d/a.chr"), 45000.25, true, 0.12345678, 7},
        {QStringLiteral("/d/b.chr"), 45001.5, true, 2.0, 3},
        {QStringLiteral("/d/c.chr"), 45002.75, true, 1.5, 0},
    };
    TChromListForm form(*env.card);
    QAbstractItemModel *m = form.grid()->model();
    QCOMPARE(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        // Column 0 must show r + 1, centred: 1, 2, 3 for rows 0 to 2.
        QCOMPARE(m->index(r, 0).data().toString(), QString::number(r + 1));
        QCOMPARE(m->index(r, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("/d/a.chr"));
    // Column 3 uses the same formatting as FormatConc, so 0.12345678 appears as "0.1234568".
    QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("0.1234568"));
    QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("2"));
    // On opening, the first row is current.
    QCOMPARE(form.grid()->currentIndex().row(), 0);
    // Read-only.
    QVERIFY(!(m->flags(m->index(0, 3)) & Qt::ItemIsEditable));
    QCOMPARE(form.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestChromListForm::emptyListOpens()
{
    TDialogTestEnv env;
    // With no entries, the grid still has its four columns and the form still opens.
    env.card->ChromFileNameData.clear();
    TChromListForm form(*env.card);
    form.show();
    QVERIFY(form.isVisible());
    QCOMPARE(form.grid()->model()->rowCount(), 0);
    QCOMPARE(form.grid()->model()->columnCount(), 4);
}

void TestChromListForm::columnsAndLayout()
{
    TDialogTestEnv env;
    TChromListForm form(*env.card);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Список хроматограмм в папке"));
    QCOMPARE(form.size(), QSize(1022, 456));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QTableView *grid = form.grid();
    // The grid fills the full width and the top 401 px, which leaves room below it for the close
    // button at y 423.
    QCOMPARE(grid->geometry(), QRect(0, 0, 1022, 401));
    QHeaderView *h = grid->horizontalHeader();
    const QStringList titles = {QStringLiteral("№"), QStringLiteral("Дата/время"),
                                QStringLiteral("Имя файла"), QStringLiteral("Значение параметра")};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
    }
    // Fixed widths 33 + 175 + 211 = 419 px go to the number, date and value columns, and column 2
    // stretches over the rest of the viewport.
    QCOMPARE(h->sectionSize(0), 33);
    QCOMPARE(h->sectionSize(1), 175);
    QCOMPARE(h->sectionSize(3), 211);
    QCOMPARE(h->sectionResizeMode(2), QHeaderView::Stretch);
    // The file column takes what the others leave of the grid's width.
    QCOMPARE(h->length(), grid->viewport()->width());
    auto *close = child<QPushButton>(form, "CloseButton");
    QCOMPARE(close->text(), QStringLiteral("Закрыть"));
    QCOMPARE(close->geometry(), QRect(456, 423, 75, 25));
}

void TestChromListForm::dateTimeText()
{
    const QLocale c(QStringLiteral("C"));
    // FromDateTime turns a date and time into the card's double time value, which FormatDateTime
    // reads back.
    const double at = cardtime::FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QString text = TChromListModel::FormatDateTime(at, c);
    // The date part must match the locale's short date format, and the time must appear as
    // hh:mm:ss.
    QVERIFY2(text.contains(c.toString(QDate(2024, 3, 5), QLocale::ShortFormat)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("14:07:09")), qPrintable(text));
    const double midnight = cardtime::FromDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // At exactly midnight, only the date is shown, with no time part.
    QCOMPARE(TChromListModel::FormatDateTime(midnight, c),
             c.toString(QDate(2024, 3, 5), QLocale::ShortFormat));
}

void TestChromListForm::closeButtonCloses()
{
    TDialogTestEnv env;
    TChromListForm form(*env.card);
    form.show();
    // The close button hides the form rather than leaving it open.
    child<QPushButton>(form, "CloseButton")->click();
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestChromListForm)
#include "tst_chrom_list_form.moc"
