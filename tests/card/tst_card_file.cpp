// The XML card file and the import of the old binary card.

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "fixtures/card_module.h"
#include "fixtures/old_card_writer.h"
#include "test_common.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <limits>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Builds a fresh card module in the shared temporary folder and sets FormatLocale. The save uses
// that locale's decimal separator, so the default C locale writes "0.0259" and the Russian locale
// writes "0,0259". Loading accepts either separator, whatever the module's own locale, as the
// mixed rows of roundTrip show.
std::unique_ptr<TCardDataModule> makeModule(const QTemporaryDir &dir,
                                            const QLocale &locale = QLocale::c())
{
    auto module = fixtures::cardModuleIn(dir);
    module->FormatLocale = locale;
    return module;
}

// A decimal text taken as a double: such values survive 15 significant digits exactly.
double dec(const QString &text)
{
    return text.toDouble();
}

// Every field of the file with a value other than its default.
void fillFullCard(TCardDataModule &m, int subGroups, int measures)
{
    // Fills every field with a value other than its default, so a field the save drops or the load
    // ignores shows up as a mismatch in compareCards.
    TMeasure &s = m.SourceData;
    TCardPasport &p = m.PaspData;
    s.CardType = TCardType::cardttypeXGas;
    s.SubGroupCount = subGroups;
    // The user count is three above the real count, capped at MaxSubGroups, so the two counts
    // differ and a swap of them is caught. fillBaseCard overrides it.
    s.SubGroupCountUser = std::min(subGroups + 3, MaxSubGroups);
    s.MeasureCount = measures;
    s.StandartYes = true;
    s.Standart_X = 96.4123456789012;
    s.Standart_R = -0.25;
    s.Standart_S = 1.5e-7;
    s.RInPercent = true;
    s.StandartWithDiapason = true;
    s.StartStandartDiapason = 2;
    s.EndStandartDiapason = 7;
    // Mixes CR LF, a bare tab, the XML specials < & > and both quote kinds, so escaping and
    // line-break handling are checked in one field.
    p.Result = QStringLiteral("Процесс стабилен.\r\nВыбросов нет: <5 & >1 \"да\" 'нет'\tтаб");
    p.PaspOperator = QStringLiteral("Иванова А. П.");
    p.PaspLaboratory = QStringLiteral("Испытательная лаборатория\nкорпус 2");
    p.PaspMethod = QStringLiteral("ГОСТ Р 51698-2000");
    // Leading and trailing blanks check that loading keeps text exactly and does not trim it.
    p.PaspParametr = QStringLiteral("  Метанол, мг/дм³  ");
    p.PaspChangeFactors = QStringLiteral("Смена колонки");
    p.PaspMetrika = QStringLiteral("r = 5 %");
    p.PaspPeriod = QStringLiteral("I квартал 2024");
    p.CompName = QStringLiteral("Метанол");
    p.CompList = QStringLiteral("Метанол\r\nЭтанол\r\nАцетальдегид");
    p.CompIndex = 2;
    p.ConcIndex = 3;
    p.ConcList = QStringLiteral("Концентрация 1\nКонцентрация 2\nПлощадь");
    p.ChromDir = QStringLiteral("C:\\Chroms\\Chrom1");
    p.DataInputType = TDataInputType::Folder;
    p.SubGroupCountOnChroms = true;
    p.ChromFilterType = TChromFilterType::FromStart;
    // One date with a fractional day of 15 significant digits and one negative date.
    // documentLayout expects the negative one to be written as "-12,75" in the comma locale.
    p.DateDiapStart = 45123.5423611111;
    p.DateDiapEnd = -12.75;
    p.XGasCardType = TChromKind::Calibrations;
    p.AutoAddChroms = true;
    p.AutoDeleteChroms = true;
    p.ChromTypeForAll = true;
    // Subgroups and measurements are indexed from 1 in Data and Source, so the loops run 1..count
    // inclusive.
    for (int i = 1; i <= subGroups; ++i) {
        TSubGroupData &sub = s.Data[i];
        // Subgroups 3, 6, 9 … are switched off, and the rest stay on.
        sub.Exclude = i % 3 == 0;
        for (int j = 1; j <= measures; ++j) {
            // Each cell gets a distinct value, so a swapped or shifted cell is caught. For i = 12,
            // j = 3 this gives "92.3" + "0012" = 92.30012. For i = 1000, j = 6 it gives 90 + 0 =
            // 90, then "90.61000".
            sub.Source[j] = dec(
                QStringLiteral("%1.%2%3").arg(90 + i % 10).arg(j).arg(i, 4, 10, QLatin1Char('0')));
            // Every fourth subgroup lacks its first value (an empty cell, NoValue); every fifth
            // has its first value typed over its chromatogram's (ByHand).
            if (j == 1 && i % 4 == 0)
                sub.Source[j] = NoValue;
            // ByHand is set on the first value of subgroups 5, 10, 15 … only, so small cards (3
            // subgroups) carry no ByHand mark at all.
            sub.SourceByHand[j] = j == 1 && i % 5 == 0;
            // The second measurement always has time 0. The others get, for example, i = 7, j = 3,
            // "45007." + 3703701, that is 45007.3703701. The width 3 is only a minimum, so i =
            // 1000 gives "451000.1234567".
            sub.SourceDateTime[j] = j == 2 ? 0
                                           : dec(QStringLiteral("45%1.%2")
                                                     .arg(i, 3, 10, QLatin1Char('0'))
                                                     .arg(j * 1234567));
            // The second measurement's file name is an empty QString, which checks that an empty
            // name round-trips as empty.
            sub.SourceFileNames[j] =
                j == 2 ? QString()
                       : QStringLiteral("C:\\Chroms\\Chrom1\\Проба %1-%2.chr").arg(i).arg(j);
        }
    }
}

// Compares two modules field by field with QCOMPARE, so the first difference fails the calling
// test and names the field. Exclude notes are not compared here; excludeNotes checks them
// separately.
void compareCards(const TCardDataModule &actual, const TCardDataModule &expected)
{
    const TMeasure &a = actual.SourceData;
    const TMeasure &e = expected.SourceData;
    QCOMPARE(a.CardType, e.CardType);
    QCOMPARE(a.SubGroupCount, e.SubGroupCount);
    QCOMPARE(a.SubGroupCountUser, e.SubGroupCountUser);
    QCOMPARE(a.MeasureCount, e.MeasureCount);
    QCOMPARE(a.StandartYes, e.StandartYes);
    QCOMPARE(a.Standart_X, e.Standart_X);
    QCOMPARE(a.Standart_R, e.Standart_R);
    QCOMPARE(a.Standart_S, e.Standart_S);
    QCOMPARE(a.RInPercent, e.RInPercent);
    QCOMPARE(a.StandartWithDiapason, e.StandartWithDiapason);
    QCOMPARE(a.StartStandartDiapason, e.StartStandartDiapason);
    QCOMPARE(a.EndStandartDiapason, e.EndStandartDiapason);
    // Only slots up to the expected counts are compared. Slots beyond SubGroupCount or
    // MeasureCount may hold anything.
    for (int i = 1; i <= e.SubGroupCount; ++i) {
        QCOMPARE(a.Data[i].Exclude, e.Data[i].Exclude);
        for (int j = 1; j <= e.MeasureCount; ++j) {
            // Absence is compared through IsNoValue rather than ==. Then the number itself is
            // compared only where a value is present.
            QCOMPARE(IsNoValue(a.Data[i].Source[j]), IsNoValue(e.Data[i].Source[j]));
            if (!IsNoValue(e.Data[i].Source[j]))
                QCOMPARE(a.Data[i].Source[j], e.Data[i].Source[j]);
            QCOMPARE(a.Data[i].SourceByHand[j], e.Data[i].SourceByHand[j]);
            // Measurement date-times are compared exactly, unlike the two passport dates below.
            QCOMPARE(a.Data[i].SourceDateTime[j], e.Data[i].SourceDateTime[j]);
            QCOMPARE(a.Data[i].SourceFileNames[j], e.Data[i].SourceFileNames[j]);
        }
    }
    // Every passport field, texts with their line breaks, tabs and blanks. Date-times keep
    // their 15 significant digits (a few microseconds).
    TCardPasport pasp = actual.PaspData;
    // Checks the passport dates within the tolerance first. They are then copied over, so the
    // struct comparison below checks every other field exactly.
    FUZZY_COMPARE_TOL(pasp.DateDiapStart, expected.PaspData.DateDiapStart, 1e-14);
    FUZZY_COMPARE_TOL(pasp.DateDiapEnd, expected.PaspData.DateDiapEnd, 1e-14);
    pasp.DateDiapStart = expected.PaspData.DateDiapStart;
    pasp.DateDiapEnd = expected.PaspData.DateDiapEnd;
    // Compares the whole passport through TCardPasport's equality, which covers every text with
    // its breaks, tabs and blanks.
    QCOMPARE(pasp, expected.PaspData);
}

// The names of the elements directly under the first element named `parent`, in order.
QStringList childNames(const QByteArray &xml, const QString &parent)
{
    // Reads to the first start tag named parent. If there is none, the reader reaches the end and
    // the list below stays empty.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == parent)
            break;
    }
    QStringList names;
    // readNextStartElement steps only through direct children. skipCurrentElement jumps past each
    // child's own content, so grandchildren are never listed.
    while (reader.readNextStartElement()) {
        names << reader.name().toString();
        reader.skipCurrentElement();
    }
    return names;
}

// The text of the first element of that name.
QString elementText(const QByteArray &xml, const QString &name)
{
    // Returns the text of the first element with that name, with character references resolved. It
    // returns an empty string when no element matches.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText();
    }
    return {};
}

// Replaces every match of the pattern (of its first group, when it has one) by the literal text.
QString substitute(const QString &text, const QString &pattern, const QString &replacement)
{
    // DotMatchesEverythingOption lets ".*" run across the line breaks that Result and the other
    // texts put into the saved file.
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    // With a capture group, only group 1 is replaced and the context around it stays. For example,
    // "<SubGroup4><Exclude>([a-z]+)" turns "false" into "maybe" and keeps the tags.
    const int group = re.captureCount() >= 1 ? 1 : 0;
    QString out;
    qsizetype last = 0;
    bool matched = false;
    for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this group, then the literal replacement.
        // Back-references such as \1 are not expanded.
        out += text.mid(last, m.capturedStart(group) - last) + replacement;
        last = m.capturedEnd(group);
        matched = true;
    }
    // A null result tells callers that the pattern no longer fits the saved card, which they check
    // with isNull.
    if (!matched)
        return {};
    return out + text.mid(last);
}

// Prefix of every load error; the file name and a newline follow it.
const QString kLoadError = QStringLiteral("Ошибка при загрузке файла карты ");
// Prefix of every import error. It has no trailing blank, so importMissingFile expects a blank
// added before the file name.
const QString kImportError = QStringLiteral("Ошибка при импорте файла карты");

// The base card of the load tests: 5 subgroups of 2 values.
void fillBaseCard(TCardDataModule &m)
{
    // Sets SubGroupCountUser to 5, so the saved SubGroupCount and SubGroupCountReal both read 5.
    // The load-test patterns "<SubGroupCount>5</SubGroupCount><SubGroupCountReal>5<" and
    // "<MeasureCount>2" rely on this.
    fillFullCard(m, 5, 2);
    m.SourceData.SubGroupCountUser = 5;
    m.SourceData.CardType = TCardType::cardttypeR;
    m.PaspData.PaspOperator = QStringLiteral("Новый оператор");
}

// A card that is clearly "the old one" before a load.
void fillOldCard(TCardDataModule &m)
{
    // Uses type, counts, operator and values (-1) that differ from the base card. This shows
    // whether a failed load left the old card alone or mixed the two.
    m.SourceData.CardType = TCardType::cardttypeS;
    m.SourceData.SubGroupCount = 8;
    m.SourceData.SubGroupCountUser = 8;
    m.SourceData.MeasureCount = 2;
    m.PaspData.PaspOperator = QStringLiteral("Старый оператор");
    for (int i = 1; i <= 8; ++i) {
        for (int j = 1; j <= 2; ++j)
            m.SourceData.Data[i].Source[j] = -1;
    }
}

// How many subgroups carry the base card's values.
int subGroupsFrom(const TCardDataModule &m, const TCardDataModule &base)
{
    // Counts, among subgroups 1..5, those whose Exclude flag, both values and both file names
    // equal the base card's. Values that are both absent count as equal, and 0 means no subgroup
    // of the base card got in.
    int count = 0;
    for (int i = 1; i <= 5; ++i) {
        bool same = m.SourceData.Data[i].Exclude == base.SourceData.Data[i].Exclude;
        for (int j = 1; j <= 2; ++j) {
            const double a = m.SourceData.Data[i].Source[j];
            const double b = base.SourceData.Data[i].Source[j];
            same = same && (a == b || (IsNoValue(a) && IsNoValue(b))) &&
                   m.SourceData.Data[i].SourceFileNames[j] ==
                       base.SourceData.Data[i].SourceFileNames[j];
        }
        count += same ? 1 : 0;
    }
    return count;
}

} // namespace

// Each private slot is run by QtTest in declaration order. A slot ending in _data supplies the
// rows for the slot of the same name.
class TestCardFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. It builds the base card that the load tests save to bytes and
    // then edit as text, and they never change it.
    void initTestCase()
    {
        // A temporary folder that could not be created would make every file test fail for another
        // reason, so this stops early.
        QVERIFY(m_dir.isValid());
        m_base = makeModule(m_dir);
        fillBaseCard(*m_base);
    }

    void roundTrip_data();
    void roundTrip();
    void roundTripThroughFile();
    void documentLayout();
    void numberText_data();
    void numberText();
    void loadErrors_data();
    void loadErrors();
    void loadMissingFile();
    void loadVariants_data();
    void loadVariants();
    void unknownCodesKept_data();
    void unknownCodesKept();
    void loadAnyOrderAndLayout();
    void excludeNotes_data();
    void excludeNotes();
    void excludeNoteTextBounded();
    void analystMarksOfAFolderCard();
    void saveFailureKeepsEarlierFile();
    void saveToMissingFolder();

    void importFields();
    void importNames_data();
    void importNames();
    void importCardType_data();
    void importCardType();
    void importRefused_data();
    void importRefused();
    void importMissingFile();
    void importThenSave();

private:
    // One temporary folder for every test. QTemporaryDir removes it with its contents when the
    // test object goes.
    QTemporaryDir m_dir;
    std::unique_ptr<TCardDataModule> m_base; // the card the load tests change
};

// Writer and reader locales differ in some rows to show that the value read back does not depend
// on either separator.
void TestCardFile::roundTrip_data()
{
    QTest::addColumn<QLocale>("writer");
    QTest::addColumn<QLocale>("reader");
    QTest::addColumn<int>("subGroups");
    QTest::addColumn<int>("measures");

    const QLocale point = QLocale::c();
    const QLocale comma(QLocale::Russian, QLocale::Russia);
    QTest::newRow("point locale, 20 x 2") << point << point << 20 << 2;
    QTest::newRow("comma locale, 20 x 2") << comma << comma << 20 << 2;
    QTest::newRow("written with comma, read with point") << comma << point << 25 << 5;
    QTest::newRow("written with point, read with comma") << point << comma << 25 << 5;
    // The largest card of the round trips: 1000 subgroups of 6, written with a comma and read with
    // a point.
    QTest::newRow("full card 1000 x 6") << comma << point << 1000 << 6;
    QTest::newRow("one value") << point << point << 1 << 1;
    // An empty card must also round-trip. The test sets the user count to 0 for this row.
    QTest::newRow("no subgroups") << point << point << 0 << 2;
}

void TestCardFile::roundTrip()
{
    QFETCH(QLocale, writer);
    QFETCH(QLocale, reader);
    QFETCH(int, subGroups);
    QFETCH(int, measures);

    // Saved with the writer's locale and loaded below with the reader's. Only the bytes pass
    // between the two modules.
    auto saved = makeModule(m_dir, writer);
    fillFullCard(*saved, subGroups, measures);
    if (subGroups == 0)
        saved->SourceData.SubGroupCountUser = 0; // a count of 0 falls back on the user count
    auto loaded = makeModule(m_dir, reader);
    QString error;
    // The name given is the one load error messages show; the data itself comes only from the
    // bytes.
    QVERIFY2(loaded->LoadXMLFromBytes(saved->SaveXMLToBytes(), QStringLiteral("k.crd2"), &error),
             qPrintable(error));
    // A successful load must also leave the error text empty.
    QVERIFY(error.isEmpty());
    compareCards(*loaded, *saved);
}

void TestCardFile::roundTripThroughFile()
{
    auto saved = makeModule(m_dir);
    fillFullCard(*saved, 30, 3);
    // A name with Cyrillic letters and a blank checks that the path is passed through unchanged.
    const QString name = m_dir.filePath(QStringLiteral("Карта 1.crd2"));
    QString error;
    QVERIFY2(saved->SaveXMLFile(name, &error), qPrintable(error));
    // Saving again replaces the file.
    saved->PaspData.PaspOperator = QStringLiteral("Петров");
    // The second save must replace the first file, so the loaded operator is the new one.
    QVERIFY2(saved->SaveXMLFile(name, &error), qPrintable(error));
    auto loaded = makeModule(m_dir);
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    compareCards(*loaded, *saved);
    // Nothing is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("Карта 1*")}, QDir::Files),
             QStringList{QStringLiteral("Карта 1.crd2")});
}

void TestCardFile::documentLayout()
{
    // The comma locale, so the checks below see "0,0259" and "-12,75".
    auto m = makeModule(m_dir, QLocale(QLocale::Russian, QLocale::Russia));
    fillFullCard(*m, 3, 2);
    // A short value whose expected text is easy to find in the bytes.
    m->SourceData.Data[1].Source[1] = 0.0259;
    const QByteArray xml = m->SaveXMLToBytes();

    // No declaration, no indentation: the elements follow one another.
    QVERIFY(
        xml.startsWith("<VANTELORSHUHARDCARD><HEADER><Version>1</Version><CardType>4</CardType>"));
    // Reads every token. A whitespace-only text node would mean indentation or line breaks between
    // elements.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        QVERIFY(!reader.isWhitespace());
    }
    QVERIFY(!reader.hasError());
    // The document ends right after the HEADER and root end tags, with no trailing newline.
    QVERIFY(xml.endsWith("</HEADER></VANTELORSHUHARDCARD>"));

    // The exact order of HEADER's children as the save writes them: fixed fields first, then the
    // passport, then one SubGroupN per subgroup. The module's SubGroupCountUser is written under
    // some element of this list.
    const QStringList header{
        QStringLiteral("Version"),
        QStringLiteral("CardType"),
        QStringLiteral("SubGroupCount"),
        QStringLiteral("SubGroupCountReal"),
        QStringLiteral("MeasureCount"),
        QStringLiteral("StandartYes"),
        QStringLiteral("Standart_X"),
        QStringLiteral("Standart_R"),
        QStringLiteral("Standart_S"),
        QStringLiteral("RInPercent"),
        QStringLiteral("Result"),
        QStringLiteral("PaspOperator"),
        QStringLiteral("PaspLaboratory"),
        QStringLiteral("PaspMethod"),
        QStringLiteral("PaspParametr"),
        QStringLiteral("PaspChangeFactors"),
        QStringLiteral("PaspMetrika"),
        QStringLiteral("PaspPeriod"),
        QStringLiteral("CompName"),
        QStringLiteral("CompList"),
        QStringLiteral("CompIndex"),
        QStringLiteral("ConcIndex"),
        QStringLiteral("ConcList"),
        QStringLiteral("ChromDir"),
        QStringLiteral("DataInputType"),
        QStringLiteral("SubGroupCountOnChroms"),
        QStringLiteral("ChromFilterType"),
        QStringLiteral("DateDiapStart"),
        QStringLiteral("DateDiapEnd"),
        QStringLiteral("XGasCardType"),
        QStringLiteral("StandartWithDiapason"),
        QStringLiteral("StartStandartDiapason"),
        QStringLiteral("EndStandartDiapason"),
        QStringLiteral("AutoAddChroms"),
        QStringLiteral("AutoDeleteChroms"),
        QStringLiteral("ChromTypeForAll"),
        QStringLiteral("SubGroup1"),
        QStringLiteral("SubGroup2"),
        QStringLiteral("SubGroup3"),
    };
    // The first SubGroup2 is a direct child of HEADER, so its children are checked in place.
    QCOMPARE(childNames(xml, QStringLiteral("HEADER")), header);
    // A subgroup holds its Exclude flag and then one ValueN per measurement. No note elements
    // appear because subgroup 2 is on and has no note.
    QCOMPARE(childNames(xml, QStringLiteral("SubGroup2")),
             (QStringList{QStringLiteral("Exclude"), QStringLiteral("Value1"),
                          QStringLiteral("Value2")}));
    // The first Value1 in the document is SubGroup1's. Each value holds its number, time and file
    // name in that order.
    QCOMPARE(childNames(xml, QStringLiteral("Value1")),
             (QStringList{QStringLiteral("Concentration"), QStringLiteral("DateTime"),
                          QStringLiteral("ChromFileName")}));
    // Booleans are written as "false" and "true", and the number carries the locale's comma.
    QVERIFY(xml.contains("<SubGroup1><Exclude>false</Exclude><Value1><Concentration>0,0259"
                         "</Concentration>"));
    QVERIFY(xml.contains("<SubGroup3><Exclude>true</Exclude>"));
    QVERIFY(xml.contains("<StandartYes>true</StandartYes>"));
    QVERIFY(xml.contains("<DateDiapEnd>-12,75</DateDiapEnd>"));
    // The carriage return is kept as a character reference, a parser would fold it otherwise.
    QVERIFY(xml.contains("Метанол&#13;\nЭтанол"));
    // Reading the element back gives Result unchanged, with its CR, LF, tab and escaped specials.
    QCOMPARE(elementText(xml, QStringLiteral("Result")), m->PaspData.Result);
}

void TestCardFile::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");

    const QLocale point = QLocale::c();
    const QLocale comma(QLocale::Russian, QLocale::Russia);
    // clang-format off
    QTest::newRow("comma locale")        << 0.0259               << comma << QStringLiteral("0,0259");
    QTest::newRow("point locale")        << 0.0259               << point << QStringLiteral("0.0259");
    // The comma locale uses no group separator, so thousands never add a second kind of mark.
    QTest::newRow("no grouping")         << 1234567.5            << comma << QStringLiteral("1234567,5");
    // Whole numbers are written without a fraction, as in "-2".
    QTest::newRow("whole number")        << -2.0                 << comma << QStringLiteral("-2");
    QTest::newRow("zero")                << 0.0                  << comma << QStringLiteral("0");
    // Every double is written with the shortest digits that read back as the same double, so
    // a value typed or read from a chromatogram survives a save unchanged.
    QTest::newRow("17 digits kept")      << 0.1 + 0.2            << point << QStringLiteral("0.30000000000000004");
    QTest::newRow("typed 12 digits")     << 12.3456789123        << comma << QStringLiteral("12,3456789123");
    // Small values switch to an exponent with a capital E and no leading zeros in it.
    QTest::newRow("trace level")         << 0.00000044           << comma << QStringLiteral("4,4E-7");
    QTest::newRow("chromatogram value")  << 1.80219651973066     << comma << QStringLiteral("1,80219651973066");
    QTest::newRow("date-time")           << 45123.5423611111     << point << QStringLiteral("45123.5423611111");
    // Large values use an exponent with no plus sign.
    QTest::newRow("large: exponent")     << 1e20                 << point << QStringLiteral("1E20");
    // 16 digits before the point switch to an exponent, while 1234567.5 above stays fixed.
    QTest::newRow("16 digits: exponent") << 1234567890123456.0   << point << QStringLiteral("1.234567890123456E15");
    QTest::newRow("small: exponent")     << 1.5e-7               << comma << QStringLiteral("1,5E-7");
    // 1e-5 is the smallest magnitude still written in fixed form; 9e-6 just below it is written
    // with an exponent.
    QTest::newRow("0.00001 stays fixed") << 0.00001              << point << QStringLiteral("0.00001");
    QTest::newRow("below: exponent")     << 0.000009             << point << QStringLiteral("9E-6");
    // NaN has no text of its own and is written as "0".
    QTest::newRow("not a number")        << std::numeric_limits<double>::quiet_NaN() << point << QStringLiteral("0");
    // clang-format on
}

void TestCardFile::numberText()
{
    QFETCH(double, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    auto m = makeModule(m_dir, locale);
    m->SourceData.Standart_X = value;
    const QByteArray bytes = m->SaveXMLToBytes();
    // Checks the text of Standart_X as written, with no parsing on the way.
    QCOMPARE(elementText(bytes, QStringLiteral("Standart_X")), text);
    // NaN is written as "0", so reading it back cannot give the same value and the row skips the
    // load.
    if (std::isfinite(value)) {
        // Set to -1 first, so the value compared must come from the loaded bytes.
        m->SourceData.Standart_X = -1;
        // No error pointer is passed, so the load must also work without one.
        QVERIFY(m->LoadXMLFromBytes(bytes, QStringLiteral("n.crd2")));
        QCOMPARE(m->SourceData.Standart_X, value); // bit for bit, no tolerance
    }
}

void TestCardFile::loadErrors_data()
{
    // Each row changes the saved base card (5 subgroups of 2) by a regular expression and loads
    // it over an "old" card.
    QTest::addColumn<QString>("pattern");
    // The text put in place of the whole match, or of group 1 when the pattern has one.
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason"); // the line after the file name (a prefix)

    // clang-format off
    QTest::newRow("not XML")              << "^.*$" << "это не XML"
        << "Файл не является правильным XML-документом: ";
    // The whole document is replaced by nothing.
    QTest::newRow("empty file")           << "^.*$" << ""
        << "Файл не является правильным XML-документом: ";
    // Everything from SubGroup3 to the end is replaced by an unclosed start, so the XML parser
    // itself reports the error.
    QTest::newRow("cut short")            << "<SubGroup3>.*$" << "<SubGroup3><Exclude>"
        << "Файл не является правильным XML-документом: ";
    // Only the root's name changes, in both start and end tags, so the document is still
    // well-formed.
    QTest::newRow("other root")           << "VANTELORSHUHARDCARD>" << "CARD>"
        << "Нет корневого элемента VANTELORSHUHARDCARD.";
    QTest::newRow("no HEADER")            << "HEADER>" << "HEAD>"
        << "Нет элемента HEADER.";
    // "^" matches the empty start of the text, so the DTD is put in front of the root.
    QTest::newRow("DTD")                  << "^" << "<!DOCTYPE VANTELORSHUHARDCARD [<!ENTITY a 'b'>]>"
        << "Файл содержит объявление DTD; в файле карты его не бывает.";
    QTest::newRow("SubGroup5 missing")    << "<SubGroup5>.*</SubGroup5>" << ""
        << "Нет элемента SubGroup5.";
    // Group 1 is the Value2 element of subgroup 3 only. The negative lookahead stops the match at
    // the first "</Value2>", so no other subgroup is touched.
    QTest::newRow("Value2 missing")       << "(<Value2>((?!</Value2>).)*</Value2>)</SubGroup3>" << ""
        << "Нет элемента Value2 в элементе SubGroup3.";
    // The error names the element by its path from the subgroup down, here
    // SubGroup2/Value1/Concentration.
    QTest::newRow("Concentration abc")    << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "abc"
        << "Значение «abc» элемента SubGroup2/Value1/Concentration не является числом.";
    QTest::newRow("DateTime 1,2,3")       << "<SubGroup1><Exclude>[a-z]+</Exclude><Value1><Concentration>[^<]*</Concentration><DateTime>([^<]*)" << "1,2,3"
        << "Значение «1,2,3» элемента SubGroup1/Value1/DateTime не является числом.";
    // Neither true nor false, nor a number, so the Exclude flag is refused.
    QTest::newRow("Exclude maybe")        << "<SubGroup4><Exclude>([a-z]+)" << "maybe"
        << "Значение «maybe» элемента SubGroup4/Exclude не является логическим значением (true или false).";
    QTest::newRow("CardType abc")         << "<CardType>\\d+" << "<CardType>abc"
        << "Значение «abc» элемента CardType не является целым числом.";
    QTest::newRow("CardType 7")           << "<CardType>\\d+" << "<CardType>7"
        << "Тип карты 7 (элемент CardType) программе не известен.";
    QTest::newRow("CardType -1")          << "<CardType>\\d+" << "<CardType>-1"
        << "Тип карты -1 (элемент CardType) программе не известен.";
    QTest::newRow("CardType 9")           << "<CardType>\\d+" << "<CardType>9"
        << "Тип карты 9 (элемент CardType) программе не известен.";
    QTest::newRow("Standart_X abc")       << "<Standart_X>[^<]*" << "<Standart_X>abc"
        << "Значение «abc» элемента Standart_X не является числом.";
    QTest::newRow("StandartYes maybe")    << "<StandartYes>[a-z]+" << "<StandartYes>maybe"
        << "Значение «maybe» элемента StandartYes не является логическим значением (true или false).";
    // Out of int range, so it is refused as not an integer rather than cut down to fit.
    QTest::newRow("CompIndex too large")  << "<CompIndex>\\d+" << "<CompIndex>99999999999"
        << "Значение «99999999999» элемента CompIndex не является целым числом.";
    // A fraction is refused where an integer is expected, even though it is a valid number.
    QTest::newRow("integer 2.5")          << "<DataInputType>\\d+" << "<DataInputType>2.5"
        << "Значение «2.5» элемента DataInputType не является целым числом.";
    // A point and a comma together are refused rather than one of them being taken as a group
    // separator.
    QTest::newRow("number with both separators") << "<Standart_R>[^<]*" << "<Standart_R>1.000,5"
        << "Значение «1.000,5» элемента Standart_R не является числом.";
    // 1e999 overflows a double to infinity, and a non-finite value counts as not a number.
    QTest::newRow("number inf")           << "<Standart_S>[^<]*" << "<Standart_S>1e999"
        << "Значение «1e999» элемента Standart_S не является числом.";
    // Counts outside the model.
    QTest::newRow("SubGroupCount 1001")   << "<SubGroupCount>\\d+" << "<SubGroupCount>1001"
        << "Число подгрупп 1001 вне допустимых пределов (0 … 1000).";
    // Both count elements are checked against 0 … 1000.
    QTest::newRow("SubGroupCountReal 1001") << "<SubGroupCountReal>\\d+" << "<SubGroupCountReal>1001"
        << "Число подгрупп 1001 вне допустимых пределов (0 … 1000).";
    QTest::newRow("SubGroupCountReal -1") << "<SubGroupCountReal>\\d+" << "<SubGroupCountReal>-1"
        << "Число подгрупп -1 вне допустимых пределов (0 … 1000).";
    // A real count of 0 makes the loader fall back on SubGroupCount, so it is 2000 that is checked
    // and refused.
    QTest::newRow("SubGroupCount 2000, real 0") << "<SubGroupCount>5</SubGroupCount><SubGroupCountReal>5<" << "<SubGroupCount>2000</SubGroupCount><SubGroupCountReal>0<"
        << "Число подгрупп 2000 вне допустимых пределов (0 … 1000).";
    // Up to 6 measurements per subgroup fit the model, so 7 is refused.
    QTest::newRow("MeasureCount 7")       << "<MeasureCount>\\d+" << "<MeasureCount>7"
        << "Число измерений в подгруппе 7 вне допустимых пределов (0 … 6).";
    QTest::newRow("MeasureCount -1")      << "<MeasureCount>\\d+" << "<MeasureCount>-1"
        << "Число измерений в подгруппе -1 вне допустимых пределов (0 … 6).";
    // clang-format on
}

void TestCardFile::loadErrors()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, reason);

    // The shared base card is only read here.
    const TCardDataModule *base = m_base.get();
    // Saves the base card and edits its text with the row's pattern, then encodes it back to UTF-8
    // below.
    const QString xml = substitute(QString::fromUtf8(base->SaveXMLToBytes()), pattern, replacement);
    QVERIFY2(!xml.isNull(), "the pattern does not match the saved card");

    auto m = makeModule(m_dir);
    fillOldCard(*m);
    // The old card's own bytes, taken before the load, to show later that nothing changed.
    const QByteArray before = m->SaveXMLToBytes();
    QString error;
    // The file name passed here must appear in the error, right after the load prefix.
    QVERIFY(!m->LoadXMLFromBytes(xml.toUtf8(), QStringLiteral("/data/карта.crd2"), &error));
    // The error has the form prefix, file name, newline, then the reason. The reason is compared
    // as a prefix because parser messages add their own text.
    const QString head = kLoadError + QStringLiteral("/data/карта.crd2\n");
    QVERIFY2(error.startsWith(head + reason), qPrintable(error));
    // A file that fails anywhere, even in its last subgroup, changes nothing of the card open
    // before: no mix of the two cards can be shown or saved.
    QCOMPARE(m->SaveXMLToBytes(), before);
    // Beyond the byte comparison, no subgroup may hold the base card's values.
    QVERIFY(subGroupsFrom(*m, *base) == 0);
}

void TestCardFile::loadMissingFile()
{
    auto m = makeModule(m_dir);
    const QString name = m_dir.filePath(QStringLiteral("нет такого.crd2"));
    QString error;
    // A missing file gets its own message rather than an XML error.
    QVERIFY(!m->LoadXMLFile(name, &error));
    QCOMPARE(error, kLoadError + name + QStringLiteral("\nФайл не найден."));
    // A folder path is told apart from a missing file.
    QVERIFY(!m->LoadXMLFile(m_dir.path(), &error));
    QCOMPARE(error, kLoadError + m_dir.path() + QStringLiteral("\nЭто папка, а не файл."));
}

void TestCardFile::loadVariants_data()
{
    // Files that load without error, and what a field then holds.
    QTest::addColumn<QString>("pattern");
    // Each row names a field through the getter table in loadVariants and gives its expected value
    // as a double.
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");

    // clang-format off
    QTest::newRow("no SubGroupCountReal")   << "<SubGroupCount>5</SubGroupCount><SubGroupCountReal>5</SubGroupCountReal>" << "<SubGroupCount>3</SubGroupCount>" << "SubGroupCount" << 3.0;
    QTest::newRow("SubGroupCountReal 0")    << "<SubGroupCount>5</SubGroupCount><SubGroupCountReal>5<" << "<SubGroupCount>3</SubGroupCount><SubGroupCountReal>0<" << "SubGroupCount" << 3.0;
    // An empty SubGroupCountReal element is treated like a missing one.
    QTest::newRow("SubGroupCountReal empty")<< "<SubGroupCount>5</SubGroupCount><SubGroupCountReal>5</SubGroupCountReal>" << "<SubGroupCount>3</SubGroupCount><SubGroupCountReal/>" << "SubGroupCount" << 3.0;
    // The three range elements are removed as one block. The three rows check their defaults: flag
    // false, start 0, end 0.
    QTest::newRow("no range: flag false")   << "<StandartWithDiapason>.*</EndStandartDiapason>" << "" << "StandartWithDiapason" << 0.0;
    QTest::newRow("no range: start 0")      << "<StandartWithDiapason>.*</EndStandartDiapason>" << "" << "StartStandartDiapason" << 0.0;
    QTest::newRow("no range: end 0")        << "<StandartWithDiapason>.*</EndStandartDiapason>" << "" << "EndStandartDiapason" << 0.0;
    // Code 6 is still accepted, while 7, 9 and -1 are refused in loadErrors.
    QTest::newRow("CardType 6 kept")        << "<CardType>\\d+" << "<CardType>6" << "CardType" << 6.0;
    // With no CardType element, the loaded type converts back to code 0.
    QTest::newRow("CardType missing -> 0")  << "<CardType>\\d+</CardType>" << "" << "CardType" << 0.0;
    // Empty, blank or missing Concentration loads without error, and these rows expect 0.
    QTest::newRow("empty Concentration")    << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "" << "Source(2,1)" << 0.0;
    QTest::newRow("blank Concentration")    << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "  " << "Source(2,1)" << 0.0;
    QTest::newRow("no Concentration")       << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1>(<Concentration>[^<]*</Concentration>)" << "" << "Source(2,1)" << 0.0;
    // Both decimal separators are accepted whatever the module's locale (C here).
    QTest::newRow("comma decimal")          << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "10,5" << "Source(2,1)" << 10.5;
    QTest::newRow("point decimal")          << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "10.5" << "Source(2,1)" << 10.5;
    QTest::newRow("exponent with comma")    << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << "1,5E-7" << "Source(2,1)" << 1.5e-7;
    // Surrounding blanks are trimmed, and a leading sign followed by a bare comma reads as -0.5.
    QTest::newRow("sign and blanks")        << "<SubGroup2><Exclude>[a-z]+</Exclude><Value1><Concentration>([^<]*)" << " -,5 " << "Source(2,1)" << -0.5;
    // Booleans ignore letter case, as TRUE and False show.
    QTest::newRow("Boolean TRUE")           << "<SubGroup2><Exclude>([a-z]+)" << "TRUE" << "Exclude(2)" << 1.0;
    QTest::newRow("Boolean False")          << "<SubGroup3><Exclude>([a-z]+)" << "False" << "Exclude(3)" << 0.0;
    // Numbers are accepted as booleans: any nonzero value, even 0,5, is true, and 0 is false.
    QTest::newRow("Boolean 1")              << "<SubGroup2><Exclude>([a-z]+)" << "1" << "Exclude(2)" << 1.0;
    QTest::newRow("Boolean 0,5")            << "<SubGroup2><Exclude>([a-z]+)" << "0,5" << "Exclude(2)" << 1.0;
    QTest::newRow("Boolean 0")              << "<SubGroup3><Exclude>([a-z]+)" << "0" << "Exclude(3)" << 0.0;
    // An empty Exclude element reads as false.
    QTest::newRow("Boolean empty")          << "<SubGroup3><Exclude>([a-z]+)" << "" << "Exclude(3)" << 0.0;
    // A leading plus sign is accepted in integers.
    QTest::newRow("integer with plus")      << "<MeasureCount>2" << "<MeasureCount>+2" << "MeasureCount" << 2.0;
    // Unknown elements are skipped, and so are SubGroup0 and SubGroup01: a leading zero or index 0
    // is not taken as subgroup 1.
    QTest::newRow("other elements ignored") << "<HEADER>" << "<HEADER><Comment>x</Comment><SubGroup0>y</SubGroup0><SubGroup01>z</SubGroup01>" << "SubGroupCount" << 5.0;
    // With a duplicated element, the first one wins.
    QTest::newRow("first of two elements")  << "<CardType>\\d+</CardType>" << "<CardType>2</CardType><CardType>3</CardType>" << "CardType" << 2.0;
    // Comments are skipped and CDATA text is read as ordinary text.
    QTest::newRow("CDATA and comment")      << "<CompIndex>\\d+</CompIndex>" << "<CompIndex><!-- c --><![CDATA[4]]></CompIndex>" << "CompIndex" << 4.0;
    // The character reference &#52; is resolved before the integer is parsed.
    QTest::newRow("character reference")    << "<CompIndex>\\d+</CompIndex>" << "<CompIndex>&#52;</CompIndex>" << "CompIndex" << 4.0;
    // Child elements are ignored, and only the element's own text "4" is used.
    QTest::newRow("deep nesting ignored")   << "<CompIndex>\\d+</CompIndex>" << "<CompIndex>4<a><b><c><d><e>9</e></d></c></b></a></CompIndex>" << "CompIndex" << 4.0;
    // clang-format on
}

void TestCardFile::loadVariants()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, field);
    QFETCH(double, expected);

    // Each row edits a fresh save of the shared base card, so rows cannot affect one another.
    const TCardDataModule *base = m_base.get();
    const QString xml = substitute(QString::fromUtf8(base->SaveXMLToBytes()), pattern, replacement);
    QVERIFY2(!xml.isNull(), "the pattern does not match the saved card");

    auto m = makeModule(m_dir);
    QString error;
    // Every variant must load without error; a failure prints the loader's message.
    QVERIFY2(m->LoadXMLFromBytes(xml.toUtf8(), QStringLiteral("k.crd2"), &error),
             qPrintable(error));
    const TMeasure &s = m->SourceData;
    // Maps each field name used in the rows to a getter on the loaded module, so one test body
    // checks fields of several types as doubles.
    const QHash<QString, std::function<double()>> fields{
        {QStringLiteral("SubGroupCount"), [&] { return double(s.SubGroupCount); }},
        {QStringLiteral("MeasureCount"), [&] { return double(s.MeasureCount); }},
        {QStringLiteral("CardType"),
         [&] { return double(TCardDataModule::ConvertCardTypeBack(s.CardType)); }},
        {QStringLiteral("StandartWithDiapason"), [&] { return double(s.StandartWithDiapason); }},
        {QStringLiteral("StartStandartDiapason"), [&] { return double(s.StartStandartDiapason); }},
        {QStringLiteral("EndStandartDiapason"), [&] { return double(s.EndStandartDiapason); }},
        {QStringLiteral("CompIndex"), [&] { return double(m->PaspData.CompIndex); }},
        {QStringLiteral("Source(2,1)"), [&] { return s.Data[2].Source[1]; }},
        {QStringLiteral("Exclude(2)"), [&] { return double(s.Data[2].Exclude); }},
        {QStringLiteral("Exclude(3)"), [&] { return double(s.Data[3].Exclude); }},
    };
    // Guards against a row naming a field the table lacks, which would otherwise call an empty
    // function.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field)(), expected);
}

void TestCardFile::unknownCodesKept_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("code");
    // Codes outside the known enumerators of the three code fields.
    QTest::newRow("data input") << "DataInputType" << 7;
    QTest::newRow("date filter") << "ChromFilterType" << 9;
    QTest::newRow("chromatogram kind") << "XGasCardType" << 5;
    // A negative code is also kept as read.
    QTest::newRow("negative") << "DataInputType" << -1;
}

void TestCardFile::unknownCodesKept()
{
    // A code a later program wrote is not this program's to change: it is saved back as read.
    QFETCH(QString, element);
    QFETCH(int, code);
    // Replaces the base card's code in one element, for example "<DataInputType>2<" becomes
    // "<DataInputType>7<".
    const QString xml = substitute(QString::fromUtf8(m_base->SaveXMLToBytes()),
                                   QStringLiteral("<%1>\\d+<").arg(element),
                                   QStringLiteral("<%1>%2<").arg(element).arg(code));
    QVERIFY2(!xml.isNull(), "the pattern does not match the saved card");
    auto m = makeModule(m_dir);
    QString error;
    QVERIFY2(m->LoadXMLFromBytes(xml.toUtf8(), QStringLiteral("k.crd2"), &error),
             qPrintable(error));
    // Saves the loaded card again, to check that the unknown code goes back out unchanged.
    const QString saved = QString::fromUtf8(m->SaveXMLToBytes());
    // On failure, the start of the saved text is printed to show what was written instead.
    QVERIFY2(saved.contains(QStringLiteral("<%1>%2</%1>").arg(element).arg(code)),
             qPrintable(saved.left(2000)));
}

void TestCardFile::loadAnyOrderAndLayout()
{
    // The same card written by another writer: declaration, indentation, elements of HEADER
    // and of every subgroup in reverse order.
    auto base = makeModule(m_dir);
    // A mid-sized full card, so reversed subgroups (12 before 1) and reversed values are both
    // present.
    fillFullCard(*base, 12, 3);
    const QByteArray original = base->SaveXMLToBytes();

    // A plain tree of one element: its name, its concatenated text and its children in document
    // order.
    struct Element
    {
        QString name;
        QString text;
        std::vector<Element> children;
    };
    // Reads recursively from a start tag to its matching end tag. Character tokens, including
    // resolved &#13; references, are appended to the text, and comments are skipped.
    std::function<Element(QXmlStreamReader &)> readElement = [&](QXmlStreamReader &r) {
        Element e{r.name().toString(), {}, {}};
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                e.children.push_back(readElement(r));
            else if (r.isCharacters())
                e.text += r.text();
            else if (r.isEndElement())
                break;
        }
        return e;
    };
    QXmlStreamReader reader(original);
    // Positions the reader on the root start tag before the recursive read begins.
    reader.readNextStartElement();
    const Element root = readElement(reader);

    QByteArray shuffled;
    QXmlStreamWriter writer(&shuffled);
    // Auto formatting adds indentation and line breaks, which the loader must ignore.
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    // Writes the tree back with every element's children in reverse order.
    std::function<void(const Element &)> write = [&](const Element &e) {
        writer.writeStartElement(e.name);
        // Text is written only for leaf elements. The whitespace between children in containers is
        // dropped.
        if (e.children.empty()) {
            // Carriage returns are written as &#13; references because a parser folds a raw CR
            // away. For example, "A\r\nB" is written as "A", "&#13;", "\nB".
            const QStringList parts = e.text.split(QLatin1Char('\r'));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    writer.writeEntityReference(QStringLiteral("#13"));
                writer.writeCharacters(parts.at(i));
            }
        }
        for (auto it = e.children.rbegin(); it != e.children.rend(); ++it)
            write(*it);
        writer.writeEndElement();
    };
    write(root);
    writer.writeEndDocument();
    // writeStartDocument put an XML declaration first, which the card's own save never writes.
    QVERIFY(shuffled.startsWith("<?xml"));
    // SubGroup12 before SubGroup1 shows that the order really was reversed.
    QVERIFY(shuffled.indexOf("<SubGroup12>") < shuffled.indexOf("<SubGroup1>"));

    auto loaded = makeModule(m_dir);
    QString error;
    QVERIFY2(loaded->LoadXMLFromBytes(shuffled, QStringLiteral("k.crd2"), &error),
             qPrintable(error));
    // The reordered, indented file must load to the same card.
    compareCards(*loaded, *base);
}

void TestCardFile::excludeNotes_data()
{
    // The saved card with subgroup 2 switched off and noted, changed by the pattern; what the
    // note of subgroup 2 then reads. The note is the program's own addition, so no change to it
    // refuses the card.
    QTest::addColumn<QString>("pattern"); // empty: the file as saved
    // Group 1 or the whole match is replaced as in the other tables; an empty pattern leaves the
    // saved file as it is.
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("user");
    QTest::addColumn<double>("time");

    // The saved reason, with a CR LF and XML specials, which the rows that keep the reason expect
    // back unchanged.
    const QString reason = QStringLiteral("Сбой ввода\r\nпробы <&>");
    // clang-format off
    QTest::newRow("as saved")           << QString() << QString() << reason << "ivanov" << 46000.25;
    // The time of a note accepts a comma as the decimal separator.
    QTest::newRow("comma in the time")  << "<ExcludeTime>([^<]*)" << "46000,25" << reason << "ivanov" << 46000.25;
    // A time that is not a number gives 0 and does not refuse the card.
    QTest::newRow("time no number")     << "<ExcludeTime>([^<]*)" << "вчера" << reason << "ivanov" << 0.0;
    // A negative time also gives 0.
    QTest::newRow("negative time")      << "<ExcludeTime>([^<]*)" << "-3" << reason << "ivanov" << 0.0;
    // Removing only the reason keeps the user and the time.
    QTest::newRow("no reason")          << "<ExcludeReason>.*</ExcludeReason>" << "" << "" << "ivanov" << 46000.25;
    // Replaces everything from ExcludeReason to the end of subgroup 2 with a user alone. The row
    // expects reason, user and time all empty.
    QTest::newRow("only a user")        << "(<ExcludeReason>.*)</SubGroup2>" << "<ExcludeUser>ivanov</ExcludeUser>" << "" << "" << 0.0;
    // Switching subgroup 2 on drops its note entirely, even though the note elements stay in the
    // file.
    QTest::newRow("subgroup on")        << "<SubGroup2><Exclude>([a-z]+)" << "false" << "" << "" << 0.0;
    // An element nested in the user text is dropped and the text around it joins up, giving back
    // "ivanov".
    QTest::newRow("nested in the note") << "<ExcludeUser>([^<]*)" << "iv<b>x</b>anov" << reason << "ivanov" << 46000.25;
    // clang-format on
}

void TestCardFile::excludeNotes()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, reason);
    QFETCH(QString, user);
    QFETCH(double, time);

    auto saved = makeModule(m_dir);
    fillFullCard(*saved, 3, 2);
    // Only subgroup 2 is off with a note. In fillFullCard's pattern, subgroup 3 is off and is
    // switched on below.
    TSubGroupData &sub = saved->SourceData.Data[2];
    sub.Exclude = true;
    sub.ExcludeReason = QStringLiteral("Сбой ввода\r\nпробы <&>");
    sub.ExcludeUser = QStringLiteral("ivanov");
    sub.ExcludeTime = 46000.25;
    // A note of a subgroup that is on is not written.
    saved->SourceData.Data[3].Exclude = false;
    // The note stays in memory but must not be written, because subgroup 3 is on.
    saved->SourceData.Data[3].ExcludeReason = QStringLiteral("stale");
    saved->SourceData.Data[3].ExcludeTime = 1;
    QString xml = QString::fromUtf8(saved->SaveXMLToBytes());
    // Exactly one note is written, subgroup 2's, before any pattern is applied.
    QCOMPARE(xml.count(QStringLiteral("<ExcludeReason>")), 1);
    if (!pattern.isEmpty()) {
        xml = substitute(xml, pattern, replacement);
        QVERIFY2(!xml.isNull(), "the pattern does not match the saved card");
    }

    // Loaded over a card whose subgroups carry notes of their own: none of them stays.
    auto loaded = makeModule(m_dir);
    // Notes on the card before the load, which the load must replace rather than keep.
    for (int i = 1; i <= 3; ++i) {
        loaded->SourceData.Data[i].Exclude = true;
        loaded->SourceData.Data[i].ExcludeReason = QStringLiteral("old");
        loaded->SourceData.Data[i].ExcludeTime = 2;
    }
    QString error;
    QVERIFY2(loaded->LoadXMLFromBytes(xml.toUtf8(), QStringLiteral("n.crd2"), &error),
             qPrintable(error));
    const TSubGroupData &got = loaded->SourceData.Data[2];
    QCOMPARE(got.ExcludeReason, reason);
    QCOMPARE(got.ExcludeUser, user);
    QCOMPARE(got.ExcludeTime, time);
    // Subgroups without a note in the file carry none after the load.
    for (int i : {1, 3}) {
        QVERIFY(!loaded->SourceData.Data[i].HasExcludeNote());
        QVERIFY(loaded->SourceData.Data[i].ExcludeUser.isEmpty());
    }
    // The rest of the card reads as the saved one.
    saved->SourceData.Data[2].Exclude = pattern != QStringLiteral("<SubGroup2><Exclude>([a-z]+)");
    // compareCards does not compare notes, so the rest of the card is checked with it. Subgroup
    // 2's Exclude is expected off only in the "subgroup on" row.
    compareCards(*loaded, *saved);
}

// A note from a file may be long and span lines: its text for tips and reports is one line of
// bounded length, and the note itself is kept whole.
void TestCardFile::excludeNoteTextBounded()
{
    auto saved = makeModule(m_dir);
    fillFullCard(*saved, 2, 2);
    TSubGroupData &sub = saved->SourceData.Data[1];
    sub.Exclude = true;
    // A reason of over 200000 characters with a line break and a tab.
    sub.ExcludeReason = QStringLiteral("Сбой\n\tввода ") + QString(200000, QLatin1Char('x'));
    // A user name far longer than MaxNoteUserShown.
    sub.ExcludeUser = QString(5000, QLatin1Char('u'));
    sub.ExcludeTime = 46000.5;
    auto loaded = makeModule(m_dir);
    QVERIFY(loaded->LoadXMLFromBytes(saved->SaveXMLToBytes(), QStringLiteral("b.crd2")));
    // The stored reason is kept whole; only its display text is shortened.
    QCOMPARE(loaded->SourceData.Data[1].ExcludeReason, sub.ExcludeReason);
    // Builds the one-line text used for tips and reports for subgroup 1.
    const QString text = loaded->ExcludeNoteText(1);
    QVERIFY(text.startsWith(QStringLiteral("Выключена ")));
    // Line breaks and tabs are not kept in the display text.
    QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\t')));
    // The user is cut at MaxNoteUserShown characters and followed by an ellipsis and a period.
    QVERIFY(text.contains(QStringLiteral(", пользователь ") +
                          QString(TCardDataModule::MaxNoteUserShown, QLatin1Char('u')) +
                          QStringLiteral("….")));
    // "\n\t" between the words becomes one blank, so whitespace runs collapse to a single space.
    QVERIFY(text.contains(QStringLiteral("Причина: Сбой ввода xxx")));
    // The reason is cut and ends with an ellipsis.
    QVERIFY(text.endsWith(QStringLiteral("x…")));
    // The whole text is bounded by the two display limits plus fixed wording.
    QVERIFY(text.size() <
            TCardDataModule::MaxNoteReasonShown + TCardDataModule::MaxNoteUserShown + 100);
}

// The marks a folder card's refills keep for the analyst: a switched-off subgroup whose set of
// chromatograms changed, and a value typed where no chromatogram is. Elements of the program's
// own after the ones older readers know, written only when set.
void TestCardFile::analystMarksOfAFolderCard()
{
    auto saved = makeModule(m_dir);
    fillFullCard(*saved, 3, 2);
    TSubGroupData &sub = saved->SourceData.Data[2];
    sub.Exclude = true;
    sub.ExcludeReason = QStringLiteral("выброс");
    sub.ExcludeTime = 46000.5;
    sub.ExcludeSetChanged = true;
    saved->SourceData.Data[1].SourceByHand[2] = true; // typed, no chromatogram
    const QByteArray xml = saved->SaveXMLToBytes();
    // ExcludeSetChanged is written only for subgroup 2, where it is set.
    QCOMPARE(QString::fromUtf8(xml).count(QStringLiteral("<ExcludeSetChanged>")), 1);
    // ByHand is written once, only for the value it is set on. With 3 subgroups, fillFullCard sets
    // none.
    QCOMPARE(QString::fromUtf8(xml).count(QStringLiteral("<ByHand>")), 1);
    // The note and mark elements follow the values, after everything older readers know.
    QCOMPARE(childNames(xml, QStringLiteral("SubGroup2")),
             QStringList({"Exclude", "Value1", "Value2", "ExcludeReason", "ExcludeUser",
                          "ExcludeTime", "ExcludeSetChanged"}));

    auto loaded = makeModule(m_dir);
    // No error pointer is passed. The load must restore the set-changed mark and the ByHand flag.
    QVERIFY(loaded->LoadXMLFromBytes(xml, QStringLiteral("m.crd2")));
    QVERIFY(loaded->SourceData.Data[2].ExcludeSetChanged);
    QVERIFY(loaded->ExcludeNoteText(2).contains(QStringLiteral("изменился")));
    QVERIFY(loaded->SourceData.Data[1].SourceByHand[2]);
    QVERIFY(!loaded->SourceData.Data[1].SourceByHand[1]);
    QVERIFY(!loaded->SourceData.Data[3].ExcludeSetChanged);
    // The whole subgroup, note and marks included, equals the saved one.
    QVERIFY(loaded->SourceData.Data[2] == saved->SourceData.Data[2]);

    // Switched on or off again by the analyst: decided, the mark goes.
    loaded->SetSubGroupExclude(2, true, QStringLiteral("выброс"));
    // Calling SetSubGroupExclude clears the mark even when the state and reason stay the same.
    QVERIFY(!loaded->SourceData.Data[2].ExcludeSetChanged);
    // Once cleared, the mark is not written at all.
    QVERIFY(!QString::fromUtf8(loaded->SaveXMLToBytes()).contains(QStringLiteral("SetChanged")));
}

void TestCardFile::saveFailureKeepsEarlierFile()
{
#ifdef Q_OS_LINUX
    // A file size limit makes the write of the new, larger card fail half-way (as a full disk
    // would); the earlier card file must come through whole.
    auto m = makeModule(m_dir);
    // A small card first, whose file is the "earlier" one that must survive.
    fillFullCard(*m, 2, 2);
    const QString name = m_dir.filePath(QStringLiteral("limited.crd2"));
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    QFile earlier(name);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    earlier.close();

    // Refills the same module as a large card, so its save writes far more bytes.
    fillFullCard(*m, 1000, 6);
    const QByteArray bigger = m->SaveXMLToBytes();
    // The new card must be more than twice the earlier file, so it cannot fit under the limit set
    // below.
    QVERIFY(bigger.size() > 2 * earlierBytes.size());

    // Saves the current limit so it can be restored right after the save.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // Limits file size to twice the earlier file: enough for the earlier card, too little for the
    // new one.
    limited.rlim_cur = static_cast<rlim_t>(earlierBytes.size() * 2);
    // SIGXFSZ would end the test process when the limit is crossed. Ignoring it makes the write
    // fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = m->SaveXMLFile(name, &error);
    // The limit and handler are restored before any check, so a failed check cannot leave them in
    // force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The save must report failure rather than leave a cut-off file.
    QVERIFY(!saved);
    QVERIFY2(error.startsWith(QStringLiteral("Ошибка при сохранении файла карты ") + name +
                              QLatin1Char('\n')),
             qPrintable(error));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The earlier file still holds exactly the earlier bytes.
    QCOMPARE(earlier.readAll(), earlierBytes);
    // No partial or temporary file is left next to it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("limited*")}, QDir::Files),
             QStringList{QStringLiteral("limited.crd2")});
#else
    // Without a file size limit there is no portable way to make the write fail half-way.
    QSKIP("needs a file size limit (Linux)");
#endif
}

void TestCardFile::saveToMissingFolder()
{
    auto m = makeModule(m_dir);
    // The folder "нет папки" does not exist and is not created.
    const QString name = m_dir.filePath(QStringLiteral("нет папки/карта.crd2"));
    QString error;
    // The save fails because the folder cannot be created on the way.
    QVERIFY(!m->SaveXMLFile(name, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Ошибка при сохранении файла карты ") + name +
                              QLatin1Char('\n')),
             qPrintable(error));
    QVERIFY(error.size() > error.indexOf(QLatin1Char('\n')) + 1); // the system's reason follows
    // No file is made anywhere for that name.
    QVERIFY(!QFile::exists(name));
}

// ---- the old binary card ----

void TestCardFile::importFields()
{
    // The old binary card's fields, turned into bytes by fixtures::writeOldCard.
    fixtures::OldCard old;
    // Old code 2 is expected to come in as cardttypeS.
    old.cardType = 2;
    old.subGroupCount = 3;
    old.measureCount = 4;
    old.standartYes = true;
    old.standartX = 12.5;
    old.standartR = 0.75;
    old.standartS = 0.25;
    old.rInPercent = true;
    // All 40 × 6 slots are filled, although only 3 × 4 are counted, so reading past the counts
    // would show. For example, values[0][2] = 1 + 0.3 = 1.3, which is expected in Source[3] of
    // subgroup 1.
    for (std::size_t i = 0; i < 40; ++i) {
        for (std::size_t j = 0; j < 6; ++j)
            old.values[i][j] = double(i + 1) + double(j + 1) / 10.0;
    }
    // The old arrays are indexed from 0, so exclude[1] is subgroup 2.
    old.exclude[1] = true;
    // One file name in the old text; every other slot gets no name.
    old.text = fixtures::oldCardText1251({QStringLiteral("C:\\Chroms\\a.chr")});

    auto m = makeModule(m_dir);
    // Passport and data of the card open before the import, all of which the import must replace.
    m->PaspData.Result = QStringLiteral("Заключение");
    m->PaspData.CompIndex = 4;
    m->PaspData.ConcIndex = 2;
    m->PaspData.ConcList = QStringLiteral("Площадь");
    m->PaspData.ChromDir = QStringLiteral("/chroms");
    m->PaspData.XGasCardType = TChromKind::Analyses;
    m->PaspData.AutoAddChroms = true;
    m->PaspData.AutoDeleteChroms = true;
    m->PaspData.PaspOperator = QStringLiteral("Оператор");
    m->PaspData.PaspMetrika = QStringLiteral("Метрика");
    m->PaspData.CompList = QStringLiteral("A\nB");
    m->PaspData.DataInputType = TDataInputType::Folder;
    m->PaspData.SubGroupCountOnChroms = true;
    m->PaspData.ChromFilterType = TChromFilterType::FromStart;
    m->PaspData.DateDiapStart = 1;
    m->SourceData.StandartWithDiapason = true;
    m->SourceData.StartStandartDiapason = 2;
    m->SourceData.EndStandartDiapason = 3;
    m->SourceData.Data[1].SourceDateTime[1] = 45000;
    // A copy taken before the import, to show below that Result really had a value.
    const TCardPasport keptBefore = m->PaspData;

    // Now() is sampled before and after the import to bracket the import's own time stamp.
    const double before = cardtime::Now();
    QString error;
    // Import from bytes in memory, with no file involved.
    QVERIFY2(m->ImportOldCardFromBytes(fixtures::writeOldCard(old), &error), qPrintable(error));
    const double after = cardtime::Now();
    // A successful import sets CardIsAccept.
    QVERIFY(m->CardIsAccept);

    const TMeasure &s = m->SourceData;
    // Old code 2 becomes cardttypeS.
    QCOMPARE(s.CardType, TCardType::cardttypeS);
    QCOMPARE(s.SubGroupCount, 3);
    QCOMPARE(s.SubGroupCountUser, 3);
    QCOMPARE(s.MeasureCount, 4);
    QCOMPARE(s.StandartYes, true);
    QCOMPARE(s.Standart_X, 12.5);
    QCOMPARE(s.Standart_R, 0.75);
    QCOMPARE(s.Standart_S, 0.25);
    QCOMPARE(s.RInPercent, true);
    // The standard range is not part of the old format: an imported card is a new card and
    // takes nothing of the card open before.
    QCOMPARE(s.StandartWithDiapason, false);
    // The range start is reset to 1, not kept from the card before (2).
    QCOMPARE(s.StartStandartDiapason, 1);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(s.Data[i].Exclude, i == 2);
        for (int j = 1; j <= 4; ++j) {
            QCOMPARE(s.Data[i].Source[j], double(i) + double(j) / 10.0);
            // The old format has no times, so every date-time is 0.
            QCOMPARE(s.Data[i].SourceDateTime[j], 0.0);
        }
    }
    QCOMPARE(s.Data[1].SourceFileNames[1], QStringLiteral("C:\\Chroms\\a.chr"));
    QCOMPARE(s.Data[2].SourceFileNames[1], QString()); // "не задан" names no file

    const TCardPasport &p = m->PaspData;
    // Passport texts that the import must leave empty.
    for (const QString *cleared :
         {&p.CompList, &p.CompName, &p.PaspOperator, &p.PaspLaboratory, &p.PaspMethod,
          &p.PaspParametr, &p.PaspChangeFactors, &p.PaspMetrika, &p.PaspPeriod})
        QVERIFY(cleared->isEmpty());
    // The import sets input by hand, no chromatogram counts, and no date filter.
    QCOMPARE(p.DataInputType, TDataInputType::ByHand);
    QCOMPARE(p.SubGroupCountOnChroms, false);
    QCOMPARE(p.ChromFilterType, TChromFilterType::All);
    // Both range dates become the time of the import.
    QVERIFY(p.DateDiapStart >= before && p.DateDiapStart <= after);
    QCOMPARE(p.DateDiapEnd, p.DateDiapStart);
    // Nothing of the card open before stays: conclusion, folder, value kind, chromatogram type,
    // automatic-input flags.
    QVERIFY(p.Result.isEmpty());
    QVERIFY(!keptBefore.Result.isEmpty());
    // The component and value-kind indexes go back to 0.
    QCOMPARE(p.CompIndex, 0);
    QCOMPARE(p.ConcIndex, 0);
    QVERIFY(p.ConcList.isEmpty());
    QVERIFY(p.ChromDir.isEmpty());
    QCOMPARE(p.AutoAddChroms, false);
    QCOMPARE(p.AutoDeleteChroms, false);
    // Slots beyond the imported card hold nothing of the card before either.
    QVERIFY(IsNoValue(s.Data[4].Source[1]));
    // The time 45000 set before the import has been cleared.
    QCOMPARE(s.Data[1].SourceDateTime[1], 0.0);
}

void TestCardFile::importNames_data()
{
    // The raw name text appended to the old card's bytes.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines"); // the lines the text holds

    // Ten Cyrillic file names.
    QStringList ten;
    for (int k = 0; k < 10; ++k)
        ten << QStringLiteral("D:\\Хроматограммы\\Проба %1.chr").arg(k);
    QStringList all;
    for (int k = 0; k < 300; ++k)
        all << QStringLiteral("file %1").arg(k);

    // A UTF-16 text starting with the byte order mark FF FE.
    QByteArray utf16(QByteArray::fromHex("fffe"));
    for (const QString &line : ten) {
        const QString withBreak = line + QStringLiteral("\r\n");
        // Appends each line's UTF-16 code units as raw bytes, two per character.
        utf16 +=
            QByteArray(reinterpret_cast<const char *>(withBreak.utf16()), withBreak.size() * 2);
    }

    // clang-format off
    QTest::newRow("10 lines: 236 padded")   << fixtures::oldCardText1251(ten) << ten;
    // Exactly 40 × 6 = 240 lines, one for every slot.
    QTest::newRow("240 lines")              << fixtures::oldCardText1251(all.mid(0, 240)) << all.mid(0, 240);
    // More lines than slots; lines past 240 name nothing.
    QTest::newRow("300 lines")              << fixtures::oldCardText1251(all) << all;
    // An empty text leaves every slot without a name.
    QTest::newRow("no text")                << QByteArray() << QStringList();
    // The last line counts even without a line break after it.
    QTest::newRow("no final line break")    << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // LF, CR and CR LF each end one line, so "\r\n\n" is a break and then an empty line.
    QTest::newRow("LF and CR breaks")       << QByteArray("a\nb\rc\r\n\nd") << QStringList{"a", "b", "c", "", "d"};
    // Empty lines take their slots; they are not skipped.
    QTest::newRow("empty lines count")      << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"};
    // A UTF-8 byte order mark makes the text read as UTF-8.
    QTest::newRow("UTF-8 byte order mark")  << QByteArray("\xEF\xBB\xBF") + ten.join(QStringLiteral("\r\n")).toUtf8() << ten;
    // The UTF-16 byte order mark makes the text read as UTF-16.
    QTest::newRow("UTF-16 byte order mark") << utf16 << ten;
    // clang-format on
}

void TestCardFile::importNames()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);

    fixtures::OldCard old;
    // The full 40 × 6 card, so every name line has a slot.
    old.subGroupCount = 40;
    old.measureCount = 6;
    // The row's raw bytes become the old card's name text.
    old.text = text;
    auto m = makeModule(m_dir);
    QString error;
    // Any text must import without error.
    QVERIFY2(m->ImportOldCardFromBytes(fixtures::writeOldCard(old), &error), qPrintable(error));
    // Line 40·(j − 1) + (i − 1) names measurement j of subgroup i; missing lines (padded with
    // "не задан" in the old program) name no file.
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 40; ++i) {
            // Lines run measurement by measurement, 40 per measurement. For example, i = 3, j = 2
            // gives k = 40 + 2 = 42.
            const int k = 40 * (j - 1) + (i - 1);
            // Lines past the text's end name no file.
            const QString expected = k < lines.size() ? lines.at(k) : QString();
            QCOMPARE(m->SourceData.Data[i].SourceFileNames[j], expected);
        }
    }
}

void TestCardFile::importCardType_data()
{
    QTest::addColumn<int>("stored");
    // With an unknown stored code, the type stays what it was, the range card with code 1.
    QTest::addColumn<int>("expected"); // the current card is a range card (1)

    QTest::newRow("0") << 0 << 0;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 3;
    // Codes 4 and above are not taken from an old card, although the XML file accepts up to 6.
    QTest::newRow("4: unchanged") << 4 << 1;
    QTest::newRow("5: unchanged") << 5 << 1;
    QTest::newRow("-1: unchanged") << -1 << 1;
    // A huge code is treated like any other unknown code.
    QTest::newRow("huge: unchanged") << std::numeric_limits<int>::max() << 1;
}

void TestCardFile::importCardType()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    fixtures::OldCard old;
    old.cardType = stored;
    auto m = makeModule(m_dir);
    // The card's type before the import, which unknown codes leave in place.
    m->SourceData.CardType = TCardType::cardttypeR;
    QVERIFY(m->ImportOldCardFromBytes(fixtures::writeOldCard(old)));
    // Compared by file code through ConvertCardTypeBack.
    QCOMPARE(TCardDataModule::ConvertCardTypeBack(m->SourceData.CardType), expected);
}

void TestCardFile::importRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // Builds an old card with the given counts. The value goes in values[1][1], subgroup 2,
    // measurement 2, and standartS is also set.
    const auto card = [](int count, int measures, double value = 1, double standart = 1) {
        fixtures::OldCard old;
        old.subGroupCount = count;
        old.measureCount = measures;
        old.standartS = standart;
        old.values[1][1] = value;
        return fixtures::writeOldCard(old);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    QTest::newRow("empty")            << QByteArray() << "Файл короче 2544 байт (0 байт): это не карта старого формата.";
    // One byte short of the minimum.
    QTest::newRow("2543 bytes")       << card(2, 2).left(2543) << "Файл короче 2544 байт (2543 байт): это не карта старого формата.";
    // The old format holds at most 40 subgroups, so 41 is refused.
    QTest::newRow("41 subgroups")     << card(41, 2) << "Число подгрупп 41 вне допустимых пределов (0 … 40).";
    QTest::newRow("-1 subgroups")     << card(-1, 2) << "Число подгрупп -1 вне допустимых пределов (0 … 40).";
    QTest::newRow("7 measurements")   << card(2, 7) << "Число измерений в подгруппе 7 вне допустимых пределов (0 … 6).";
    QTest::newRow("-5 measurements")  << card(2, -5) << "Число измерений в подгруппе -5 вне допустимых пределов (0 … 6).";
    // NaN at values[1][1] is reported as value 2 of subgroup 2, counting from 1.
    QTest::newRow("value NaN")        << card(2, 2, nan) << "Значение 2 подгруппы 2 не является числом.";
    // An infinite standard value refuses the card.
    QTest::newRow("standard infinite")<< card(2, 2, 1, inf) << "Стандартные значения карты не являются числами.";
    // clang-format on
}

void TestCardFile::importRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    auto m = makeModule(m_dir);
    // The card open before, to show that a refused import changes nothing.
    fillOldCard(*m);
    const QByteArray before = m->SaveXMLToBytes();
    // The passport is compared separately and in full.
    const TCardPasport pasp = m->PaspData;
    QString error;
    QVERIFY(!m->ImportOldCardFromBytes(bytes, &error));
    // Import errors have no file name when reading from bytes: only the prefix, a newline and the
    // reason.
    QCOMPARE(error, kImportError + QLatin1Char('\n') + reason);
    QCOMPARE(m->SaveXMLToBytes(), before);
    QCOMPARE(m->PaspData, pasp);
    // A refused import leaves CardIsAccept unset.
    QVERIFY(!m->CardIsAccept);
}

void TestCardFile::importMissingFile()
{
    auto m = makeModule(m_dir);
    const QString name = m_dir.filePath(QStringLiteral("старая.crd"));
    QString error;
    QVERIFY(!m->ImportOldCardFile(name, &error));
    // For a file, the name follows the prefix after a blank, then a newline and the reason.
    QCOMPARE(error, kImportError + QLatin1Char(' ') + name + QStringLiteral("\nФайл не найден."));
    QVERIFY(!m->CardIsAccept);
}

void TestCardFile::importThenSave()
{
    fixtures::OldCard old;
    // Old code 3 and 20 subgroups of 2 close values, such as 1.5 and 1.52 for the first one.
    old.cardType = 3;
    old.subGroupCount = 20;
    old.measureCount = 2;
    for (std::size_t i = 0; i < 20; ++i) {
        old.values[i][0] = 1.5 + double(i) / 100.0;
        old.values[i][1] = 1.52 + double(i) / 100.0;
    }
    old.text = fixtures::oldCardText1251({QStringLiteral("Проба.chr")});
    // Writes the old card to a real file so the file-based import is used.
    QFile file(m_dir.filePath(QStringLiteral("old.crd")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixtures::writeOldCard(old));
    file.close();

    auto m = makeModule(m_dir);
    QString error;
    // Imports from the file path. The save and load below then go through the XML format.
    QVERIFY2(m->ImportOldCardFile(file.fileName(), &error), qPrintable(error));
    const QString name = m_dir.filePath(QStringLiteral("new.crd2"));
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    auto loaded = makeModule(m_dir);
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    // The imported card must survive a save and a load unchanged.
    compareCards(*loaded, *m);
    // The single name of the old text reaches subgroup 1, measurement 1, and stays through the XML
    // file.
    QCOMPARE(loaded->SourceData.Data[1].SourceFileNames[1], QStringLiteral("Проба.chr"));
}

// Builds a main that runs TestCardFile's slots without creating a QApplication.
QTEST_APPLESS_MAIN(TestCardFile)
#include "tst_card_file.moc"
