// Both programs print the project's version (project(VERSION) in CMake with the commit it was
// built from, through the generated shewhart_version.h) for --version and -v, and their usage
// for --help, as a package's scripts and users ask for them: anywhere, with no display at all.
// The window program started without a display says so in Russian and exits, never aborts.

#include "cli/cli_runner.h"
#include "shewhart_version.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// No display at all, no platform chosen.
clitest::CliOptions noDisplay(const QString &AProgram)
{
    clitest::CliOptions options;
    options.program = AProgram;
    options.unsetEnv = QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                   QStringLiteral("WAYLAND_DISPLAY")};
    return options;
}

} // namespace

class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void versionPrinted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        for (const char *option : {"--version", "-v"}) {
            QTest::addRow("shewhart-cli %s", option)
                << QStringLiteral(SHEWHART_CLI_PATH) << QString::fromLatin1(option)
                << QStringLiteral("shewhart-cli " SHEWHART_BUILD_VERSION);
#ifdef SHEWHART_GUI_PATH
            QTest::addRow("shewhart %s", option)
                << QStringLiteral(SHEWHART_GUI_PATH) << QString::fromLatin1(option)
                << QStringLiteral(SHEWHART_PROGRAM_NAME " " SHEWHART_BUILD_VERSION);
#endif
        }
    }
    void versionPrinted()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // The release number, then (in a build from git) the commit's date and short hash.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d+\\.\\d+\\.\\d+(\\+git\\d{8}\\.\\d{6}\\.[0-9a-f]{7,})?$"))
                     .match(QStringLiteral(SHEWHART_BUILD_VERSION))
                     .hasMatch(),
                 SHEWHART_BUILD_VERSION);
        QVERIFY(
            QStringLiteral(SHEWHART_BUILD_VERSION).startsWith(QStringLiteral(SHEWHART_VERSION)));
        const clitest::CliResult r = clitest::runCli({option}, noDisplay(program));
        QCOMPARE(r.exitCode, 0); // finished, not crashed, and succeeded
        QCOMPARE(r.outText().trimmed(), expected);
    }

    void helpWithoutDisplay_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected"); // a part of the usage
        QTest::newRow("shewhart-cli --help")
            << QStringLiteral(SHEWHART_CLI_PATH) << QStringLiteral("--help")
            << QStringLiteral("shewhart-cli calc CARD.crd2");
#ifdef SHEWHART_GUI_PATH
        for (const char *option : {"--help", "-h"}) {
            QTest::addRow("shewhart %s", option)
                << QStringLiteral(SHEWHART_GUI_PATH) << QString::fromLatin1(option)
                << QStringLiteral("shewhart [КАРТА.crd2 | СТАРАЯ.crd]");
        }
#endif
    }
    void helpWithoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        const clitest::CliResult r = clitest::runCli({option}, noDisplay(program));
        QVERIFY2(r.exitCode == 0,
                 qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.errText())));
        QVERIFY2(r.outText().startsWith(QStringLiteral("Использование:")), r.out.constData());
        QVERIFY2(r.outText().contains(expected), r.out.constData());
    }

    // A real start without a display: a clear message and a plain failure, not an abort inside
    // the toolkit.
    void startWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("a card") << QStringList{clitest::exampleCard(QStringLiteral("xcard.crd2"))};
    }
    void startWithoutDisplay()
    {
#ifndef SHEWHART_GUI_PATH
        QSKIP("built without the window program");
#else
        QFETCH(QStringList, args);
        QTemporaryDir home;
        clitest::CliOptions options = noDisplay(QStringLiteral(SHEWHART_GUI_PATH));
        options.home = home.path();
        const clitest::CliResult r = clitest::runCli(args, options);
        QVERIFY2(r.exitCode == 1,
                 qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.errText())));
        QVERIFY2(r.errText().contains(QStringLiteral("нет графического дисплея")),
                 r.err.constData());
#endif
    }

    void wrongOptionOfTheWindowProgram()
    {
#ifndef SHEWHART_GUI_PATH
        QSKIP("built without the window program");
#else
        const clitest::CliResult r = clitest::runCli({QStringLiteral("--frobnicate")},
                                                     noDisplay(QStringLiteral(SHEWHART_GUI_PATH)));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.errText().contains(QStringLiteral("Неизвестный параметр: --frobnicate")),
                 r.err.constData());
#endif
    }
};

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
