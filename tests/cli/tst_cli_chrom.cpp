// shewhart-cli chrom: every file printed that could be read (outdated ones too), failures on
// standard error with the program's messages, exit status 2 when any file failed.

#include "cli/cli_runner.h"
#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using clitest::CliResult;
using fixtures::ChromFileWriter;

namespace {

ChromFileWriter sample()
{
    ChromFileWriter w;
    w.SetDateTime(45352.5 + 1.0 / 24); // 2024-03-01 13:00
    w.SetConcNames(QStringLiteral("Конц., мг/дм3"), QStringLiteral("Доля, %"));
    w.AddPeak(0, 0.5, 1.0, 0.1); // an unidentified peak first
    w.AddIdentified(QStringLiteral("Метанол"), 12.5, 1.25, 3.5, 250.0, 25.0);
    w.AddIdentified(QStringLiteral("Этанол"), 0.75, 0.5, 4.25, 75.0, 7.5);
    w.AddResult(0, 7, 3.0, 4.0); // its peak lies outside the table
    return w;
}

} // namespace

class TestCliChrom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void json();
    void text();
    void failuresGoToStandardError();
    void wrongCalls();

private:
    CliResult run(const QStringList &AArgs);
    // m_dir lives for the whole test run, so the three files written once by initTestCase are
    // shared by every slot; the directory is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // m_good is the current-format sample, m_old the same sample marked with version 13 and
    // calibration, and m_bad the sample with a patched header that chrom cannot accept.
    QString m_good, m_old, m_bad;
};

void TestCliChrom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = m_dir.filePath(QStringLiteral("good.chr"));
    QVERIFY(sample().WriteTo(m_good));
    ChromFileWriter old = sample();
    // The good file reports version 14 in json(), so a file at 13 is reported as Outdated; it is
    // still printed, but it makes the exit status 2.
    old.SetVersion(13);
    old.SetCalibration(true);
    m_old = m_dir.filePath(QStringLiteral("old.chr"));
    QVERIFY(old.WriteTo(m_old));
    ChromFileWriter bad = sample();
    // PatchHeader edits the header after the writer has built it; the changed identifier makes the
    // file unreadable, so failuresGoToStandardError expects it only on standard error and never in
    // the JSON array.
    bad.PatchHeader = [](INFORM_CHROM &h) { h.set_iChrom_Ident(5000); };
    m_bad = m_dir.filePath(QStringLiteral("bad.chr"));
    QVERIFY(bad.WriteTo(m_bad));
}

CliResult TestCliChrom::run(const QStringList &AArgs)
{
    clitest::CliOptions options;
    // home points at the temporary folder, so any user settings the tool reads come from there and
    // not from the machine running the test.
    options.home = m_dir.path();
    // With TZ fixed to UTC, the day number 45352.5 + 1/24 is always printed as 13:00:00, whatever
    // the zone of the machine.
    options.env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return clitest::runCli(AArgs, options);
}

void TestCliChrom::json()
{
    // Both files are readable and both are printed, but the outdated one alone makes the status 2.
    const CliResult r = run({QStringLiteral("chrom"), m_good, m_old, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 2); // the outdated file
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray files = doc.array();
    QCOMPARE(files.size(), 2);
    const QJsonObject f = files.at(0).toObject();
    QCOMPARE(f.value(QStringLiteral("File")).toString(), m_good);
    QCOMPARE(f.value(QStringLiteral("FileName")).toString(), QStringLiteral("good.chr"));
    QCOMPARE(f.value(QStringLiteral("Version")).toInt(), 14);
    QCOMPARE(f.value(QStringLiteral("Outdated")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("DateTime")).toString(), QStringLiteral("2024-03-01T13:00:00"));
    // The day count goes out unrounded; the exact double written by sample() comes back as it was
    // written.
    QCOMPARE(f.value(QStringLiteral("DateTimeDays")).toDouble(), 45352.5 + 1.0 / 24);
    QCOMPARE(f.value(QStringLiteral("Calibration")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("ConcName1")).toString(), QStringLiteral("Конц., мг/дм3"));
    QCOMPARE(f.value(QStringLiteral("ConcName2")).toString(), QStringLiteral("Доля, %"));
    QCOMPARE(f.value(QStringLiteral("PeakCount")).toInt(), 3);
    const QJsonArray comps = f.value(QStringLiteral("Components")).toArray();
    QCOMPARE(comps.size(), 3);
    const QJsonObject ethanol = comps.at(1).toObject();
    QCOMPARE(ethanol.value(QStringLiteral("Name")).toString(), QStringLiteral("Этанол"));
    QCOMPARE(ethanol.value(QStringLiteral("Conc1")).toDouble(), 0.75);
    QCOMPARE(ethanol.value(QStringLiteral("Conc2")).toDouble(), 0.5);
    QCOMPARE(ethanol.value(QStringLiteral("Area")).toDouble(), 75.0);
    QCOMPARE(ethanol.value(QStringLiteral("Height")).toDouble(), 7.5);
    QCOMPARE(ethanol.value(QStringLiteral("RetTime")).toDouble(), 4.25);
    // The third component is the result row whose peak index lies beyond the table: it has a name
    // and Conc1 = 3.0, but no peak values, so Area is JSON null.
    const QJsonObject stray = comps.at(2).toObject();
    QCOMPARE(stray.value(QStringLiteral("Name")).toString(), QStringLiteral("Метанол"));
    QCOMPARE(stray.value(QStringLiteral("Conc1")).toDouble(), 3.0);
    QVERIFY(stray.value(QStringLiteral("Area")).isNull());

    const QJsonObject old = files.at(1).toObject();
    QCOMPARE(old.value(QStringLiteral("Version")).toInt(), 13);
    QCOMPARE(old.value(QStringLiteral("Outdated")).toBool(), true);
    QCOMPARE(old.value(QStringLiteral("Calibration")).toBool(), true);
    // The message for a failed or outdated file is the file path on one line and the reason on the
    // next.
    QCOMPARE(r.errText(),
             m_old + QStringLiteral("\nВерсия формата хроматограммы не совпадает(устарел), "
                                    "необходима переобработка в Vantelor\n"));
}

void TestCliChrom::text()
{
    // Text output is the default when --json is absent; a current file gives status 0 and nothing
    // on standard error.
    const CliResult r = run({QStringLiteral("chrom"), m_good});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.errText(), QString());
    QVERIFY(r.outText().contains(QStringLiteral("Версия формата:        14\n")));
    // The date is followed by the raw day count in full precision: 45352.5 + 0.041666… =
    // 45352.541666666664.
    QVERIFY(r.outText().contains(QStringLiteral("2024-03-01T13:00:00 (45352.541666666664)")));
    QVERIFY(r.outText().contains(QStringLiteral("Пиков:                 3\n")));
    const QStringList lines = r.outText().split(QLatin1Char('\n'));
    const auto row = std::find_if(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Этанол "));
    });
    QVERIFY(row != lines.end());
    // Splitting on spaces with SkipEmptyParts ignores the column padding; 75.0 prints as "75" and
    // the retention time comes last.
    QCOMPARE(row->split(QLatin1Char(' '), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("Этанол"), QStringLiteral("0.75"), QStringLiteral("0.5"),
                          QStringLiteral("75"), QStringLiteral("7.5"), QStringLiteral("4.25")}));
}

void TestCliChrom::failuresGoToStandardError()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.chr"));
    const CliResult r =
        run({QStringLiteral("chrom"), missing, m_bad, m_good, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 2);
    const QJsonArray files = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("File")).toString(), m_good);
    QCOMPARE(r.errText(),
             QStringLiteral("Невозможно открыть файл ") + missing +
                 QStringLiteral(" Возможно он используется другой программой (VantelorWin)\n") +
                 m_bad + QStringLiteral("\nОшибка приема хроматограммы\n"));
}

void TestCliChrom::wrongCalls()
{
    // A call with no file, or with an unknown option such as --xml, exits with 1, apart from the 2
    // kept for files that could not be read.
    QCOMPARE(run({QStringLiteral("chrom")}).exitCode, 1);
    QCOMPARE(run({QStringLiteral("chrom"), m_good, QStringLiteral("--xml")}).exitCode, 1);
}

QTEST_APPLESS_MAIN(TestCliChrom)
#include "tst_cli_chrom.moc"
