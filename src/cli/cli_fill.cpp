// shewhart-cli fill CARD.crd2 [--dir FOLDER] -o OUT.crd2: fill a card from its chromatogram
// folder (or another one) as the program's automatic input does, and save it.

#include "chrom/chrom_module.h"
#include "cli/cli_common.h"

#include <QFileInfo>

namespace {

int runFill(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    if (!cli::parseArguments(QStringLiteral("fill"), args, 1, {},
                             cli::outputOptionNames() << QStringLiteral("--dir"), &parsed, &status))
        return status;
    const QString target = cli::outputOption(parsed);
    if (target.isEmpty())
        return cli::usageError(QStringLiteral("fill: не указан файл результата (-o OUT.crd2)"));

    QString error;
    const std::unique_ptr<cli::Module> module = cli::Module::create(&error);
    if (!module)
        return cli::fileError(error);
    TCardDataModule &card = module->card();
    TChromModule chrom;
    chrom.AllowErrorMessages = false;
    card.setChromModule(&chrom);

    const QString source = parsed.positionals.first();
    if (!card.LoadXMLFile(source, &error))
        return cli::fileError(error);
    // The folder given here is read this time only; the card keeps the folder it names.
    const QString cardFolder = card.PaspData.ChromDir;
    const QString folder =
        parsed.has(QStringLiteral("--dir")) ? parsed.value(QStringLiteral("--dir")) : cardFolder;
    if (folder.isEmpty())
        return cli::usageError(QStringLiteral(
            "fill: в карте не указана папка хроматограмм, укажите её (--dir FOLDER)"));
    if (!QFileInfo(folder).isDir())
        return cli::fileError(QStringLiteral("Папка хроматограмм не найдена: %1").arg(folder));

    card.CardIsAccept = true;
    card.PaspData.ChromDir = folder;
    card.LoadSourceFromDirectory();
    card.PaspData.ChromDir = cardFolder;

    // The messages, one per line as the window shows them, and every entry of the folder the
    // card could not take (the window names a file that changed a moment ago only later; here
    // there is no later).
    QString messages = card.ErrorMessagesList;
    for (const QString &skipped : std::as_const(card.SkippedChromFiles)) {
        const QString path = skipped.section(QStringLiteral(": "), 0, -2);
        const QString reason = skipped.section(QStringLiteral(": "), -1);
        if (!messages.contains(path))
            messages += QStringLiteral("Файл в папке хроматограмм не использован: %1 (%2)\r\n")
                            .arg(path, reason);
    }
    messages.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!messages.isEmpty()) {
        cli::err() << messages;
        if (!messages.endsWith(QLatin1Char('\n')))
            cli::err() << '\n';
        cli::err().flush();
    }
    if (!card.SaveXMLFile(target, &error))
        return cli::fileError(error);
    cli::out() << QStringLiteral("Карта %1 заполнена из папки %2 и сохранена в %3: хроматограмм "
                                 "%4, подгрупп %5, измерений в подгруппе %6.")
                      .arg(source, folder, target)
                      .arg(card.ChromFileNameData.size())
                      .arg(card.SourceData.SubGroupCount)
                      .arg(card.SourceData.MeasureCount)
               << '\n';
    return card.CardIsAccept && card.SkippedChromFiles.isEmpty() ? cli::ExitOk : cli::ExitFileError;
}

const cli::CommandRegistration registration({
    QStringLiteral("fill"),
    QStringLiteral("CARD.crd2 [--dir FOLDER] -o OUT.crd2"),
    QStringLiteral("заполнить карту из папки хроматограмм (её собственной или FOLDER) и сохранить; "
                   "код 2, если хроматограмм недостаточно или файлы папки пропущены"),
    30,
    runFill,
    {},
});

} // namespace
