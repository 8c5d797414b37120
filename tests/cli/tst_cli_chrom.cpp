// shewhart-cli chrom: every file printed that could be read (outdated ones too), failures on
// standard error with the program's messages, exit status 2 when any file failed.

#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using fixtures::ChromFileWriter;

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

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
    Run run(const QStringList &AArgs);
    QTemporaryDir m_dir;
    QString m_good, m_old, m_bad;
};

void TestCliChrom::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_good = m_dir.filePath(QStringLiteral("good.chr"));
    QVERIFY(sample().WriteTo(m_good));
    ChromFileWriter old = sample();
    old.SetVersion(13);
    old.SetCalibration(true);
    m_old = m_dir.filePath(QStringLiteral("old.chr"));
    QVERIFY(old.WriteTo(m_old));
    ChromFileWriter bad = sample();
    bad.PatchHeader = [](INFORM_CHROM &h) { h.set_iChrom_Ident(5000); };
    m_bad = m_dir.filePath(QStringLiteral("bad.chr"));
    QVERIFY(bad.WriteTo(m_bad));
}

Run TestCliChrom::run(const QStringList &AArgs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SHEWHART_CLI_PATH), AArgs);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestCliChrom::json()
{
    const Run r = run({QStringLiteral("chrom"), m_good, m_old, QStringLiteral("--json")});
    QCOMPARE(r.status, 2); // the outdated file
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray files = doc.array();
    QCOMPARE(files.size(), 2);
    const QJsonObject f = files.at(0).toObject();
    QCOMPARE(f.value(QStringLiteral("File")).toString(), m_good);
    QCOMPARE(f.value(QStringLiteral("FileName")).toString(), QStringLiteral("good.chr"));
    QCOMPARE(f.value(QStringLiteral("Version")).toInt(), 14);
    QCOMPARE(f.value(QStringLiteral("Outdated")).toBool(), false);
    QCOMPARE(f.value(QStringLiteral("DateTime")).toString(), QStringLiteral("2024-03-01T13:00:00"));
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
    const QJsonObject stray = comps.at(2).toObject();
    QCOMPARE(stray.value(QStringLiteral("Name")).toString(), QStringLiteral("Метанол"));
    QCOMPARE(stray.value(QStringLiteral("Conc1")).toDouble(), 3.0);
    QVERIFY(stray.value(QStringLiteral("Area")).isNull());

    const QJsonObject old = files.at(1).toObject();
    QCOMPARE(old.value(QStringLiteral("Version")).toInt(), 13);
    QCOMPARE(old.value(QStringLiteral("Outdated")).toBool(), true);
    QCOMPARE(old.value(QStringLiteral("Calibration")).toBool(), true);
    QCOMPARE(r.err, m_old + QStringLiteral("\nВерсия формата хроматограммы не совпадает(устарел), "
                                           "необходима переобработка в Vantelor\n"));
}

void TestCliChrom::text()
{
    const Run r = run({QStringLiteral("chrom"), m_good});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    QVERIFY(r.out.contains(QStringLiteral("Версия формата:        14\n")));
    QVERIFY(r.out.contains(QStringLiteral("2024-03-01T13:00:00 (45352.541666666664)")));
    QVERIFY(r.out.contains(QStringLiteral("Пиков:                 3\n")));
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const auto row = std::find_if(lines.begin(), lines.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Этанол "));
    });
    QVERIFY(row != lines.end());
    QCOMPARE(row->split(QLatin1Char(' '), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("Этанол"), QStringLiteral("0.75"), QStringLiteral("0.5"),
                          QStringLiteral("75"), QStringLiteral("7.5"), QStringLiteral("4.25")}));
}

void TestCliChrom::failuresGoToStandardError()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.chr"));
    const Run r = run({QStringLiteral("chrom"), missing, m_bad, m_good, QStringLiteral("--json")});
    QCOMPARE(r.status, 2);
    const QJsonArray files = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).toObject().value(QStringLiteral("File")).toString(), m_good);
    QCOMPARE(r.err,
             QStringLiteral("Невозможно открыть файл ") + missing +
                 QStringLiteral(" Возможно он используется другой программой (VantelorWin)\n") +
                 m_bad + QStringLiteral("\nОшибка приема хроматограммы\n"));
}

void TestCliChrom::wrongCalls()
{
    QCOMPARE(run({QStringLiteral("chrom")}).status, 1);
    QCOMPARE(run({QStringLiteral("chrom"), m_good, QStringLiteral("--xml")}).status, 1);
}

QTEST_APPLESS_MAIN(TestCliChrom)
#include "tst_cli_chrom.moc"
