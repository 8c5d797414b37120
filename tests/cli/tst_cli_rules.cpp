// shewhart-cli and the card's rules and stages: calc prints the rules that fired (JSON and
// text) and the stages with their held limits; status names the rule that rejects the latest
// run; a card without them prints exactly what it always did.

#include "card/card_data_module.h"
#include "card/card_stages.h"
#include "cli/cli_runner.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using clitest::CliResult;

namespace {

// A gas card of single values with known mean 47 and SD 3 (the control of S. Westgard's "Break
// All the Rules", westgard.com, 2015), ending with two values beyond +2s: 2-2s at the last.
const QList<double> kValues = {42.5, 55.1, 46.4, 47.0, 43.1, 44.9, 45.5,
                               41.3, 47.0, 41.6, 44.6, 47.3, 53.3, 55.4};

// Builds the card from a throwaway settings folder and saves it: 14 subgroups of one measurement
// each, with given mean 47 and SD 3. The rules flag turns on the rule set. The staged flag fixes
// limits on subgroups 1–10 and starts a second stage at subgroup 12. Returns an empty string if
// either stage step or the save fails.
QString writeCard(const QString &file, bool rules, bool staged)
{
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    card->ResetCard();
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.MeasureCount = 1;
    card->SourceData.SubGroupCount = int(kValues.size());
    card->SourceData.SubGroupCountUser = int(kValues.size());
    card->SourceData.StandartYes = true;
    card->SourceData.Standart_X = 47;
    card->SourceData.Standart_S = 3;
    card->PaspData.CompName = QStringLiteral("Этанол");
    // Data and Source are used from index 1 here, so kValues[i - 1] goes to subgroup i.
    for (int i = 1; i <= kValues.size(); ++i)
        card->SourceData.Data[i].Source[1] = kValues[i - 1];
    if (rules)
        card->Rules.Kind = westgard::TRuleSetKind::Westgard;
    if (staged) {
        if (!stages::FixLimits(*card, 1, 10, QStringLiteral("первичная оценка")))
            return {};
        if (!stages::StartStage(*card, 12, QStringLiteral("замена колонки")))
            return {};
    }
    return card->SaveXMLFile(file) ? file : QString();
}

} // namespace

class TestCliRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void calcJson()
    {
        const QString card = writeCard(m_dir.filePath(QStringLiteral("json.crd2")), true, true);
        QVERIFY(!card.isEmpty());
        // Rules and stages are both on for this card.
        const CliResult r = run({QStringLiteral("calc"), card, QStringLiteral("--json")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.errText()));
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(doc.value("rules").toString(),
                 QStringLiteral("Правила Вестгарда (1-2s, 1-3s, 2-2s, R-4s, 4-1s, 10x)"));
        const QJsonArray findings = doc.value("ruleFindings").toArray();
        QVERIFY(!findings.isEmpty());
        const QJsonObject last = findings.last().toObject();
        // The +2s line is 47 + 2 × 3 = 53. Subgroups 13 and 14 (53.3 and 55.4) both lie above it,
        // so 2-2s fires at 14, with its run starting at 13.
        QCOMPARE(last.value("rule").toString(), QStringLiteral("2-2s"));
        QCOMPARE(last.value("severity").toString(), QStringLiteral("rejection"));
        QCOMPARE(last.value("signal").toInt(), 14);
        QCOMPARE(last.value("first").toInt(), 13);
        const QJsonObject first = findings.first().toObject();
        // Subgroup 2 (55.1) is the earliest single value beyond 53, which makes it a 1-2s warning
        // and the first finding.
        QCOMPARE(first.value("rule").toString(), QStringLiteral("1-2s"));
        QCOMPARE(first.value("severity").toString(), QStringLiteral("warning"));
        QCOMPARE(first.value("signal").toInt(), 2);
        // The note of each subgroup.
        const QJsonArray subgroups = doc.value("subgroups").toArray();
        // The subgroups array is indexed from 0. So at(13) is subgroup 14, and at(2) is subgroup 3
        // (46.4), which breaks no rule and gets an empty note.
        QCOMPARE(subgroups.at(13).toObject().value("Rules").toString(),
                 QStringLiteral("2-2s (отбраковка)"));
        QCOMPARE(subgroups.at(2).toObject().value("Rules").toString(), QString());
        // The stages: the first held from its reference period, the second from its own.
        const QJsonArray staged = doc.value("stages").toArray();
        QCOMPARE(staged.size(), 2);
        const QJsonObject s1 = staged.at(0).toObject();
        QCOMPARE(s1.value("fixed").toBool(), true);
        QCOMPARE(s1.value("held").toBool(), true);
        QCOMPARE(s1.value("referenceFirst").toInt(), 1);
        QCOMPARE(s1.value("referenceLast").toInt(), 10);
        QCOMPARE(s1.value("reason").toString(), QStringLiteral("первичная оценка"));
        // Stage 1 ends at 11 because stage 2 starts at 12. Its limits stay fixed by subgroups 1–10
        // while covering subgroup 11 as well.
        QCOMPARE(s1.value("lastSubGroup").toInt(), 11);
        const QJsonObject s2 = staged.at(1).toObject();
        // Stage 2 has no reference period of its own, so its limits come from its own subgroups.
        QCOMPARE(s2.value("fixed").toBool(), false);
        QCOMPARE(s2.value("startReason").toString(), QStringLiteral("замена колонки"));
        QCOMPARE(s2.value("firstSubGroup").toInt(), 12);
        // σ0 given: both stages at 47 ± 9.
        QCOMPARE(s2.value("UCL").toDouble(), 56.0);
    }

    void calcText()
    {
        const QString card = writeCard(m_dir.filePath(QStringLiteral("text.crd2")), true, true);
        // This is the same kind of card as in calcJson, printed as text.
        const CliResult r = run({QStringLiteral("calc"), card});
        QVERIFY2(r.exitCode == 0, qPrintable(r.errText()));
        const QString out = r.outText();
        QVERIFY2(out.contains(QStringLiteral("Правила контроля: Правила Вестгарда")),
                 qPrintable(out));
        // The two leading spaces, the en dash in the range and the trailing newline are all part
        // of the expected text.
        QVERIFY(out.contains(QStringLiteral("  2-2s — отбраковка: подгруппы 13–14\n")));
        QVERIFY(out.contains(QStringLiteral("  1-2s — предупреждение: подгруппа 2\n")));
        QVERIFY(out.contains(QStringLiteral("Этапы:\n  Этап 1: подгруппы 1–11; границы "
                                            "зафиксированы по опорному периоду: подгруппы 1–10")));
        QVERIFY(out.contains(QStringLiteral("  Этап 2: подгруппы 12–14 (замена колонки); границы "
                                            "по подгруппам этапа (не зафиксированы)")));
        // A subgroup's note joins its limit finding and its rule finding with a semicolon. 55.4 is
        // above the warning limit 53 and also ends the 2-2s run.
        QVERIFY(out.contains(QStringLiteral("Выше предела предупреждения; 2-2s (отбраковка)")));
    }

    void plainCardUnchanged()
    {
        // With neither rules nor stages, the text and the JSON must carry none of their parts.
        const QString card = writeCard(m_dir.filePath(QStringLiteral("plain.crd2")), false, false);
        const CliResult text = run({QStringLiteral("calc"), card});
        QVERIFY(!text.outText().contains(QStringLiteral("Правила")));
        QVERIFY(!text.outText().contains(QStringLiteral("Этапы")));
        const CliResult json = run({QStringLiteral("calc"), card, QStringLiteral("--json")});
        const QJsonObject doc = QJsonDocument::fromJson(json.out).object();
        QVERIFY(!doc.contains("rules"));
        QVERIFY(!doc.contains("stages"));
        // first() needs at least one subgroup, which the 14 written values give.
        QVERIFY(!doc.value("subgroups").toArray().first().toObject().contains("Rules"));
    }

    void statusNamesTheRule()
    {
        // Rules are on; there are no stages.
        const QString card = writeCard(m_dir.filePath(QStringLiteral("status.crd2")), true, false);
        const CliResult r = run({QStringLiteral("status"), card, QStringLiteral("--json")});
        // A rejection by a rule makes the state special causes with exit 3, and the reason is the
        // rule's own text line.
        QCOMPARE(r.exitCode, 3);
        const QJsonObject row = QJsonDocument::fromJson(r.out).array().first().toObject();
        QCOMPARE(row.value("State").toString(), QStringLiteral("Особые причины"));
        QCOMPARE(row.value("StateKey").toString(), QStringLiteral("special-causes"));
        QCOMPARE(row.value("Reason").toString(),
                 QStringLiteral("2-2s — отбраковка: подгруппы 13–14"));
        // The same card with the eight patterns: only beyond the warning limit.
        const QString plain =
            writeCard(m_dir.filePath(QStringLiteral("plain2.crd2")), false, false);
        const QJsonObject plainRow =
            QJsonDocument::fromJson(
                run({QStringLiteral("status"), plain, QStringLiteral("--json")}).out)
                .array()
                .first()
                .toObject();
        // Without rules, the last value 55.4 lies between 53 and the action limit 56, so the state
        // is only a warning.
        QCOMPARE(plainRow.value("StateKey").toString(), QStringLiteral("warning"));
    }

private:
    // Every run in this class uses m_dir as home, and the cards are written there too.
    CliResult run(const QStringList &AArgs)
    {
        clitest::CliOptions options;
        options.home = m_dir.path();
        return clitest::runCli(AArgs, options);
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCliRules)
#include "tst_cli_rules.moc"
