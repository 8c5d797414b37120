// Both programs print the project's one version number (project(VERSION) in CMake, through the
// generated shewhart_version.h) for --version, as a package's scripts and users ask for it.

#include "cli/cli_runner.h"
#include "shewhart_version.h"

#include <QRegularExpression>
#include <QtTest>

class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void versionPrinted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shewhart-cli") << QStringLiteral(SHEWHART_CLI_PATH)
                                      << QStringLiteral("shewhart-cli " SHEWHART_VERSION);
#ifdef SHEWHART_GUI_PATH
        QTest::newRow("shewhart") << QStringLiteral(SHEWHART_GUI_PATH)
                                  << QStringLiteral(SHEWHART_PROGRAM_NAME " " SHEWHART_VERSION);
#endif
    }
    void versionPrinted()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(QStringLiteral(SHEWHART_VERSION))
                    .hasMatch());
        clitest::CliOptions options;
        options.program = program;
        // No display at all: a package's scripts ask for the version anywhere.
        options.unsetEnv = QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                       QStringLiteral("WAYLAND_DISPLAY")};
        const clitest::CliResult r = clitest::runCli({QStringLiteral("--version")}, options);
        QCOMPARE(r.exitCode, 0); // finished, not crashed, and succeeded
        QCOMPARE(r.outText().trimmed(), expected);
    }
};

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
