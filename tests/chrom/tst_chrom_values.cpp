// Component values of the chromatogram read last (GetComponentConc), the value-kind table per
// card type, the name matching, results that point outside the tables, GetConcName and the
// bilingual line chooser.

#include "card/card_data_module.h"
#include "card/card_value_kind.h"
#include "chrom/chrom_module.h"
#include "chrom/language_lines.h"
#include "fixtures/card_module.h"
#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QStringDecoder>

#include <memory>

using fixtures::ChromFileWriter;

// Registers TCardType with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH in valueKinds.
Q_DECLARE_METATYPE(TCardType)

namespace {

// One component "Этанол" whose five values all differ: conc 11/22, area 33, height 44, time 55.
ChromFileWriter ethanolFile()
{
    ChromFileWriter w;
    // Methanol comes first so the lookup has to pass over a different component; its values 1 to 5
    // never show up in an expected result.
    w.AddIdentified(QStringLiteral("Метанол"), 1, 2, 3, 4, 5);
    // After the name, the arguments run conc 1, conc 2, time, area, height, so 55 is the time even
    // though it is written before area 33 and height 44.
    w.AddIdentified(QStringLiteral("Этанол"), 11, 22, 55, 33, 44);
    return w;
}

} // namespace

// Each test builds a chromatogram in memory and loads it into the shared TChromModule. It then
// reads values through the TCardDataModule, which holds a pointer to that chromatogram module.
class TestChromValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void valueKinds_data();
    void valueKinds();
    void nameMatching_data();
    void nameMatching();
    void duplicateNamesLowerResultWins();
    void componentWithoutResult();
    void noResultsOrNoModule();
    void indexesOutsideTables_data();
    void indexesOutsideTables();
    void concName_data();
    void concName();
    void languageLines_data();
    void languageLines();
    void codePage();

private:
    // Declared first, so it is destroyed last, after m_card, which cardModuleIn created inside
    // this directory.
    QTemporaryDir m_dir;
    // Declared before m_card, so the card module is destroyed while the chromatogram module it
    // points to still exists.
    std::unique_ptr<TChromModule> m_chrom;
    std::unique_ptr<TCardDataModule> m_card;
};

void TestChromValues::initTestCase()
{
    m_chrom = std::make_unique<TChromModule>();
    // Runs once for the whole class; with messages off, a failed load shows up only as a false
    // result from LoadChromFromBytes.
    m_chrom->AllowErrorMessages = false;
    m_card = fixtures::cardModuleIn(m_dir);
}

void TestChromValues::init()
{
    // Runs before every test and data row. noResultsOrNoModule detaches the module and valueKinds
    // changes the card type, so both are restored here and later tests start from an X card with a
    // module.
    m_card->setChromModule(m_chrom.get());
    m_card->SourceData.CardType = TCardType::cardttypeX;
}

void TestChromValues::valueKinds_data()
{
    QTest::addColumn<TCardType>("type");
    QTest::addColumn<int>("concIndex");
    QTest::addColumn<double>("value");
    using T = TCardType;
    // X card and its kin: conc 1, conc 2, area, height, retention time.
    for (T t : {T::cardttypeX, T::cardttypeR, T::cardttypeS, T::cardttypeRSpirt}) {
        // The numeric type goes into each row name so the rows from the four loop passes stay
        // distinct.
        const int n = int(t);
        QTest::addRow("type %d 0 first conc", n) << t << 0 << 11.0;
        QTest::addRow("type %d 1 second conc", n) << t << 1 << 22.0;
        QTest::addRow("type %d 2 area", n) << t << 2 << 33.0;
        QTest::addRow("type %d 3 height", n) << t << 3 << 44.0;
        QTest::addRow("type %d 4 time", n) << t << 4 << 55.0;
        // The X-type list has five entries, 0 to 4, so index 5 and index -1 both fall back to the
        // first concentration.
        QTest::addRow("type %d 5 first conc", n) << t << 5 << 11.0;
        QTest::addRow("type %d -1 first conc", n) << t << -1 << 11.0;
    }
    // The gas card's list has no second concentration.
    QTest::newRow("gas 0 first conc") << T::cardttypeXGas << 0 << 11.0;
    // On the gas card, index 1 moves to area and every later kind shifts down by one, so index 4
    // falls outside the list.
    QTest::newRow("gas 1 area") << T::cardttypeXGas << 1 << 33.0;
    QTest::newRow("gas 2 height") << T::cardttypeXGas << 2 << 44.0;
    QTest::newRow("gas 3 time") << T::cardttypeXGas << 3 << 55.0;
    QTest::newRow("gas 4 first conc") << T::cardttypeXGas << 4 << 11.0;
    QTest::newRow("gas 9 first conc") << T::cardttypeXGas << 9 << 11.0;
    QTest::newRow("gas -3 first conc") << T::cardttypeXGas << -3 << 11.0;
    // Types above the gas card always take the first concentration.
    QTest::newRow("XInd 2") << T::cardttypeXInd << 2 << 11.0;
    QTest::newRow("RInd 1") << T::cardttypeRInd << 1 << 11.0;
}

void TestChromValues::valueKinds()
{
    QFETCH(TCardType, type);
    QFETCH(int, concIndex);
    QFETCH(double, value);
    QVERIFY(m_chrom->LoadChromFromBytes(ethanolFile().Build(), false, true, false));
    // The type is set after loading, so the lookup uses the row's type rather than the X type set
    // by init.
    m_card->SourceData.CardType = type;
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Этанол"), concIndex), value);
}

void TestChromValues::nameMatching_data()
{
    QTest::addColumn<QString>("inMethod");
    QTest::addColumn<QString>("inCard");
    QTest::addColumn<bool>("matches");
    // Rows show the matching rule: blanks and control characters are trimmed at both ends of both
    // names, and only Latin A–Z letters ignore case. Cyrillic and Latin-1 letters, inner blanks
    // and the full length must match exactly.
    QTest::newRow("same") << "Метанол"
                          << "Метанол" << true;
    QTest::newRow("blanks around in method") << "  Метанол \t"
                                             << "Метанол" << true;
    QTest::newRow("control chars in method") << "\x01Метанол\x1f"
                                             << "Метанол" << true;
    // A name typed by hand with a blank around it still finds its component.
    QTest::newRow("card name with blanks") << "Метанол"
                                           << " Метанол " << true;
    QTest::newRow("Latin case") << "Ethyl acetate"
                                << "ETHYL ACETATE" << true;
    QTest::newRow("Latin case mixed") << "n-Butanol"
                                      << "N-bUTANOL" << true;
    QTest::newRow("Cyrillic case") << "Метанол"
                                   << "метанол" << false;
    QTest::newRow("Cyrillic capital") << "ЭТАНОЛ"
                                      << "Этанол" << false;
    QTest::newRow("mixed scripts, Latin folded") << "Изо-Butanol"
                                                 << "Изо-BUTANOL" << true;
    QTest::newRow("mixed scripts, Cyrillic not") << "Изо-Butanol"
                                                 << "изо-Butanol" << false;
    QTest::newRow("Cyrillic look-alike") << "CO2"
                                         << "СО2" << false; // Latin vs Cyrillic C, O
    QTest::newRow("inner blanks count") << "Метил ацетат"
                                        << "Метил  ацетат" << false;
    QTest::newRow("prefix only") << "Метанол"
                                 << "Метан" << false;
    QTest::newRow("Latin-1 letters exact") << "Äthanol"
                                           << "äthanol" << false;
}

void TestChromValues::nameMatching()
{
    QFETCH(QString, inMethod);
    QFETCH(QString, inCard);
    QFETCH(bool, matches);
    ChromFileWriter w;
    // A non-matching component comes first, so a match can only come from the name. An unmatched
    // name reads as 0.0, not as the first component's value.
    w.AddIdentified(QStringLiteral("Другое"), 1, 1, 1, 1, 1);
    w.AddIdentified(inMethod, 7.5, 1, 1, 1, 1);
    QVERIFY(m_chrom->LoadChromFromBytes(w.Build(), false, true, false));
    m_card->SourceData.CardType = TCardType::cardttypeX;
    QCOMPARE(m_card->GetComponentConc(inCard, 0), matches ? 7.5 : 0.0);
}

void TestChromValues::duplicateNamesLowerResultWins()
{
    // Two method components of the same name; the results list them in the other order.
    ChromFileWriter w;
    // After trimming, a and c both match "Бензол". b differs only by Cyrillic case, so it matches
    // only "бензол".
    const int a = w.AddComponent(QStringLiteral("Бензол"), 3.0);
    const int b = w.AddComponent(QStringLiteral("  бензол"), 3.1); // another name (case)
    const int c = w.AddComponent(QStringLiteral("Бензол "), 3.2);
    const int pa = w.AddPeak(0, 3.0, 300, 30);
    const int pc = w.AddPeak(0, 3.2, 320, 32);
    const int pb = w.AddPeak(0, 3.1, 310, 31);
    // Results are stored in the order b, c, a. c is result 1 and a is result 2, so c wins: conc
    // 3.0 and area 320 from peak pc, even though a is the lower component.
    w.AddResult(b, pb, 2.0, 0);
    w.AddResult(c, pc, 3.0, 0);
    w.AddResult(a, pa, 1.0, 0);
    QVERIFY(m_chrom->LoadChromFromBytes(w.Build(), false, true, false));
    m_card->SourceData.CardType = TCardType::cardttypeX;
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Бензол"), 0), 3.0);
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Бензол"), 2), 320.0);
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("бензол"), 0), 2.0);
}

void TestChromValues::componentWithoutResult()
{
    ChromFileWriter w = ethanolFile();
    // A component with no result is still listed among the component names, yet its value reads
    // 0.0.
    w.AddComponent(QStringLiteral("Пропанол"), 6.0);
    QVERIFY(m_chrom->LoadChromFromBytes(w.Build(), false, true, false));
    QVERIFY(m_chrom->ComponentNames().contains(QStringLiteral("Пропанол")));
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Пропанол"), 0), 0.0);
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Этанол"), 0), 11.0);
}

void TestChromValues::noResultsOrNoModule()
{
    ChromFileWriter w = ethanolFile();
    // Clearing the results leaves the method's components in place; a component that is known but
    // has no result reads 0.0.
    w.Idents.clear();
    QVERIFY(m_chrom->LoadChromFromBytes(w.Build(), false, true, false));
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Этанол"), 0), 0.0);
    // With no module attached, the lookup also returns 0.0; init attaches the module again for the
    // next test.
    m_card->setChromModule(nullptr);
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Этанол"), 0), 0.0);
}

void TestChromValues::indexesOutsideTables_data()
{
    // A result whose component lies outside the method, or whose peak lies outside the peak
    // table, is passed over: a later result of the same name can still give the value. The
    // concentrations need no peak, so a bad peak index does not hide them.
    QTest::addColumn<int>("comp");
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("concIndex");
    QTest::addColumn<double>("value");
    // The method has two components, so only indexes 0 and 1 are valid. Each of these rows makes
    // the first result invalid, and the second result, (0, 0, 5, 50), supplies conc 5.0.
    QTest::newRow("comp -1") << -1 << 0 << 0 << 5.0;
    QTest::newRow("comp = iMax_Comp") << 2 << 0 << 0 << 5.0;
    QTest::newRow("comp beyond table") << 5000 << 0 << 0 << 5.0;
    QTest::newRow("comp int min") << INT_MIN << 0 << 0 << 5.0;
    // Area, height and time come from the peak, so a bad peak in the first result defers to peak 0
    // of the second result: area 50, height 0.5, time 1.5.
    QTest::newRow("peak -1, area") << 0 << -1 << 2 << 50.0;
    QTest::newRow("peak = count, height") << 0 << 2 << 3 << 0.5;
    QTest::newRow("peak beyond table, time") << 0 << 1000 << 4 << 1.5;
    // Concentrations come from the result itself, so the first result's 9.0 and 90.0 are returned
    // even though its peak index is outside the table.
    QTest::newRow("peak int max, conc 1") << 0 << INT_MAX << 0 << 9.0;
    QTest::newRow("peak -7, conc 2") << 0 << -7 << 1 << 90.0;
}

void TestChromValues::indexesOutsideTables()
{
    QFETCH(int, comp);
    QFETCH(int, peak);
    QFETCH(int, concIndex);
    QFETCH(double, value);
    ChromFileWriter w;
    w.AddComponent(QStringLiteral("Гексан"), 1.5);
    w.AddComponent(QStringLiteral("Другое"), 2.5);
    w.AddPeak(0, 1.5, 50.0, 0.5);
    w.AddPeak(0, 2.5, 60.0, 0.6);
    // The arguments run component index, peak index, conc 1, conc 2.
    w.AddResult(comp, peak, 9.0, 90.0);
    w.AddResult(0, 0, 5.0, 50.0);
    QVERIFY(m_chrom->LoadChromFromBytes(w.Build(), false, true, false));
    m_card->SourceData.CardType = TCardType::cardttypeX;
    QCOMPARE(m_card->GetComponentConc(QStringLiteral("Гексан"), concIndex), value);
    // The list of results as the command-line tool shows it.
    QCOMPARE(m_chrom->IdentPeak(0) != nullptr, peak >= 0 && peak < 2);
}

void TestChromValues::concName_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    const QString crlf =
        QStringLiteral("Конц., мг/дм3\r\nКонц., %\r\nПлощадь\r\nВысота\r\nВремя\r\n");
    QTest::newRow("first") << crlf << 0 << "Конц., мг/дм3";
    QTest::newRow("third") << crlf << 2 << "Площадь";
    QTest::newRow("last") << crlf << 4 << "Время";
    // An index past the end or a negative index gives an empty name rather than a failure.
    QTest::newRow("past the last") << crlf << 5 << "";
    QTest::newRow("negative") << crlf << -1 << "";
    QTest::newRow("empty list") << "" << 0 << "";
    // LF alone and CR alone each count as a line break, like CRLF.
    QTest::newRow("LF only") << "a\nb\nc" << 1 << "b";
    QTest::newRow("CR only") << "a\rb\rc" << 2 << "c";
    // CRLF counts as one break, so the empty line between the two breaks is entry 1 and yields "".
    QTest::newRow("empty line kept") << "a\r\n\r\nc" << 1 << "";
}

void TestChromValues::concName()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, name);
    m_card->PaspData.ConcList = list;
    m_card->PaspData.ConcIndex = index;
    QCOMPARE(m_card->GetConcName(), name);
}

void TestChromValues::languageLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    // Language 2 picks the second line; every other value, 7 included, picks the first line. The
    // chosen line is not trimmed.
    QTest::newRow("Russian") << "Нормализация\r\nNormalization" << 1 << "Нормализация";
    QTest::newRow("English") << "Нормализация\r\nNormalization" << 2 << "Normalization";
    QTest::newRow("other language is Russian")
        << "Внутренний стандарт\r\nInternal standart" << 7 << "Внутренний стандарт";
    QTest::newRow("trailing blank kept")
        << "Невозможно открыть файл \r\nIt is impossible" << 1 << "Невозможно открыть файл ";
    QTest::newRow("one line, Russian") << "Только" << 1 << "Только";
    // When nothing follows the break, asking for English returns the whole text, break included.
    QTest::newRow("one line, English: whole") << "Только\r\n" << 2 << "Только\r\n";
    QTest::newRow("empty") << "" << 1 << "";
    // An empty first line gives "" for Russian; it does not fall through to the English line.
    QTest::newRow("empty first line") << "\r\nEnglish" << 1 << "";
    QTest::newRow("LF break") << "Р\nE" << 2 << "E";
}

void TestChromValues::languageLines()
{
    QFETCH(QString, text);
    QFETCH(int, language);
    QFETCH(QString, line);
    QCOMPARE(PickLanguageLineFor(text, language), line);
    // The program's own chooser: the Russian line, in every run.
    QCOMPARE(PickLanguageLine(text), PickLanguageLineFor(text, 1));
}

void TestChromValues::codePage()
{
    // The program's own Windows-1251 table against the system's converter, byte for byte.
    QStringDecoder system("windows-1251", QStringConverter::Flag::Stateless);
    if (!system.isValid())
        QSKIP("no Windows-1251 converter in this Qt build");
    // Byte 0 is left out. Each of the other bytes must decode like the system converter and encode
    // back to the same byte.
    for (int b = 1; b < 256; ++b) {
        const char c = char(b);
        const QString expected = system.decode(QByteArrayView(&c, 1));
        QCOMPARE(DecodeChromText(QByteArrayView(&c, 1)), expected);
        QCOMPARE(EncodeChromText(expected), QByteArray(1, c));
    }
    // ASCII letters, digits, commas and blanks pass through unchanged between the encoded letters.
    QCOMPARE(EncodeChromText(QStringLiteral("Метанол, № 5 — ok")),
             QByteArray("\xcc\xe5\xf2\xe0\xed\xee\xeb, \xb9 5 \x97 ok"));
    // A character that has no entry in the table is written as a question mark.
    QCOMPARE(EncodeChromText(QStringLiteral("α")), QByteArray("?"));
}

// Creates no QApplication object, so both modules run here without one.
QTEST_APPLESS_MAIN(TestChromValues)
#include "tst_chrom_values.moc"
