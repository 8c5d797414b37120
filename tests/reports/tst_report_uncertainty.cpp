// The uncertainty page of the card's report forms: only when the card has entries or the
// analyst asks for it, on a page of its own, naming the subgroups u(Rw) came from.

#include "card/card_data_module.h"
#include "report_test_util.h"
#include "reports/card_reports.h"
#include "reports/report_model.h"
#include "test_common.h"

#include <QtTest>

using namespace report;

namespace {

// The page the band of that name is on (0-based), -1 when none.
int pageOf(const Document &doc, const QString &band)
{
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const Band &b : doc.pages.at(p).bands)
            if (b.name == band)
                return p;
    return -1;
}

// The texts of every cell of that name (a memo split over bands has one per line), joined.
QString cellText(const Document &doc, const QString &cell)
{
    QStringList texts;
    for (const Page &page : doc.pages)
        for (const Band &b : page.bands)
            if (const Cell *c = b.cell(cell))
                texts << c->text;
    return texts.join(QLatin1Char(' '));
}

void addEntries(TCardDataModule &card)
{
    uncertainty::TReferenceMaterial m;
    m.Name = QStringLiteral("ГСО 10541");
    m.Certified = 10.0;
    m.Expanded = 0.1;
    m.K = 2;
    m.LabMean = 10.1;
    m.LabSD = 0.1;
    m.Count = 8;
    card.Uncertainty.RefMaterials.push_back(m);
    uncertainty::TProficiencyRound p;
    p.Name = QStringLiteral("ПК 2024-1");
    p.LabResult = 9.9;
    p.Assigned = 10;
    p.Spread = 0.4;
    p.Participants = 16;
    card.Uncertainty.Rounds.push_back(p);
}

} // namespace

class TestReportUncertainty : public QObject
{
    Q_OBJECT

private slots:
    void pageOnlyWhenWanted_data();
    void pageOnlyWhenWanted();
    void namesTheSubgroups();
    void budgetAndEntries();
    void dispersionCardPage();
};

void TestReportUncertainty::pageOnlyWhenWanted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("measures");
    QTest::addColumn<QString>("want"); // none, entries, asked, forced
    QTest::addColumn<bool>("page");
    const QList<std::tuple<const char *, TCardType, int>> types = {
        {"mean card", TCardType::cardttypeX, 4},
        {"spirit card", TCardType::cardttypeRSpirt, 2},
        {"gas card", TCardType::cardttypeXGas, 1}};
    for (const auto &[name, type, measures] : types) {
        QTest::addRow("%s, no entries", name) << int(type) << measures << "none" << false;
        QTest::addRow("%s, entries", name) << int(type) << measures << "entries" << true;
        QTest::addRow("%s, asked", name) << int(type) << measures << "asked" << true;
        QTest::addRow("%s, forced", name) << int(type) << measures << "forced" << true;
    }
}

void TestReportUncertainty::pageOnlyWhenWanted()
{
    QFETCH(int, type);
    QFETCH(int, measures);
    QFETCH(QString, want);
    QFETCH(bool, page);
    reporttest::Card card(TCardType(type), 12, measures);
    if (want == QLatin1String("entries"))
        addEntries(*card);
    if (want == QLatin1String("asked"))
        card->Uncertainty.ReportPage = true;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    reports->ForceUncertaintyPage = want == QLatin1String("forced");
    const Document doc = reports->PrepareReport();
    const int at = pageOf(doc, QStringLiteral("UncertaintyHeader"));
    QCOMPARE(at >= 0, page);
    if (!page)
        return;
    // A page of its own: after the conclusion, with nothing of the card before it on that page.
    QVERIFY(at > pageOf(doc, QStringLiteral("ConclusionHeader")));
    const QList<Band> &bands = doc.pages.at(at).bands;
    QCOMPARE(bands.at(0).name, QStringLiteral("PageHeader"));
    QCOMPARE(bands.at(1).name, QStringLiteral("UncertaintyHeader"));
}

void TestReportUncertainty::namesTheSubgroups()
{
    reporttest::Card card(TCardType::cardttypeX, 12, 4);
    addEntries(*card);
    card->SetSubGroupExclude(3, true, QStringLiteral("пузырь"));
    card->SetSubGroupExclude(7, true, QString());
    card.calc();
    const Document doc = reporttest::reportsFor(*card)->PrepareReport();
    const QString text = cellText(doc, QStringLiteral("UncertaintySubGroups"));
    QVERIFY2(text.contains(QStringLiteral("подгруппы 1, 2, 4–6, 8–12 (10 из 12)")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("выключены: 3, 7")), qPrintable(text));
}

void TestReportUncertainty::budgetAndEntries()
{
    reporttest::Card card(TCardType::cardttypeXGas, 30, 1);
    addEntries(*card);
    card.calc();
    const Document doc = reporttest::reportsFor(*card)->PrepareReport();
    const QStringList all = doc.allTexts();
    QVERIFY(all.contains(QStringLiteral("ГСО 10541")));
    QVERIFY(all.contains(QStringLiteral("ПК 2024-1")));
    QVERIFY(all.contains(QStringLiteral("Суммарная стандартная u_c")));
    // Two estimates (one reference material and one round): the RMS form.
    QVERIFY(all.contains(QStringLiteral("RMS смещений (оценок: 2)")));
    const QString u = cellText(doc, QStringLiteral("UncertaintyU"));
    QVERIFY2(u.startsWith(QStringLiteral("U = ")) && u.contains(QStringLiteral("k = 2")),
             qPrintable(u));
    // One round only: the handbook asks for more.
    QVERIFY(cellText(doc, QStringLiteral("UncertaintyWarningText"))
                .contains(QStringLiteral("Раундов проверки квалификации 1")));
}

// A spirit card gives the repeatability of its pairs and says why it gives no u(Rw).
void TestReportUncertainty::dispersionCardPage()
{
    reporttest::Card card(TCardType::cardttypeRSpirt, 10, 2);
    card->Uncertainty.ReportPage = true;
    card.calc();
    const Document doc = reporttest::reportsFor(*card)->PrepareReport();
    const QStringList all = doc.allTexts();
    QVERIFY(std::any_of(all.begin(), all.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("Повторяемость s_r"));
    }));
    QVERIFY(cellText(doc, QStringLiteral("UncertaintyWarningText"))
                .contains(QStringLiteral("u(Rw) по ней не вычисляется")));
    QVERIFY(!all.contains(QStringLiteral("Суммарная стандартная u_c")));
}

QTEST_MAIN(TestReportUncertainty)
#include "tst_report_uncertainty.moc"
