// The notes of switched-off subgroups in the three report forms: listed under the data table
// when there are any; otherwise the report is the one it always was.

#include "report_test_util.h"

#include <QApplication>
#include <QTest>

using reporttest::bandNames;
using reporttest::Card;
using reporttest::columnTexts;

namespace {

// Subgroups 2 and 5 off with notes (5 without a reason), 4 off as an old file has it.
void excludeSome(TCardDataModule &card)
{
    card.SetSubGroupExclude(2, true, QStringLiteral("Сбой дозатора"));
    card.SetSubGroupExclude(5, true);
    card.SourceData.Data[4].Exclude = true;
    card.FillSubGroupIndex();
}

} // namespace

class TestReportExcludeNotes : public QObject
{
    Q_OBJECT

private slots:
    void listedUnderTheTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("measures");
        QTest::addColumn<QString>("lastTableBand"); // the band right before the list
        QTest::newRow("mean card") << int(TCardType::cardttypeX) << 3 << "SourceFooter";
        QTest::newRow("range card") << int(TCardType::cardttypeR) << 2 << "SourceFooter";
        QTest::newRow("spirit card") << int(TCardType::cardttypeRSpirt) << 2 << "Legend";
        QTest::newRow("gas card") << int(TCardType::cardttypeXGas) << 1 << "GasFooter";
    }
    void listedUnderTheTable()
    {
        QFETCH(int, type);
        QFETCH(int, measures);
        QFETCH(QString, lastTableBand);

        Card plain(TCardType(type), 8, measures);
        plain->SourceData.Data[2].Exclude = true;
        plain->SourceData.Data[4].Exclude = true;
        plain->SourceData.Data[5].Exclude = true;
        plain.calc();
        const report::Document before = reporttest::reportsFor(*plain)->PrepareReport();
        QVERIFY(!bandNames(before).contains(QStringLiteral("ExcludeNotes")));

        Card card(TCardType(type), 8, measures);
        excludeSome(*card);
        card.calc();
        const report::Document doc = reporttest::reportsFor(*card)->PrepareReport();
        const QStringList expected{QStringLiteral("Подгруппа 2. ") + card->ExcludeNoteText(2),
                                   QStringLiteral("Подгруппа 5. ") + card->ExcludeNoteText(5)};
        QVERIFY(expected.at(0).endsWith(QStringLiteral("Причина: Сбой дозатора")));
        QVERIFY(expected.at(1).endsWith(QStringLiteral("Причина: не указана")));
        QCOMPARE(
            columnTexts(doc, QStringLiteral("ExcludeNotes"), QStringLiteral("ExcludeNoteText")),
            expected);

        QStringList names = bandNames(doc);
        const int header = int(names.indexOf(QStringLiteral("ExcludeNoteHeader")));
        QVERIFY(header > 0);
        QCOMPARE(names.at(header - 1), lastTableBand);
        QCOMPARE(doc.bands(QStringLiteral("ExcludeNoteHeader")).first()->texts(),
                 QStringList{QStringLiteral("Выключенные подгруппы")});
        // Without the list the report is the one of the same card without notes.
        names.removeAll(QStringLiteral("ExcludeNoteHeader"));
        names.removeAll(QStringLiteral("ExcludeNotes"));
        QCOMPARE(names, bandNames(before));
    }
};

QTEST_MAIN(TestReportExcludeNotes)
#include "tst_report_exclude_notes.moc"
