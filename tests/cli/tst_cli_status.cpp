// shewhart-cli status: the state of each card, the exit codes, the JSON rows, and that it
// writes nothing (a card that deletes surplus chromatograms deletes none here).

#include "card/date_time.h"
#include "cli/cli_runner.h"
#include "fixtures/overview_cards.h"
#include "test_common.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using clitest::CliResult;

// All tests share m_dir for cards and home, and each one gives its folders and cards distinct
// names.
class TestCliStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stateOfOneCard_data();
    void stateOfOneCard();
    void errors_data();
    void errors();
    void folderWorstFirstAsText();
    void autoDeleteCardDeletesNothing();
    void wrongCalls_data();
    void wrongCalls();
    void noCardFound_data();
    void noCardFound();
    void namedPipeIsSaidToBeOne();
    void exampleGasCardIsComputedAsSaved();

private:
    CliResult run(const QStringList &AArgs);
    QString gasCard(const QString &AName, const QList<double> &AValues);

    QTemporaryDir m_dir;
};

void TestCliStatus::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

CliResult TestCliStatus::run(const QStringList &AArgs)
{
    // The user's settings: a folder of our own, with the special-cause check off.
    clitest::CliOptions options;
    options.home = m_dir.path();
    return clitest::runCli(AArgs, options);
}

// Writes AValues as a folder named AName and a gas card AName.crd2 beside it, built with the same
// fixed arguments each time. Returns an empty string on failure.
QString TestCliStatus::gasCard(const QString &AName, const QList<double> &AValues)
{
    const QString folder = m_dir.filePath(AName);
    if (!fixtures::writeOverviewFolder(folder, AValues))
        return {};
    const QString card = folder + QStringLiteral(".crd2");
    return fixtures::writeOverviewGasCard(card, folder, 10, 1) ? card : QString();
}

void TestCliStatus::stateOfOneCard_data()
{
    // Each row gives the values, whether --criteria is passed, the state text and its key, and the
    // exit code.
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("criteria");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("status");

    // Centre line 10, warning limits 10 ± 2, action limits 10 ± 3 (σ0 = 1).
    QTest::newRow("normal") << fixtures::steadyOverviewValues(12) << true
                            << QStringLiteral("В норме") << QStringLiteral("normal") << 0;
    // Ten steady values, then 12.5: beyond the warning limit 12 but inside the action limit 13, so
    // exit 3.
    QTest::newRow("warning") << (fixtures::steadyOverviewValues(10) << 12.5) << false
                             << QStringLiteral("Предупреждение") << QStringLiteral("warning") << 3;
    // 13.5 lies beyond 13, the action limit.
    QTest::newRow("action") << (fixtures::steadyOverviewValues(10) << 13.5) << false
                            << QStringLiteral("Вне границ") << QStringLiteral("action") << 3;
    // Six steady values, then nine at 10.4, all above the centre line yet inside the warning
    // limits. The row passes --criteria so that this run counts.
    QTest::newRow("special causes")
        << (fixtures::steadyOverviewValues(6) << QList<double>(9, 10.4)) << true
        << QStringLiteral("Особые причины") << QStringLiteral("special-causes") << 3;
    // Two values are too few for a state, and that also gives exit 3.
    QTest::newRow("few data") << QList<double>{10.0, 10.2} << false << QStringLiteral("Мало данных")
                              << QStringLiteral("few-data") << 3;
}

void TestCliStatus::stateOfOneCard()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, criteria);
    QFETCH(QString, state);
    QFETCH(QString, key);
    QFETCH(int, status);
    const QString card =
        gasCard(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'), values);
    QVERIFY(!card.isEmpty());
    QStringList args{QStringLiteral("status"), card, QStringLiteral("--json")};
    if (criteria)
        args << QStringLiteral("--criteria");
    const CliResult r = run(args);
    // Shows both streams when the exit code differs from the expected one.
    QVERIFY2(r.exitCode == status, qPrintable(r.outText() + r.errText()));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(doc.isArray());
    QCOMPARE(doc.array().size(), 1);
    const QJsonObject row = doc.array().first().toObject();
    // QJsonObject::keys() returns the keys sorted, so this list pins the exact set of fields in a
    // row, no more and no fewer.
    QCOMPARE(row.keys(), (QStringList{"CardType", "CardTypeName", "CompName", "File", "Laboratory",
                                      "LastDateTime", "LastValue", "Method", "Parametr", "Reason",
                                      "State", "StateKey", "SubGroupCount"}));
    QCOMPARE(row.value("State").toString(), state);
    QCOMPARE(row.value("StateKey").toString(), key);
    QCOMPARE(row.value("File").toString(), card);
    QCOMPARE(row.value("CompName").toString(), fixtures::kOverviewComp);
    QCOMPARE(row.value("CardType").toInt(), 4);
    // Reason is empty exactly when the state is normal.
    QCOMPARE(row.value("Reason").toString().isEmpty(), key == QLatin1String("normal"));
    // For a few-data card the count, the last value and the last time are not checked.
    if (key != QLatin1String("few-data")) {
        QCOMPARE(row.value("SubGroupCount").toInt(), int(values.size()));
        QCOMPARE(row.value("LastValue").toDouble(), values.last());
        // The last time is the day of the last chromatogram, printed in ISO 8601.
        QCOMPARE(row.value("LastDateTime").toString(),
                 cardtime::ToDateTime(fixtures::overviewChromDays(int(values.size())))
                     .toString(Qt::ISODate));
    }

    // The text table says the same.
    QStringList textArgs = args;
    // The same call without --json must give the same exit code as text.
    textArgs.removeAll(QStringLiteral("--json"));
    const CliResult text = run(textArgs);
    QCOMPARE(text.exitCode, status);
    QVERIFY(text.outText().contains(card));
    // The first output line is the table header, so the second is the card's row, and it begins
    // with the state.
    QVERIFY(text.outText().split(QLatin1Char('\n')).value(1).startsWith(state));
}

void TestCliStatus::errors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Three kinds of broken card: a file that is not valid card XML, a path with no file, and a
    // card whose folder was removed. The reason column holds a fragment of the expected error
    // text.
    QTest::newRow("not a card") << QStringLiteral("garbage") << QStringLiteral("Ошибка");
    QTest::newRow("no such file") << QStringLiteral("missing") << QStringLiteral("не найден");
    QTest::newRow("folder gone") << QStringLiteral("folder") << QStringLiteral("Папка");
}

void TestCliStatus::errors()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // For the "missing" kind nothing is written at this path.
    QString card = m_dir.filePath(QStringLiteral("error_") + kind + QStringLiteral(".crd2"));
    if (kind == QLatin1String("garbage")) {
        QVERIFY(testutil::writeFile(card, "<?xml version=\"1.0\"?><nothing"));
    } else if (kind == QLatin1String("folder")) {
        card = gasCard(QStringLiteral("error_folder"), fixtures::steadyOverviewValues(6));
        // The card file stays, but the folder it reads from is deleted.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("error_folder"))).removeRecursively());
    }
    // With a card in order beside it: the error decides the exit status.
    const QString good =
        gasCard(QStringLiteral("error_good_") + kind, fixtures::steadyOverviewValues(6));
    const CliResult r = run({QStringLiteral("status"), good, card, QStringLiteral("--json")});
    // One error next to a good card makes the exit code 2.
    QCOMPARE(r.exitCode, 2);
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(rows.size(), 2);
    // The broken card comes first even though it is named second on the command line, since the
    // rows are sorted worst first.
    const QJsonObject first = rows.at(0).toObject();
    QCOMPARE(first.value("StateKey").toString(), QStringLiteral("error"));
    QCOMPARE(first.value("File").toString(), card);
    QVERIFY2(first.value("Reason").toString().contains(reason),
             qPrintable(first.value("Reason").toString()));
    QCOMPARE(rows.at(1).toObject().value("StateKey").toString(), QStringLiteral("normal"));
}

void TestCliStatus::folderWorstFirstAsText()
{
    const QString root = m_dir.filePath(QStringLiteral("tree"));
    // The out card lies in sub, so finding it shows that status searches below the folder it is
    // given.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    QVERIFY(fixtures::writeOverviewFolder(root + QStringLiteral("/ok"),
                                          fixtures::steadyOverviewValues(6)));
    QVERIFY(fixtures::writeOverviewFolder(root + QStringLiteral("/sub/out"),
                                          fixtures::steadyOverviewValues(6) << 14.0));
    QVERIFY(fixtures::writeOverviewGasCard(root + QStringLiteral("/ok.crd2"),
                                           root + QStringLiteral("/ok"), 10, 1));
    QVERIFY(fixtures::writeOverviewGasCard(root + QStringLiteral("/sub/out.crd2"),
                                           root + QStringLiteral("/sub/out"), 10, 1));
    const CliResult r = run({QStringLiteral("status"), root});
    QCOMPARE(r.exitCode, 3);
    const QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header plus one row per card, with empty lines dropped.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("Состояние")));
    // The action card is listed before the normal one.
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Вне границ")));
    QVERIFY(lines.at(1).contains(QStringLiteral("out.crd2")));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("В норме")));
}

void TestCliStatus::autoDeleteCardDeletesNothing()
{
    const QString folder = m_dir.filePath(QStringLiteral("autodelete/chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(12)));
    const QString card = m_dir.filePath(QStringLiteral("autodelete/card.crd2"));
    QVERIFY(fixtures::writeOverviewAutoDeleteCard(card, folder, 3));
    const QByteArray before = testutil::readFile(card);
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    // All twelve chromatogram files exist before the run.
    QCOMPARE(names.size(), 12);

    const CliResult r = run({QStringLiteral("status"), card});
    // Either a normal or a non-normal state is accepted; what matters here is what stays on disk.
    QVERIFY2(r.exitCode == 0 || r.exitCode == 3, qPrintable(r.outText() + r.errText()));
    QVERIFY(!r.outText().contains(QStringLiteral("Ошибка")));
    // The chromatogram list, the card's bytes and the list of files beside the card must all be
    // unchanged. So status neither deleted files, saved the card, nor left any other file.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), names);
    QCOMPARE(testutil::readFile(card), before);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("autodelete"))).entryList(QDir::Files),
             QStringList{QStringLiteral("card.crd2")});
}

void TestCliStatus::wrongCalls_data()
{
    QTest::addColumn<QStringList>("args");
    // Each call must be refused: no card named, only an option, or an unknown option.
    QTest::newRow("nothing named") << QStringList{QStringLiteral("status")};
    QTest::newRow("only an option") << QStringList{QStringLiteral("status"), "--json"};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("status"), "--pdf", "x"};
}

void TestCliStatus::wrongCalls()
{
    QFETCH(QStringList, args);
    const CliResult r = run(args);
    // Exit 1, with nothing on standard output and a message on standard error that names the
    // command.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.errText().contains(QStringLiteral("status")));
}

void TestCliStatus::noCardFound_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("withCard"); // another source with a card in order beside it
    QTest::newRow("text") << false << false;
    QTest::newRow("json") << true << false;
    QTest::newRow("beside a card in order") << false << true;
}

// An empty folder (an unmounted mount point looks the same) is not "all in order" to a script:
// no card found there is exit 2, said on standard error.
void TestCliStatus::noCardFound()
{
    QFETCH(bool, json);
    QFETCH(bool, withCard);
    // Both flags go into the folder name, so each row gets its own empty folder.
    const QString empty = m_dir.filePath(QStringLiteral("empty_%1_%2").arg(json).arg(withCard));
    QVERIFY(QDir().mkpath(empty));
    QStringList args{QStringLiteral("status"), empty};
    // The good card does not rescue the run: an empty folder still gives exit 2.
    if (withCard)
        args << gasCard(QStringLiteral("empty_good"), fixtures::steadyOverviewValues(6));
    if (json)
        args << QStringLiteral("--json");
    const CliResult r = run(args);
    QVERIFY2(r.exitCode == 2, qPrintable(r.outText() + r.errText()));
    QVERIFY2(r.errText().contains(
                 QStringLiteral("В папке %1 не найдено ни одной карты (*.crd2)").arg(empty)),
             r.err.constData());
    // With --json, standard output is an empty array.
    if (json)
        QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 0);
}

void TestCliStatus::namedPipeIsSaidToBeOne()
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.crd2"));
    // Mode 0644; mkfifo must return 0. Opening a FIFO for reading waits for a writer, and the
    // expected reason calls the path a named pipe rather than a file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const CliResult r = run({QStringLiteral("status"), fifo, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 2);
    const QJsonObject row = QJsonDocument::fromJson(r.out).array().first().toObject();
    QCOMPARE(row.value("StateKey").toString(), QStringLiteral("error"));
    QCOMPARE(row.value("Reason").toString(),
             QStringLiteral("Файл карты %1: это именованный канал (FIFO), а не файл").arg(fifo));
}

// examples/gas.crd2 names a folder of another machine and does not follow it.
void TestCliStatus::exampleGasCardIsComputedAsSaved()
{
    const CliResult r =
        run({QStringLiteral("status"), clitest::exampleCard("gas.crd2"), QStringLiteral("--json")});
    const QJsonObject row = QJsonDocument::fromJson(r.out).array().first().toObject();
    QVERIFY2(row.value("StateKey").toString() != QLatin1String("error"),
             qPrintable(row.value("Reason").toString()));
    // The example card holds 30 subgroups as saved.
    QCOMPARE(row.value("SubGroupCount").toInt(), 30);
    // Either state is accepted; only an error would fail this test.
    QVERIFY(r.exitCode == 0 || r.exitCode == 3);
}

QTEST_GUILESS_MAIN(TestCliStatus)
#include "tst_cli_status.moc"
