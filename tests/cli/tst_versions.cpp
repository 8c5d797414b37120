// Both programs print the project's one version number (project(VERSION) in CMake, through the
// generated shewhart_version.h) for --version, as a package's scripts and users ask for it.

#include "shewhart_version.h"

#include <QProcess>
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
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display at all: a package's scripts ask for the version anywhere.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), expected);
    }
};

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
