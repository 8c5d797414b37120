// Number text of the table cells: cells hold their values exactly, an empty cell holds no value,
// typed or pasted numbers take either decimal separator, and trace-level values stay readable.

#include "app/grid_cells.h"
#include "card/card_data_module.h"
#include "fixtures/card_module.h"
#include "test_common.h"

class TstGridCells : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("russian");
        // parse_data: NoValue is the NaN an empty cell holds. Empty text and a lone dash read as
        // no value yet still count as numbers, unlike letters, half exponents, trailing text, a
        // lone sign and an out-of-range exponent.
        QTest::addColumn<double>("value"); // NaN: no value
        QTest::addColumn<bool>("isNumber");
        const double none = NoValue;
        QTest::newRow("empty: no value") << "" << false << none << true;
        QTest::newRow("dash: no value") << "-" << false << none << true;
        QTest::newRow("fixed") << "12.500000" << false << 12.5 << true;
        QTest::newRow("blanks") << "  3.25 " << false << 3.25 << true;
        QTest::newRow("negative") << "-0.5" << false << -0.5 << true;
        QTest::newRow("exponent") << "1.5e3" << false << 1500.0 << true;
        QTest::newRow("leading sep") << ".5" << false << 0.5 << true;
        // A comma is accepted as the decimal separator even under the C locale. Two different
        // separators in one number are refused.
        QTest::newRow("comma in C") << "1,5" << false << 1.5 << true;
        QTest::newRow("comma in ru") << "1,5" << true << 1.5 << true;
        QTest::newRow("point in ru") << "1.5" << true << 1.5 << true;
        QTest::newRow("spreadsheet ru") << "11,7" << true << 11.7 << true;
        QTest::newRow("two separators") << "1,2.5" << false << none << false;
        QTest::newRow("letters") << "abc" << false << none << false;
        QTest::newRow("half exponent") << "1e" << false << none << false;
        QTest::newRow("trailing text") << "2x" << false << none << false;
        QTest::newRow("sign only") << "+" << false << none << false;
        QTest::newRow("overflow") << "1e999" << false << none << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, russian);
        QFETCH(double, value);
        QFETCH(bool, isNumber);
        const QLocale locale = russian ? QLocale(QLocale::Russian) : QLocale::c();
        // ok starts as the opposite of the expected result, so the comparison below passes only if
        // ParseCellNumber sets ok itself.
        bool ok = !isNumber;
        const double parsed = ParseCellNumber(text, locale, &ok);
        // SameValue is used instead of QCOMPARE because the no-value rows expect NaN, which never
        // compares equal to itself with ==.
        QVERIFY2(SameValue(parsed, value), qPrintable(QString::number(parsed)));
        QCOMPARE(ok, isNumber);
    }

    // What a cell holds reads back as exactly the same double.
    void write_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("ru");
        // The text is the shortest form that reads back as the same double: fourteen decimals for
        // the chromatogram value, and exponent form for the trace level.
        QTest::newRow("typed digits") << 12.3456789123 << "12.3456789123"
                                      << "12,3456789123";
        QTest::newRow("chromatogram value") << 1.80219651973066 << "1.80219651973066"
                                            << "1,80219651973066";
        QTest::newRow("trace level") << 0.00000044 << "4.4E-7"
                                     << "4,4E-7";
        QTest::newRow("zero") << 0.0 << "0"
                              << "0";
        QTest::newRow("negative") << -2.5 << "-2.5"
                                  << "-2,5";
        QTest::newRow("no value") << double(NoValue) << ""
                                  << "";
    }
    void write()
    {
        QFETCH(double, value);
        QFETCH(QString, c);
        QFETCH(QString, ru);
        QCOMPARE(CellNumberText(value, QLocale::c()), c);
        QCOMPARE(CellNumberText(value, QLocale(QLocale::Russian)), ru);
        // Reading each text back in its own locale must give exactly the stored double, NaN
        // included.
        QVERIFY(SameValue(ParseCellNumber(ru, QLocale(QLocale::Russian)), value));
        QVERIFY(SameValue(ParseCellNumber(c, QLocale::c()), value));
    }

    // The chosen format, unless it shows a non-zero value as zeros only.
    void readable_data()
    {
        QTest::addColumn<int>("floatFormat");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Each row shows the chosen format's text, unless that text would be all zeros for a
        // non-zero value. Then the general form is shown instead: 4.4E-7 and -0.000044 at format
        // 2.
        QTest::newRow("ordinary") << 2 << 1.23456 << "1.235";
        QTest::newRow("seven decimals, no false digit") << 6 << 1.8021965197 << "1.8021965";
        QTest::newRow("trace: general form") << 2 << 0.00000044 << "4.4E-7";
        QTest::newRow("small: general form") << 2 << -0.000044 << "-0.000044";
        // A real zero is shown in the chosen format and does not switch to the general form.
        QTest::newRow("zero stays zero") << 2 << 0.0 << "0.000";
        QTest::newRow("scientific kept") << 8 << 0.00000044 << "4.4000E-07";
    }
    void readable()
    {
        QFETCH(int, floatFormat);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const auto card = fixtures::cardModuleIn(dir);
        // The C locale fixes the decimal point, so the expected texts do not depend on the system
        // locale.
        card->FormatLocale = QLocale::c();
        card->Settings.FloatFormat = floatFormat;
        QCOMPARE(ReadableValueText(*card, value), shown);
    }
};

// The parsing and text functions and the card module under test run without an application object.
QTEST_APPLESS_MAIN(TstGridCells)
#include "tst_grid_cells.moc"
