// shewhart-cli calc with the special-cause check: the "criteria" array of the JSON and the
// summary lines, from --criteria or from the user's settings, against the engine in process.

#include "card/card_data_module.h"
#include "card/special_causes.h"
#include "cli/cli_runner.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using clitest::CliResult;
using clitest::exampleCard;

// init gives every slot a fresh temporary folder, so the user settings written by
// userSettingsTurnItOn never reach the other tests.
class TestCliCriteria : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void json_data();
    void json();
    void offLeavesTheOutputAlone();
    void userSettingsTurnItOn();
    void summaryLines();

private:
    CliResult run(const QStringList &args) const;
    std::unique_ptr<TCardDataModule> makeModule() const { return fixtures::cardModuleIn(*m_dir); }
    // A gas card (X0 = 0, σ0 = 1): card positions 2 … 12 above the centre line but for the
    // switched-off 7th, and one value beyond the limits at 14.
    QString writeRunCard() const;
    void writeUserSettings(const QByteArray &ini) const;

    // The folder is held by a pointer so that init can replace it before each slot; the previous
    // folder is removed as it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_config;
};

void TestCliCriteria::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_config = m_dir->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(m_config));
}

CliResult TestCliCriteria::run(const QStringList &args) const
{
    clitest::CliOptions options;
    options.home = m_dir->path(); // m_config is its config folder
    // LC_ALL and LANG are fixed so that numbers and text in the tool's output do not depend on the
    // machine's locale.
    options.env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    options.env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return clitest::runCli(args, options);
}

QString TestCliCriteria::writeRunCard() const
{
    auto m = makeModule();
    TMeasure &d = m->SourceData;
    d.CardType = TCardType::cardttypeXGas;
    d.MeasureCount = 1;
    d.StandartYes = true;
    d.Standart_X = 0;
    d.Standart_S = 1;
    const QList<double> values{-0.5, 0.4, 0.5, 0.2, 0.6,  0.3, -0.4, 0.7,
                               0.3,  0.6, 0.2, 0.5, -0.5, 3.5, 0.1,  -0.2};
    d.SubGroupCount = static_cast<int>(values.size());
    // Data is indexed from 1, and each subgroup holds a single measurement in Source[1], since
    // MeasureCount is 1.
    for (int k = 1; k <= d.SubGroupCount; ++k)
        d.Data[k].Source[1] = values.at(k - 1);
    // Position 7 holds -0.4, below the centre line; only because it is switched off does the run
    // above the line go on from 2 to 12.
    d.Data[7].Exclude = true;
    const QString path = m_dir->filePath(QStringLiteral("серия.crd2"));
    QString error;
    if (!m->SaveXMLFile(path, &error))
        qWarning() << error;
    return path;
}

void TestCliCriteria::writeUserSettings(const QByteArray &ini) const
{
    // The tool reads its user settings from this file under the config folder of the home set in
    // run().
    const QString path = m_config + QStringLiteral("/Tallyrix/Tallyrix.ini");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
}

void TestCliCriteria::json_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("X card") << exampleCard(QStringLiteral("xcard.crd2"));
    QTest::newRow("gas card") << exampleCard(QStringLiteral("gas.crd2"));
    QTest::newRow("spirit card (not examined)") << exampleCard(QStringLiteral("spirit.crd2"));
    // The empty path marks the row whose card json() writes itself with writeRunCard.
    QTest::newRow("run across a hole") << QString(); // writeRunCard
}

void TestCliCriteria::json()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        file = writeRunCard();
    const CliResult r =
        run({QStringLiteral("calc"), file, QStringLiteral("--json"), QStringLiteral("--criteria")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QVERIFY(json.contains(QStringLiteral("criteria")));
    // The last member, after the subgroups.
    QVERIFY(r.out.indexOf("\"criteria\":") > r.out.indexOf("\"subgroups\":"));

    auto m = makeModule();
    // Expected findings come from the engine in this process: the card is loaded,
    // FillSubGroupIndex maps positions to card numbers, Calc computes the limits, and only then is
    // FindSpecialCauses called.
    QVERIFY(m->LoadXMLFile(file));
    m->FillSubGroupIndex();
    m->Calc();
    QStringList expected;
    for (const SpecialCauseFinding &f : FindSpecialCauses(*m, SpecialCauseAllCriteria)) {
        // Each finding becomes "criterion:first-last@signal" in card numbers, so the tool's list
        // and the engine's list compare as plain strings in the same order.
        expected << QStringLiteral("%1:%2-%3@%4")
                        .arg(f.Criterion)
                        .arg(m->CalcData.SubGroupIndex[f.First])
                        .arg(m->CalcData.SubGroupIndex[f.Last])
                        .arg(m->CalcData.SubGroupIndex[f.Signal]);
    }
    QStringList printed;
    for (const QJsonValue &v : json.value(QStringLiteral("criteria")).toArray()) {
        const QJsonObject o = v.toObject();
        // Each finding in the JSON has exactly the four members criterion, first, last and signal,
        // and nothing else.
        QCOMPARE(o.size(), 4);
        printed << QStringLiteral("%1:%2-%3@%4")
                       .arg(o.value(QStringLiteral("criterion")).toInt())
                       .arg(o.value(QStringLiteral("first")).toInt())
                       .arg(o.value(QStringLiteral("last")).toInt())
                       .arg(o.value(QStringLiteral("signal")).toInt());
    }
    QCOMPARE(printed, expected);
    if (QTest::currentDataTag() == QLatin1String("run across a hole")) {
        // Subgroups 2 … 12 of the card, the switched-off 7th among them, keep their numbers.
        QCOMPARE(printed, (QStringList{QStringLiteral("1:14-14@14"), QStringLiteral("2:2-12@11")}));
    }
    if (QTest::currentDataTag() == QLatin1String("spirit card (not examined)"))
        QVERIFY(printed.isEmpty());
}

void TestCliCriteria::offLeavesTheOutputAlone()
{
    const QString file = writeRunCard();
    const CliResult r = run({QStringLiteral("calc"), file, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    // Without --criteria and with no user settings, the JSON has no criteria member and the text
    // has no criteria lines.
    QVERIFY(!QJsonDocument::fromJson(r.out).object().contains(QStringLiteral("criteria")));
    const CliResult text = run({QStringLiteral("calc"), file});
    QVERIFY(!QString::fromUtf8(text.out).contains(QStringLiteral("Критери")));
}

void TestCliCriteria::userSettingsTurnItOn()
{
    // CheckSpecialCauses turns the check on without --criteria; with SpecialCauseCriteria=2 the
    // finding of criterion 1 at 14 is left out, as the assertion below expects.
    const QByteArray ini = "[General]\nCheckSpecialCauses=1\nSpecialCauseCriteria=2\n";
    writeUserSettings(ini);
    const QString file = writeRunCard();
    const CliResult r = run({QStringLiteral("calc"), file, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray criteria =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("criteria")).toArray();
    QCOMPARE(criteria.size(), 1); // criterion 2 only, as chosen
    QCOMPARE(criteria.at(0).toObject().value(QStringLiteral("criterion")).toInt(), 2);

    const CliResult text = run({QStringLiteral("calc"), file});
    // When the check comes from the settings, the text heading names the chosen criteria in
    // parentheses.
    QVERIFY2(QString::fromUtf8(text.out).contains(
                 QStringLiteral("Критерии особых причин (2):\n  Критерий 2: подгруппы 2–12\n")),
             text.out.constData());

    // Read, never written.
    QFile stored(m_config + QStringLiteral("/Tallyrix/Tallyrix.ini"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // The file is unchanged byte for byte, so the tool only reads it.
    QCOMPARE(stored.readAll(), ini);
}

void TestCliCriteria::summaryLines()
{
    const CliResult r = run({QStringLiteral("calc"), writeRunCard(), QStringLiteral("--criteria")});
    QCOMPARE(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    // A single subgroup is written as "подгруппа 14", and a range as "подгруппы" with an en dash
    // between its ends.
    QVERIFY2(text.contains(QStringLiteral("\nКритерии особых причин:\n"
                                          "  Критерий 1: подгруппа 14\n"
                                          "  Критерий 2: подгруппы 2–12\n")),
             qPrintable(text));

    const CliResult spirit =
        run({QStringLiteral("calc"), exampleCard(QStringLiteral("spirit.crd2")),
             QStringLiteral("--criteria")});
    // For a card type that is not examined, the summary says so on the criteria line instead of
    // listing findings.
    QVERIFY(QString::fromUtf8(spirit.out)
                .contains(QStringLiteral(
                    "Критерии особых причин: не проверяются для этого типа карты\n")));
}

QTEST_APPLESS_MAIN(TestCliCriteria)
#include "tst_cli_criteria.moc"
