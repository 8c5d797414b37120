// shewhart-cli status -o: the overview's report written as a file beside the table, the exit
// status still that of the cards; an unknown format is a wrong call and writes nothing.

#include "cli/cli_runner.h"
#include "fixtures/overview_cards.h"
#include "test_common.h"

#include <QDir>

// Runs the status command with -o once per output name, on a gas card whose last value, 14.0,
// stands apart from four values near 10. A known format is expected to give exit 3 and the "Вне
// границ" text in the table. An unknown one gives exit 1 and no file.
class TestCliStatusReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void writesTheReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("pdf") << QStringLiteral("out.pdf") << 3 << QByteArray("%PDF");
        QTest::newRow("html") << QStringLiteral("out.html") << 3 << QByteArray("<");
        // The empty start is also this row's flag that no file may exist at the target afterwards.
        QTest::newRow("unknown format") << QStringLiteral("out.abc") << 1 << QByteArray();
    }

    void writesTheReport()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QByteArray, start);
        // Each row gets its own chromatogram folder and card, prefixed by the output name, so rows
        // sharing m_dir never collide.
        const QString folder = m_dir.filePath(QStringLiteral("chroms_") + name);
        QList<double> values{9.8, 10.2, 9.9, 10.1, 14.0};
        QVERIFY(fixtures::writeOverviewFolder(folder, values));
        const QString card = folder + QStringLiteral(".crd2");
        QVERIFY(fixtures::writeOverviewGasCard(card, folder, 10, 1));
        const QString output = m_dir.filePath(name);

        clitest::CliOptions options;
        options.home = m_dir.path();
        const clitest::CliResult r = clitest::runCli(
            {QStringLiteral("status"), card, QStringLiteral("-o"), output}, options);
        QVERIFY2(r.exitCode == status, r.err.constData());
        const QByteArray written = testutil::readFile(output);
        // The file must exist exactly when a start is given, so the unknown format must leave
        // nothing behind, not even an empty file.
        QCOMPARE(QFileInfo::exists(output), !start.isEmpty());
        if (!start.isEmpty()) {
            // trimmed() lets blanks before the first byte pass, so an html page that opens with a
            // newline still matches "<".
            QVERIFY(written.trimmed().startsWith(start));
            QVERIFY(r.outText().contains(QStringLiteral("Вне границ")));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCliStatusReport)
#include "tst_cli_status_report.moc"
