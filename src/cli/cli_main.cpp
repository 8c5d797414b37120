// shewhart-cli: the card program without a window, for scripts and machines without a display.
// The subcommands live in their own files (cli_calc.cpp, cli_import.cpp, …) and register
// themselves; this file only picks one and gives it its application object.

#include "cli/cli_common.h"
#include "shewhart_version.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // The command is known before the application object exists, because a command may need
    // another kind of application (one with a display for reports).
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const std::vector<cli::Command> commands = cli::commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const cli::Command &c) { return c.name == name; });

    std::unique_ptr<QCoreApplication> app;
    if (command != commands.end() && command->makeApplication)
        app = command->makeApplication(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("shewhart-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SHEWHART_BUILD_VERSION));

    QStringList args = QCoreApplication::arguments();
    args.removeFirst(); // the program
    if (args.isEmpty())
        return cli::usageError(QStringLiteral("Не указана команда."));
    args.removeFirst(); // the command
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        cli::out() << cli::usageText();
        return cli::ExitOk;
    }
    if (name == QLatin1String("--version") || name == QLatin1String("-v")) {
        cli::out() << "shewhart-cli " << QCoreApplication::applicationVersion() << '\n';
        return cli::ExitOk;
    }
    if (command == commands.end())
        return cli::usageError(QStringLiteral("Неизвестная команда: %1").arg(name));
    const int status = command->run(args);
    cli::out().flush();
    cli::err().flush();
    return status;
}
