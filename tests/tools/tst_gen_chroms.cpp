// tools/gen_chroms, the generator of chromatogram folders, as a user calls it: its usage for
// --help, and options it does not know refused with the usage instead of taken for a folder.

#include "cli/cli_runner.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built gen_chroms binary as a child process, each test in a fresh temporary folder, and
// checks its exit code, stdout, stderr and what it left on disk.
class TestGenChroms : public QObject
{
    Q_OBJECT

private slots:
    void help_data();
    void help();
    void unknownOptionsAreRefused_data();
    void unknownOptionsAreRefused();
    void writesAFolder();

private:
    // The working folder is the test's temporary folder, so a relative OUTPUT_FOLDER such as "out"
    // is created inside it and removed with it.
    clitest::CliResult run(const QStringList &AArgs, const QString &AWorkingDir) const
    {
        clitest::CliOptions options;
        options.program = QStringLiteral(GEN_CHROMS_PATH);
        options.workingDir = AWorkingDir;
        return clitest::runCli(AArgs, options);
    }
};

void TestGenChroms::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("-h") << QStringLiteral("-h");
}

void TestGenChroms::help()
{
    QFETCH(QString, option);
    QTemporaryDir dir;
    const clitest::CliResult r = run({option}, dir.path());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.outText().startsWith(QStringLiteral("usage: gen_chroms OUTPUT_FOLDER")),
             r.out.constData());
    QVERIFY(r.outText().contains(QStringLiteral("--points=MIN-MAX")));
    // The listing includes hidden entries, so an empty list proves --help created nothing at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestGenChroms::unknownOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    // clang-format off
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"}        << "unknown option --frobnicate";
    // gen_chroms checks every argument for unknown options before taking any as positional, so an
    // option after the folder is refused too, and --seed is not --seeds.
    QTest::newRow("after the folder")    << QStringList{"out", "5", "--seed"}  << "unknown option --seed";
    QTest::newRow("short option")        << QStringList{"-x", "out"}           << "unknown option -x";
    // Only the prefix "--points=" is recognised, so a bare --points is an unknown option rather
    // than a malformed range.
    QTest::newRow("--points without =")  << QStringList{"out", "--points"}     << "unknown option --points";
    // "many" does not start with "-", so it passes the option check and fails only when parsed as
    // COUNT.
    QTest::newRow("count not a number")  << QStringList{"out", "many"}         << "COUNT and SEED must be non-negative whole numbers";
    // clang-format on
}

void TestGenChroms::unknownOptionsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const clitest::CliResult r = run(args, dir.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    // Only the first stderr line is compared; the usage follows it and is checked separately.
    QCOMPARE(r.errText().section(QLatin1Char('\n'), 0, 0), problem);
    QVERIFY2(r.errText().contains(QStringLiteral("usage: gen_chroms")), r.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestGenChroms::writesAFolder()
{
    QTemporaryDir dir;
    const clitest::CliResult r = run({QStringLiteral("out"), QStringLiteral("3"),
                                      QStringLiteral("7"), QStringLiteral("--points=20-30")},
                                     dir.path());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // COUNT 3 with short signals keeps the run quick; the check asks for at least three files, not
    // an exact count.
    QVERIFY(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size() >= 3);
}

QTEST_GUILESS_MAIN(TestGenChroms)
#include "tst_gen_chroms.moc"
