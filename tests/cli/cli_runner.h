#pragma once
// The tests of tests/cli run the built programs as separate processes through one runner: its
// options (environment, working folder, standard input, time limit) and one result type (exit
// code, standard output and standard error as bytes, with their UTF-8 text at hand).

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace clitest {

struct CliResult
{
    int exitCode = -1; // -1: not started, not finished in time, or crashed
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct CliOptions
{
#ifdef SHEWHART_CLI_PATH
    QString program = QStringLiteral(SHEWHART_CLI_PATH);
#else
    QString program;
#endif
    // The user of the run: HOME, and XDG_CONFIG_HOME as its "config" folder (the tool reads the
    // user's settings there); empty leaves both as they are.
    QString home;
    QMap<QString, QString> env; // set on top of the system environment (and of home)
    QStringList unsetEnv;       // taken out of it
    QString workingDir;         // empty: the test's own
    QByteArray input;           // standard input, closed after it
    int timeoutMs = 60000;
    // Run as the ordinary user "nobody" (through setpriv) when the tests run as root, since
    // root may write any file; as the test's own user otherwise. See ordinaryUserWhyNot().
    bool ordinaryUser = false;
};

// Why runs as an ordinary user cannot be had here (no setpriv, or a program "nobody" cannot
// reach); empty when they can.
inline QString ordinaryUserWhyNot(const QString &AProgram = CliOptions().program)
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        return {};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return QStringLiteral("setpriv is not installed");
    QProcess p;
    p.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), AProgram, QStringLiteral("--version")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("the user nobody cannot run %1").arg(AProgram);
    return {};
#else
    Q_UNUSED(AProgram);
    return QStringLiteral("ordinary users are tested on Unix only");
#endif
}

inline QProcessEnvironment cliEnvironment(const CliOptions &AOptions)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!AOptions.home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), AOptions.home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   QDir(AOptions.home).filePath(QStringLiteral("config")));
    }
    for (auto it = AOptions.env.cbegin(); it != AOptions.env.cend(); ++it)
        env.insert(it.key(), it.value());
    for (const QString &name : AOptions.unsetEnv)
        env.remove(name);
    return env;
}

inline CliResult runCli(const QStringList &AArgs, const CliOptions &AOptions = {})
{
    QProcess p;
    p.setProcessEnvironment(cliEnvironment(AOptions));
    if (!AOptions.workingDir.isEmpty())
        p.setWorkingDirectory(AOptions.workingDir);
#ifdef Q_OS_UNIX
    if (AOptions.ordinaryUser && ::geteuid() == 0) {
        p.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), AOptions.program} +
                    AArgs);
    } else {
        p.start(AOptions.program, AArgs);
    }
#else
    p.start(AOptions.program, AArgs);
#endif
    CliResult r;
    if (!p.waitForStarted(AOptions.timeoutMs))
        return r;
    if (!AOptions.input.isEmpty())
        p.write(AOptions.input);
    p.closeWriteChannel();
    if (!p.waitForFinished(AOptions.timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A card of examples/ in the sources.
inline QString exampleCard(const QString &AName)
{
    return QStringLiteral(SHEWHART_SOURCE_DIR "/examples/") + AName;
}

} // namespace clitest
