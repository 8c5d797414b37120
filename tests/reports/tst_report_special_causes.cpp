// The special-cause findings in the card report: printed after the limits while the check is on
// and finds something; otherwise the report is the one it always was.

#include "report_test_util.h"

#include "card/special_causes.h"

#include <QApplication>
#include <QTest>

using reporttest::bandNames;
using reporttest::Card;
using reporttest::columnTexts;

namespace {

// Subgroup means (two values, range 0.4): +0.4, −0.4, nine at +0.2 (criterion 2 on subgroups
// 3–11), eight alternating ±0.3; with `trip` false the nine alternate too.
void setMeans(Card &card, bool trip)
{
    QList<double> means{0.4, -0.4};
    for (int i = 0; i < 9; ++i)
        means << (trip ? 0.2 : (i % 2 == 0 ? 0.3 : -0.3));
    for (int i = 0; i < 8; ++i)
        means << (i % 2 == 0 ? -0.3 : 0.3);
    card->SourceData.SubGroupCount = int(means.size());
    card->SourceData.MeasureCount = 2;
    for (int i = 1; i <= means.size(); ++i) {
        card->SourceData.Data[i].Source[1] = 10 + means[i - 1] - 0.2;
        card->SourceData.Data[i].Source[2] = 10 + means[i - 1] + 0.2;
    }
    card.calc();
}

} // namespace

class TestReportSpecialCauses : public QObject
{
    Q_OBJECT

private slots:
    void printedOnlyWhenOnWithFindings_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("trip");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("expected");
        const QStringList two{QStringLiteral("Критерий 2: подгруппы 3–11")};
        // clang-format off
        QTest::newRow("off, pattern present")   << false << true  << 0xFF << QStringList{};
        QTest::newRow("on, pattern present")    << true  << true  << 0x02 << two;
        QTest::newRow("on, criterion not chosen") << true << true << 0x01 << QStringList{};
        QTest::newRow("on, no pattern")         << true  << false << 0x02 << QStringList{};
        // clang-format on
    }
    void printedOnlyWhenOnWithFindings()
    {
        QFETCH(bool, check);
        QFETCH(bool, trip);
        QFETCH(int, mask);
        QFETCH(QStringList, expected);

        Card plain(TCardType::cardttypeX, 1, 2);
        setMeans(plain, trip);
        const report::Document before = reporttest::reportsFor(*plain)->PrepareCardReport();

        Card card(TCardType::cardttypeX, 1, 2);
        card->Settings.CheckSpecialCauses = check;
        card->Settings.SpecialCauseMask = mask;
        setMeans(card, trip);
        const report::Document doc = reporttest::reportsFor(*card)->PrepareCardReport();

        QCOMPARE(
            columnTexts(doc, QStringLiteral("SpecialCause"), QStringLiteral("SpecialCauseText")),
            expected);
        if (expected.isEmpty()) {
            // Nothing to print: the report is the one without the check, text for text.
            QCOMPARE(bandNames(doc), bandNames(before));
            QCOMPARE(doc.allTexts(), before.allTexts());
            return;
        }
        // A heading kept with its lines, after the last limit and before the chart.
        QStringList names = bandNames(doc);
        const int header = int(names.indexOf(QStringLiteral("SpecialCauseHeader")));
        QVERIFY(header > 0);
        QCOMPARE(names.at(header - 1), QStringLiteral("Limit"));
        QCOMPARE(doc.bands(QStringLiteral("SpecialCauseHeader")).first()->texts(),
                 QStringList{QStringLiteral("Особые причины")});
        // The chart picture follows, perhaps on the next page.
        int next = header + int(expected.size()) + 1;
        while (next < names.size() && (names.at(next) == QLatin1String("PageFooter") ||
                                       names.at(next) == QLatin1String("PageHeader")))
            ++next;
        QVERIFY(next < names.size());
        QCOMPARE(names.at(next), QStringLiteral("Picture"));
        // Without those bands the report is the one without the check.
        names.removeAll(QStringLiteral("SpecialCauseHeader"));
        names.removeAll(QStringLiteral("SpecialCause"));
        QCOMPARE(names, bandNames(before));
    }

    void allCriteriaListedInFindingOrder()
    {
        Card card(TCardType::cardttypeX, 1, 2);
        card->Settings.CheckSpecialCauses = true;
        card->Settings.SpecialCauseMask = int(SpecialCauseAllCriteria);
        setMeans(card, true);
        QStringList expected;
        for (const SpecialCauseFinding &f : CardSpecialCauses(*card))
            expected << SpecialCauseText(*card, f);
        QVERIFY(expected.contains(QStringLiteral("Критерий 2: подгруппы 3–11")));
        const report::Document doc = reporttest::reportsFor(*card)->PrepareCardReport();
        QCOMPARE(
            columnTexts(doc, QStringLiteral("SpecialCause"), QStringLiteral("SpecialCauseText")),
            expected);
    }
};

QTEST_MAIN(TestReportSpecialCauses)
#include "tst_report_special_causes.moc"
