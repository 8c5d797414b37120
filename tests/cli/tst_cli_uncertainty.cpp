// shewhart-cli uncertainty: the text and the JSON of a card's uncertainty, the exit codes, and
// report --uncertainty.

#include "card/card_data_module.h"
#include "cli/cli_runner.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using clitest::CliResult;

class TestCliUncertainty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jsonFigures();
    void textSummary();
    void pairCardUnreadable();
    void cardWithoutEntries();
    void wrongCalls_data();
    void wrongCalls();
    void reportPage();

private:
    CliResult run(const QStringList &AArgs);
    // A gas card of 20 single values with a reference material and a round (saved by the card
    // module), optionally asking for the repeatability of a pair card.
    QString writeCard(const QString &AName, const QString &APairCard = {});

    QTemporaryDir m_dir;
};

void TestCliUncertainty::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Every run uses the temporary folder as home, so settings written by one run stay inside the
// test.
CliResult TestCliUncertainty::run(const QStringList &AArgs)
{
    clitest::CliOptions options;
    options.home = m_dir.path();
    return clitest::runCli(AArgs, options);
}

// Returns the saved path, or an empty string when SaveXMLFile fails.
QString TestCliUncertainty::writeCard(const QString &AName, const QString &APairCard)
{
    auto card = fixtures::cardModuleIn(m_dir);
    // The C locale makes the card write its numbers with a point.
    card->FormatLocale = QLocale::c();
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.SubGroupCount = 20;
    card->SourceData.MeasureCount = 1;
    card->PaspData.CompName = QStringLiteral("Метан");
    // Data is indexed from 1: odd subgroups hold 49 and even ones 51, ten of each, mean 50.
    for (int i = 1; i <= 20; ++i) {
        card->SourceData.Data[i].Source[1] = i % 2 ? 49 : 51; // mean 50, SD √(20/19)
        card->SourceData.Data[i].SourceDateTime[1] = 45292 + 15 * i;
    }
    // Excluding subgroup 5 (49) and subgroup 6 (51) removes one of each, leaving nine 49 and nine
    // 51.
    card->SourceData.Data[5].Exclude = true;
    card->SourceData.Data[6].Exclude = true; // still mean 50
    // Lab mean 51 against certified 50 is a bias of +2 %; expanded 1 with K 2 gives 0.5, which is
    // 1 % of 50.
    uncertainty::TReferenceMaterial m;
    m.Name = QStringLiteral("ГСО");
    m.Certified = 50;
    m.Expanded = 1;
    m.K = 2;
    m.LabMean = 51;
    card->Uncertainty.RefMaterials.push_back(m);
    // Lab result 49 against assigned 50 is a bias of −2 %; the test expects its uncertainty to be
    // 1 % as well.
    uncertainty::TProficiencyRound p;
    p.LabResult = 49;
    p.Assigned = 50;
    p.Spread = 0.5;
    p.SpreadIsSD = false;
    card->Uncertainty.Rounds.push_back(p);
    // Only with a pair card does the card stop covering the whole procedure and take its
    // repeatability from the pair card.
    if (!APairCard.isEmpty()) {
        card->Uncertainty.WholeProcedure = false;
        card->Uncertainty.RepeatSource = uncertainty::TRepeatSource::PairCard;
        card->Uncertainty.PairCard = APairCard;
    }
    const QString file = m_dir.filePath(AName);
    return card->SaveXMLFile(file) ? file : QString();
}

void TestCliUncertainty::jsonFigures()
{
    const QString card = writeCard(QStringLiteral("json.crd2"));
    const CliResult r = run({QStringLiteral("uncertainty"), card, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(o.value(QStringLiteral("CardType")).toInt(), 4);
    QCOMPARE(o.value(QStringLiteral("Mode")).toString(), QStringLiteral("relative"));
    const QJsonObject control = o.value(QStringLiteral("Control")).toObject();
    // 18 = the 20 subgroups minus the excluded 5 and 6.
    QCOMPARE(control.value(QStringLiteral("Values")).toInt(), 18);
    QCOMPARE(control.value(QStringLiteral("ExcludedSubGroups")).toArray(), (QJsonArray{5, 6}));
    FUZZY_COMPARE(control.value(QStringLiteral("Mean")).toDouble(), 50.0);
    // SD of nine 49 and nine 51: √(18/17); relative to 50.
    const double urw = std::sqrt(18.0 / 17.0) / 50 * 100;
    FUZZY_COMPARE(o.value(QStringLiteral("URw")).toDouble(), urw);
    // Biases +2 % and −2 %, u(Cref) 1 % each: RMS 2 %, u(bias) √5 %.
    QCOMPARE(o.value(QStringLiteral("BiasKind")).toString(), QStringLiteral("rms"));
    FUZZY_COMPARE(o.value(QStringLiteral("UBias")).toDouble(), std::sqrt(5.0));
    // hypot(2.058, √5 ≈ 2.236) ≈ 3.039 %, so U ≈ 6.078 % and UAbsolute ≈ 6.078 × 50 / 100 ≈ 3.039.
    const double uc = std::hypot(urw, std::sqrt(5.0));
    FUZZY_COMPARE(o.value(QStringLiteral("Uc")).toDouble(), uc);
    FUZZY_COMPARE(o.value(QStringLiteral("U")).toDouble(), 2 * uc);
    FUZZY_COMPARE(o.value(QStringLiteral("UAbsolute")).toDouble(), 2 * uc * 50 / 100);
    // Two entries: the one reference material and the one round.
    QCOMPARE(o.value(QStringLiteral("Entries")).toArray().size(), 2);
    QVERIFY(o.value(QStringLiteral("Warnings"))
                .toArray()
                .contains(QStringLiteral("Раундов проверки квалификации 1: для оценки "
                                         "смещения по ним нужно не меньше шести.")));
}

void TestCliUncertainty::textSummary()
{
    const QString card = writeCard(QStringLiteral("text.crd2"));
    const CliResult r = run({QStringLiteral("uncertainty"), card});
    QCOMPARE(r.exitCode, 0);
    const QString text = r.outText();
    // The included subgroups are written as ranges, with the 18-of-20 count and the excluded ones
    // listed after.
    QVERIFY2(text.contains(QStringLiteral("подгруппы 1–4, 7–20 (18 из 20); выключены: 5, 6")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Бюджет неопределённости")));
    QVERIFY(text.contains(QStringLiteral("U = ")));
    QVERIFY(text.contains(QStringLiteral("Замечания:")));
}

// A pair card that cannot be read: the figures without it, the message, exit status 2.
void TestCliUncertainty::pairCardUnreadable()
{
    const QString card = writeCard(QStringLiteral("pair.crd2"), QStringLiteral("missing.crd2"));
    const CliResult r = run({QStringLiteral("uncertainty"), card, QStringLiteral("--json")});
    // Exit status 2 comes together with full JSON on standard output: the figures are still
    // computed without the pair card.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.errText().contains(QStringLiteral("missing.crd2")));
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QVERIFY(!o.isEmpty());
    QCOMPARE(o.value(QStringLiteral("RepeatAdded")).toBool(), false);
    // The relative name given in the card comes back as a path ending in "/missing.crd2".
    QVERIFY(o.value(QStringLiteral("PairCard"))
                .toObject()
                .value(QStringLiteral("File"))
                .toString()
                .endsWith(QStringLiteral("/missing.crd2")));
}

void TestCliUncertainty::cardWithoutEntries()
{
    // The example card has neither reference materials nor rounds, so there is no bias, yet a
    // result and an ANOVA-based control are still expected.
    const CliResult r =
        run({QStringLiteral("uncertainty"), clitest::exampleCard(QStringLiteral("xcard.crd2")),
             QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o.value(QStringLiteral("BiasKind")).toString(), QStringLiteral("none"));
    QVERIFY(o.value(QStringLiteral("HasResult")).toBool());
    QCOMPARE(o.value(QStringLiteral("Control")).toObject().value(QStringLiteral("Anova")).toBool(),
             true);
}

void TestCliUncertainty::wrongCalls_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Wrong usage exits 1 and an unreadable file exits 2. In every row standard output stays empty
    // and standard error does not.
    QTest::newRow("no card") << QStringList{QStringLiteral("uncertainty")} << 1;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("uncertainty"), QStringLiteral("a.crd2"),
                       QStringLiteral("--xml")}
        << 1;
    QTest::newRow("missing file") << QStringList{QStringLiteral("uncertainty"),
                                                 QStringLiteral("/nonexistent/a.crd2")}
                                  << 2;
}

void TestCliUncertainty::wrongCalls()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

// report --uncertainty adds the page to a card without entries; a card with entries has it
// anyway.
void TestCliUncertainty::reportPage()
{
#ifndef SHEWHART_GUI_PATH
    QSKIP("the tool has no report command in this build");
#endif
    // Returns -1 on a failed run; otherwise it counts page objects in the written PDF (args.at(3)
    // is the path after -o).
    const auto pages = [&](const QStringList &args) {
        const CliResult r = run(args);
        if (r.exitCode != 0)
            return -1;
        const QByteArray pdf = testutil::readFile(args.at(3));
        // Only these four bytes are accepted after "/Type /Page", so "/Type /Pages" of the page
        // tree is never counted.
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") +
                   pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
    };
    const QString plain = clitest::exampleCard(QStringLiteral("xcard.crd2"));
    const int without = pages({QStringLiteral("report"), plain, QStringLiteral("-o"),
                               m_dir.filePath(QStringLiteral("a.pdf"))});
    const int with =
        pages({QStringLiteral("report"), plain, QStringLiteral("-o"),
               m_dir.filePath(QStringLiteral("b.pdf")), QStringLiteral("--uncertainty")});
    QVERIFY(without > 0);
    // A card without entries gains exactly one page with --uncertainty.
    QCOMPARE(with, without + 1);
    const QString card = writeCard(QStringLiteral("report.crd2"));
    const int entries = pages({QStringLiteral("report"), card, QStringLiteral("-o"),
                               m_dir.filePath(QStringLiteral("c.pdf"))});
    const int entriesForced =
        pages({QStringLiteral("report"), card, QStringLiteral("-o"),
               m_dir.filePath(QStringLiteral("d.pdf")), QStringLiteral("--uncertainty")});
    QVERIFY(entries > 0);
    // A card with entries already has the page, so forcing it adds nothing.
    QCOMPARE(entriesForced, entries);
}

// No application object is needed: the test only starts the tool and reads files.
QTEST_APPLESS_MAIN(TestCliUncertainty)
#include "tst_cli_uncertainty.moc"
