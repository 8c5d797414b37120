// Number text of the table cells: the fixed forms written and what reads back as a number.

#include "app/grid_cells.h"
#include "test_common.h"

class TstGridCells : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("empty") << "" << false << 0.0 << true;
        QTest::newRow("dash") << "-" << false << 0.0 << true;
        QTest::newRow("fixed") << "12.500000" << false << 12.5 << true;
        QTest::newRow("blanks") << "  3.25 " << false << 3.25 << true;
        QTest::newRow("negative") << "-0.5" << false << -0.5 << true;
        QTest::newRow("exponent") << "1.5e3" << false << 1500.0 << true;
        QTest::newRow("leading sep") << ".5" << false << 0.5 << true;
        QTest::newRow("comma in C") << "1,5" << false << 0.0 << false;
        QTest::newRow("comma in ru") << "1,5" << true << 1.5 << true;
        QTest::newRow("point in ru") << "1.5" << true << 0.0 << false;
        QTest::newRow("letters") << "abc" << false << 0.0 << false;
        QTest::newRow("half exponent") << "1e" << false << 0.0 << false;
        QTest::newRow("trailing text") << "2x" << false << 0.0 << false;
        QTest::newRow("sign only") << "+" << false << 0.0 << false;
        QTest::newRow("overflow") << "1e999" << false << 0.0 << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, russian);
        QFETCH(double, value);
        QFETCH(bool, isNumber);
        const QLocale locale = russian ? QLocale(QLocale::Russian) : QLocale::c();
        bool ok = !isNumber;
        FUZZY_COMPARE(ParseCellNumber(text, locale, &ok), value);
        QCOMPARE(ok, isNumber);
    }

    void write_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("ru");
        QTest::newRow("six") << 1.23456789 << 6 << "1.234568"
                             << "1,234568";
        QTest::newRow("eight") << 0.123456789 << 8 << "0.12345679"
                               << "0,12345679";
        QTest::newRow("zero") << 0.0 << 6 << "0.000000"
                              << "0,000000";
        QTest::newRow("negative") << -2.5 << 6 << "-2.500000"
                                  << "-2,500000";
    }
    void write()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, c);
        QFETCH(QString, ru);
        QCOMPARE(CellNumberText(value, decimals, QLocale::c()), c);
        QCOMPARE(CellNumberText(value, decimals, QLocale(QLocale::Russian)), ru);
        // What is written reads back.
        FUZZY_COMPARE_TOL(ParseCellNumber(ru, QLocale(QLocale::Russian)), value, 1e-6);
    }
};

QTEST_APPLESS_MAIN(TstGridCells)
#include "tst_grid_cells.moc"
