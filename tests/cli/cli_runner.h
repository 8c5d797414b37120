#pragma once
// The tests of tests/cli run the built programs as separate processes through one runner: its
// options (environment, working folder, standard input, time limit) and one result type (exit
// code, standard output and standard error as bytes, with their UTF-8 text at hand).

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
    QString program = QStringLiteral(SHEWHART_CLI_PATH);
    // The user of the run: HOME, and XDG_CONFIG_HOME as its "config" folder (the tool reads the
    // user's settings there); empty leaves both as they are.
    QString home;
    QMap<QString, QString> env; // set on top of the system environment (and of home)
    QStringList unsetEnv;       // taken out of it
    QString workingDir;         // empty: the test's own
    QByteArray input;           // standard input, closed after it
    int timeoutMs = 60000;
};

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
    p.start(AOptions.program, AArgs);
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
