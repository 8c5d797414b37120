// The card model: defaults, type codes and names, numbering, cell hints, the parameter title
// and the number text.

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <limits>

namespace {

// Day count of a local date-time, counted here from the calendar.
double dayCount(const QDate &date, const QTime &time)
{
    // Adds the calendar days since 1899-12-30 to the fraction of the day elapsed. For example,
    // 2024-03-05 14:07:09 gives 45356 days plus 50829 s / 86400 s ≈ 0.5883, or about 45356.5883.
    // Test rows are built from this value rather than from cardtime conversions.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date)) +
           time.msecsSinceStartOfDay() / 86400000.0;
}

// The C locale writes '.' as its decimal separator. The formatValue test relies on this when it
// swaps '.' for ',' to get the Russian text.
const QLocale pointLocale = QLocale::c();
// The Russian locale uses ',' as its decimal separator. The model's FormatLocale is set to this
// locale or to pointLocale, depending on the row.
const QLocale commaLocale = QLocale(QLocale::Russian, QLocale::Russia);

} // namespace

// Tests one card data module: its defaults when no settings are stored, and its reset. It also
// covers subgroup numbering, type code conversion and names, and cell hints. The remaining areas
// are the parameter title, number formatting and number parsing. Most test functions build a fresh
// module in m_dir, while the formatting and parsing rows reuse one shared module.
class TestCardModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test function, so the shared module exists before the first formatValue
    // or safeStrToFloat row.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The shared module keeps whatever FloatFormat and FormatLocale the last row set. Each row
        // that uses it must set both before calling it.
        m_shared = fixtures::cardModuleIn(m_sharedDir);
    }
    // Runs before each test function. It only checks that the per-test directory could be made.
    void init() { QVERIFY(m_dir.isValid()); }

    void defaultsWithoutStoredSettings();
    void setCardDefaultResetsTheCard();
    // QtTest calls each _data function first, then runs the matching test once per row it added.
    void fillSubGroupIndex_data();
    void fillSubGroupIndex();
    void convertCardType_data();
    void convertCardType();
    void decodeCardType_data();
    void decodeCardType();
    void getNameDate_data();
    void getNameDate();
    void getPaspParametrString_data();
    void getPaspParametrString();
    void formatValue_data();
    void formatValue();
    void safeStrToFloat_data();
    void safeStrToFloat();

private:
    // Each test builds its own module here through fixtures::cardModuleIn, so stored settings do
    // not carry over from the shared module.
    QTemporaryDir m_dir;
    QTemporaryDir m_sharedDir;
    std::unique_ptr<TCardDataModule> m_shared; // for the many rows of the number text tests
};

void TestCardModel::defaultsWithoutStoredSettings()
{
    // The two clock readings bracket the module's construction. The default date range start must
    // fall between them, since the test cannot fix the time.
    const double before = cardtime::Now();
    const auto dm = fixtures::cardModuleIn(m_dir);
    const double after = cardtime::Now();
    const TMeasure &s = dm->SourceData;
    QCOMPARE(s.CardType, TCardType::cardttypeRSpirt);
    QCOMPARE(s.SubGroupCount, 20);
    QCOMPARE(s.MeasureCount, 2);
    QCOMPARE(s.SubGroupCountUser, 0);
    QCOMPARE(s.StandartYes, false);
    QCOMPARE(s.Standart_X, 1.0);
    QCOMPARE(s.Standart_R, 1.0);
    QCOMPARE(s.Standart_S, 1.0);
    QCOMPARE(s.RInPercent, false);
    QCOMPARE(s.StandartWithDiapason, false);
    QCOMPARE(s.StartStandartDiapason, 1);
    QCOMPARE(s.EndStandartDiapason, s.SubGroupCount); // the whole card
    QCOMPARE(dm->PaspData.CompName, QStringLiteral("Нет"));
    QCOMPARE(dm->PaspData.Result, QString());
    QCOMPARE(dm->PaspData.ConcIndex, 0);
    QCOMPARE(dm->PaspData.DataInputType, TDataInputType::ByHand);
    QCOMPARE(dm->PaspData.SubGroupCountOnChroms, false);
    QCOMPARE(dm->PaspData.ChromFilterType, TChromFilterType::All);
    QCOMPARE(dm->PaspData.XGasCardType, TChromKind::All);
    // The range starts at construction time and ends at the same instant, so a new card covers a
    // range of zero length.
    QVERIFY(dm->PaspData.DateDiapStart >= before && dm->PaspData.DateDiapStart <= after);
    QCOMPARE(dm->PaspData.DateDiapEnd, dm->PaspData.DateDiapStart);
    QCOMPARE(dm->Settings.FloatFormat, 2);
    QCOMPARE(dm->Settings.StartAction, 1);
    QCOMPARE(dm->CardIsAccept, false);
    QCOMPARE(dm->CardIsLoaded, false);
    QCOMPARE(dm->AutoLoadRefresh, false);
    QCOMPARE(dm->OldFileList, QString());
}

void TestCardModel::setCardDefaultResetsTheCard()
{
    const auto dm = fixtures::cardModuleIn(m_dir);
    // Every field here is moved off its default first, so each comparison after SetCardDefault can
    // detect whether the reset happened.
    dm->SourceData.CardType = TCardType::cardttypeX;
    dm->SourceData.MeasureCount = 5;
    dm->SourceData.StandartYes = true;
    dm->SourceData.StandartWithDiapason = true;
    dm->SourceData.SubGroupCountUser = 7;
    dm->SourceData.Data[1].Source[1] = 3.5;
    dm->PaspData.CompName = QStringLiteral("Метан");
    dm->PaspData.PaspOperator = QStringLiteral("Иванов");
    // The reset restores the type, the counts, the standard flags and the component name. It
    // leaves the requested subgroup count, the measured values and the operator untouched.
    dm->SetCardDefault();
    QCOMPARE(dm->SourceData.CardType, TCardType::cardttypeRSpirt);
    QCOMPARE(dm->SourceData.MeasureCount, 2);
    QCOMPARE(dm->SourceData.StandartYes, false);
    QCOMPARE(dm->SourceData.StandartWithDiapason, false);
    QCOMPARE(dm->SourceData.EndStandartDiapason, dm->SourceData.SubGroupCount);
    QCOMPARE(dm->PaspData.CompName, QStringLiteral("Нет"));
    // Left alone: the asked-for count, the values and the other passport texts.
    QCOMPARE(dm->SourceData.SubGroupCountUser, 7);
    QCOMPARE(dm->SourceData.Data[1].Source[1], 3.5);
    QCOMPARE(dm->PaspData.PaspOperator, QStringLiteral("Иванов"));
}

void TestCardModel::fillSubGroupIndex_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<QList<int>>("expected");

    // Included subgroups are numbered 1, 2, 3… in order, and off subgroups get 0. With 6 subgroups
    // where 2 and 5 are off: 1→1, 2→0, 3→2, 4→3, 5→0, 6→4.
    QTest::newRow("2 and 5 of 6 off") << 6 << QList<int>{2, 5} << QList<int>{1, 0, 2, 3, 0, 4};
    QTest::newRow("none off") << 4 << QList<int>{} << QList<int>{1, 2, 3, 4};
    // With every subgroup off, no number is handed out, so all three indices stay 0.
    QTest::newRow("all off") << 3 << QList<int>{1, 2, 3} << QList<int>{0, 0, 0};
    QTest::newRow("first off") << 3 << QList<int>{1} << QList<int>{0, 1, 2};
    // A subgroup still missing a value is no point either (subgroup 0 of the list: emptied).
    QTest::newRow("2 empty, 4 off") << 5 << QList<int>{0, 4} << QList<int>{1, 0, 2, 0, 3};
}

void TestCardModel::fillSubGroupIndex()
{
    QFETCH(int, count);
    QFETCH(QList<int>, excluded);
    QFETCH(QList<int>, expected);
    const auto dm = fixtures::cardModuleIn(m_dir);
    dm->SourceData.SubGroupCount = count;
    dm->SourceData.MeasureCount = 1;
    // Every subgroup gets a value, and only Source[1] counts because MeasureCount is 1. A subgroup
    // is left out only through the excluded list.
    for (int i = 1; i <= count; ++i)
        dm->SourceData.Data[i].Source[1] = i;
    // An entry of 0 is a marker, not a subgroup number: it empties subgroup 2's value instead of
    // setting an Exclude flag. In "2 empty, 4 off", subgroups 1, 3 and 5 get the numbers 1, 2 and
    // 3.
    for (int i : excluded) {
        if (i == 0)
            dm->SourceData.Data[2].Source[1] = NoValue;
        else
            dm->SourceData.Data[i].Exclude = true;
    }
    dm->SourceData.SubGroupIndex[count + 1] = 99; // beyond the count: not touched
    dm->FillSubGroupIndex();
    for (int i = 1; i <= count; ++i)
        QCOMPARE(dm->SourceData.SubGroupIndex[i], expected.at(i - 1));
    QCOMPARE(dm->SourceData.SubGroupIndex[count + 1], 99);
}

void TestCardModel::convertCardType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");

    // Codes 0 and 3 to 6 map to themselves, while 7, -1 and 256 fall back to 0. Converting back
    // must return the same number, so every fallback reads as 0.
    QTest::newRow("7") << 7 << 0;
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("4") << 4 << 4;
    QTest::newRow("5") << 5 << 5;
    QTest::newRow("6") << 6 << 6;
    QTest::newRow("256") << 256 << 0;
}

void TestCardModel::convertCardType()
{
    QFETCH(int, code);
    QFETCH(int, expected);
    const TCardType type = TCardDataModule::ConvertCardType(code);
    QCOMPARE(static_cast<int>(type), expected);
    // ConvertCardTypeBack must invert ConvertCardType for every row, including the ones that fell
    // back.
    QCOMPARE(TCardDataModule::ConvertCardTypeBack(type), expected);
}

void TestCardModel::decodeCardType_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    // The code is converted before it is named. Codes 0 to 4 have names, and codes 5 and 6 give an
    // empty string.
    QTest::newRow("0") << 0 << QStringLiteral("X-карта (средних)");
    QTest::newRow("1") << 1 << QStringLiteral("R-карта (размахов)");
    QTest::newRow("2") << 2 << QStringLiteral("s-карта (выб. станд. отклонений)");
    QTest::newRow("3") << 3 << QStringLiteral("R-карта(размахов) ГОСТ Р ИСО 51698-2000");
    QTest::newRow("4") << 4 << QStringLiteral("X-карта(инд.значений) ГОСТ 31371.1-2008");
    QTest::newRow("5") << 5 << QString();
    QTest::newRow("6") << 6 << QString();
}

void TestCardModel::decodeCardType()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(TCardDataModule::DecodeCardType(TCardDataModule::ConvertCardType(code)), name);
}

void TestCardModel::getNameDate_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<QString>("expected");

    // A time of day other than midnight makes the hint print the time after the date. The midnight
    // value below prints the date alone.
    const double afternoon = dayCount(QDate(2024, 3, 5), QTime(14, 7, 9));
    const double midnight = dayCount(QDate(2023, 12, 31), QTime(0, 0));
    const QString winPath = QStringLiteral("C:\\Chroms\\Chrom1\\met_001.chr");
    const QString unixPath = QStringLiteral("/data/chroms/анализ 7.chr2");

    // A cell typed by hand has no file name, so its hint is empty even though the cell is inside
    // the model.
    QTest::newRow("typed by hand") << 2 << 1 << QString() << 0.0 << QString();
    QTest::newRow("file with time")
        << 3 << 4 << winPath << afternoon << QStringLiteral("met_001.chr от 05.03.2024 14:07:09");
    QTest::newRow("midnight: date only")
        << 2 << 1 << unixPath << midnight << QStringLiteral("анализ 7.chr2 от 31.12.2023");
    // Column 1 is not a value column: the file still goes into Data[1] measure 1, the cell behind
    // column 2, and the hint must stay empty anyway. GetNameDate must check the column itself
    // rather than read whatever is stored.
    QTest::newRow("column 1") << 1 << 1 << winPath << afternoon << QString();
    QTest::newRow("column 0") << 0 << 1 << winPath << afternoon << QString();
    QTest::newRow("row 0") << 2 << 0 << winPath << afternoon << QString();
    // Rows outside the model put their file into cell 1, 1 instead. An empty result therefore
    // shows that GetNameDate refuses the bounds, not that it found an empty cell.
    QTest::newRow("row beyond the card") << 2 << 1001 << winPath << afternoon << QString();
    QTest::newRow("column beyond six values") << 8 << 1 << winPath << afternoon << QString();
}

void TestCardModel::getNameDate()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, fileName);
    QFETCH(double, dateTime);
    QFETCH(QString, expected);
    const auto dm = fixtures::cardModuleIn(m_dir);
    dm->FormatLocale = commaLocale;
    // Put the file into the cell asked for when it is a cell of the model, else into 1, 1.
    const bool inModel = col >= 2 && col - 1 <= MaxMeasures && row >= 1 && row <= MaxSubGroups;
    const int r = inModel ? row : 1;
    const int m = inModel ? col - 1 : 1;
    dm->SourceData.Data[r].SourceFileNames[m] = fileName;
    dm->SourceData.Data[r].SourceDateTime[m] = dateTime;
    QCOMPARE(dm->GetNameDate(col, row), expected);
}

void TestCardModel::getPaspParametrString_data()
{
    QTest::addColumn<QString>("parametr");
    QTest::addColumn<QString>("expected");

    // A parameter made only of blanks still gets the default title, component " : " concentration
    // line, with the blanks appended. A parameter with text replaces the title and is trimmed.
    QTest::newRow("two blanks") << QStringLiteral("  ") << QStringLiteral("Метан : Конц. 2  ");
    QTest::newRow("empty") << QString() << QStringLiteral("Метан : Конц. 2");
    QTest::newRow("text, trimmed")
        << QStringLiteral(" Объёмная доля метана ") << QStringLiteral("Объёмная доля метана");
}

void TestCardModel::getPaspParametrString()
{
    QFETCH(QString, parametr);
    QFETCH(QString, expected);
    const auto dm = fixtures::cardModuleIn(m_dir);
    dm->PaspData.CompName = QStringLiteral("Метан");
    dm->PaspData.ConcList = QStringLiteral("Конц. 1\nКонц. 2\nПлощадь");
    // The concentration index counts from 0, so 1 selects "Конц. 2", the second line of ConcList.
    dm->PaspData.ConcIndex = 1;
    dm->PaspData.PaspParametr = parametr;
    QCOMPARE(dm->GetPaspParametrString(), expected);
}

void TestCardModel::formatValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("point"); // the comma text is the same with ',' for '.'

    const double v = 1.23456;
    // Format -1 is general. Codes 0 to 6 are fixed with code + 1 decimals. Codes 7 to 10 are E
    // form with code - 4 mantissa decimals; for example, 7 gives 1.235E+00. Codes outside -1 to 10
    // give empty text.
    QTest::newRow("general") << v << -1 << QStringLiteral("1.23456");
    QTest::newRow("0.0") << v << 0 << QStringLiteral("1.2");
    QTest::newRow("0.00") << v << 1 << QStringLiteral("1.23");
    QTest::newRow("0.000") << v << 2 << QStringLiteral("1.235");
    QTest::newRow("0.0000") << v << 3 << QStringLiteral("1.2346");
    QTest::newRow("0.00000") << v << 4 << QStringLiteral("1.23456");
    QTest::newRow("0.000000") << v << 5 << QStringLiteral("1.234560");
    QTest::newRow("0.0000000") << v << 6 << QStringLiteral("1.2345600");
    QTest::newRow("E, 4 digits") << v << 7 << QStringLiteral("1.235E+00");
    QTest::newRow("E, 5 digits") << v << 8 << QStringLiteral("1.2346E+00");
    QTest::newRow("E, 6 digits") << v << 9 << QStringLiteral("1.23456E+00");
    QTest::newRow("E, 7 digits") << v << 10 << QStringLiteral("1.234560E+00");
    QTest::newRow("code 11") << v << 11 << QString();
    QTest::newRow("code -2") << v << -2 << QString();

    QTest::newRow("zero general") << 0.0 << -1 << QStringLiteral("0");
    QTest::newRow("zero 0.0") << 0.0 << 0 << QStringLiteral("0.0");
    QTest::newRow("zero 0.000") << 0.0 << 2 << QStringLiteral("0.000");
    // Zero in any E format is written as 0.00, with no exponent.
    QTest::newRow("zero E 7") << 0.0 << 7 << QStringLiteral("0.00");
    QTest::newRow("zero E 8") << 0.0 << 8 << QStringLiteral("0.00");
    QTest::newRow("zero E 10") << 0.0 << 10 << QStringLiteral("0.00");
    QTest::newRow("negative zero") << -0.0 << 2 << QStringLiteral("0.000");

    QTest::newRow("negative general") << -1234.5678 << -1 << QStringLiteral("-1234.5678");
    QTest::newRow("negative fixed") << -1234.5678 << 2 << QStringLiteral("-1234.568");
    QTest::newRow("negative E") << -1234.5678 << 8 << QStringLiteral("-1.2346E+03");
    // A negative value that rounds to zero loses its sign, just as -0.0 does.
    QTest::newRow("rounds to zero: no sign") << -0.0004 << 2 << QStringLiteral("0.000");
    QTest::newRow("half up to 0.001") << 0.0005 << 2 << QStringLiteral("0.001");
    QTest::newRow("carry into units") << 0.9996 << 2 << QStringLiteral("1.000");
    // 9.99996 rounded to five significant digits is 10.000, so the mantissa is renormalised and
    // the exponent rises to +01.
    QTest::newRow("carry into exponent") << 9.99996 << 8 << QStringLiteral("1.0000E+01");
    // The printed digits are rounded, not the binary value just below them.
    QTest::newRow("2.675 to two places") << 2.675 << 1 << QStringLiteral("2.68");
    QTest::newRow("1.2345 to four digits") << 1.2345 << 7 << QStringLiteral("1.235E+00");
    // The expected texts match a value first rounded to 12 significant digits. In this row 0.1 +
    // 0.2 gives 0.3000000, and in "12 digits fixed" 123456789012.345 keeps only its integer
    // digits.
    QTest::newRow("12 significant digits") << 0.1 + 0.2 << 6 << QStringLiteral("0.3000000");

    QTest::newRow("small general") << 0.000012345 << -1 << QStringLiteral("0.000012345");
    // General form switches to E below some magnitude between these two values, and it writes the
    // exponent without padding (E-6). The E formats pad to two digits (E-06).
    QTest::newRow("tiny general") << 0.0000012345 << -1 << QStringLiteral("1.2345E-6");
    QTest::newRow("tiny fixed") << 0.0000012345 << 2 << QStringLiteral("0.000");
    QTest::newRow("tiny E") << 0.0000012345 << 7 << QStringLiteral("1.235E-06");
    QTest::newRow("small E 10") << 0.000123 << 10 << QStringLiteral("1.230000E-04");

    QTest::newRow("12 digits fixed") << 123456789012.345 << 2 << QStringLiteral("123456789012.000");
    // A fixed code does not force fixed output here: 1.5e15 falls back to the general E text.
    QTest::newRow("13 digits fixed: scientific") << 1.5e15 << 2 << QStringLiteral("1.5E+15");
    QTest::newRow("large E") << 123456789012.345 << 8 << QStringLiteral("1.2346E+11");
    QTest::newRow("15 digits general")
        << 123456789012345.0 << -1 << QStringLiteral("123456789012345");
    // General form keeps 15 digits plain, but a 16-digit value becomes E form with 15 significant
    // digits.
    QTest::newRow("16 digits general")
        << 1234567890123456.0 << -1 << QStringLiteral("1.23456789012346E15");
    QTest::newRow("1E20 general") << 1e20 << -1 << QStringLiteral("1E20");
    QTest::newRow("large E exponent 3 digits") << 2.5e123 << 7 << QStringLiteral("2.500E+123");

    const double inf = std::numeric_limits<double>::infinity();
    // Both infinities print "0", while NaN prints empty text.
    QTest::newRow("infinity") << inf << 2 << QStringLiteral("0");
    QTest::newRow("minus infinity") << -inf << 8 << QStringLiteral("0");
    // Not defined (a relative range of a mean that is not positive): shown empty.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1 << QString();
}

void TestCardModel::formatValue()
{
    QFETCH(double, value);
    QFETCH(int, format);
    QFETCH(QString, point);
    TCardDataModule *dm = m_shared.get();
    // Each row is checked in both locales. The comma text is built by replacing every '.', which
    // works only because no expected text contains a group separator.
    dm->Settings.FloatFormat = format;
    dm->FormatLocale = pointLocale;
    QCOMPARE(dm->FormatValue(value), point);
    dm->FormatLocale = commaLocale;
    QString comma = point;
    comma.replace(QLatin1Char('.'), QLatin1Char(','));
    QCOMPARE(dm->FormatValue(value), comma);
}

void TestCardModel::safeStrToFloat_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Parsing follows FormatLocale. The other locale's separator, empty or blank text, letters,
    // trailing letters and digit grouping all return 0.0.
    QTest::newRow("point: 1.5") << false << QStringLiteral("1.5") << 1.5;
    QTest::newRow("point: wrong separator") << false << QStringLiteral("1,5") << 0.0;
    QTest::newRow("comma: 1,5") << true << QStringLiteral("1,5") << 1.5;
    QTest::newRow("comma: wrong separator") << true << QStringLiteral("1.5") << 0.0;
    QTest::newRow("empty") << false << QString() << 0.0;
    QTest::newRow("blanks") << true << QStringLiteral("   ") << 0.0;
    QTest::newRow("letters") << true << QStringLiteral("абв") << 0.0;
    QTest::newRow("number and letters") << false << QStringLiteral("12abc") << 0.0;
    // Blanks and tabs around the number are ignored, and ',' is read as the decimal separator in
    // the comma locale.
    QTest::newRow("surrounding blanks") << true << QStringLiteral(" 2,25\t") << 2.25;
    QTest::newRow("negative exponent") << true << QStringLiteral("-3,5e2") << -350.0;
    QTest::newRow("plus sign") << false << QStringLiteral("+7") << 7.0;
    QTest::newRow("leading separator") << true << QStringLiteral(",5") << 0.5;
    QTest::newRow("digit grouping") << false << QStringLiteral("1 000") << 0.0;
    // A value too large for a double returns 0.0 rather than infinity. The words nan and inf also
    // return 0.0.
    QTest::newRow("overflow") << false << QStringLiteral("1e400") << 0.0;
    QTest::newRow("nan") << false << QStringLiteral("nan") << 0.0;
    QTest::newRow("inf") << false << QStringLiteral("inf") << 0.0;
}

void TestCardModel::safeStrToFloat()
{
    QFETCH(bool, comma);
    QFETCH(QString, text);
    QFETCH(double, expected);
    TCardDataModule *dm = m_shared.get();
    // The shared module keeps the last locale set, so every row sets it again before parsing.
    dm->FormatLocale = comma ? commaLocale : pointLocale;
    QCOMPARE(dm->SafeStrToFloat(text), expected);
}

// Builds main without creating an application object, which these tests do not need.
QTEST_APPLESS_MAIN(TestCardModel)
#include "tst_card_model.moc"
