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
    // What the fill did, in so many words: a card that was not filled, or is missing values, is
    // no success.
    const TFolderFillReport &fill = card.LastFolderFill;
    const QString comp = card.PaspData.CompName.trimmed();
    if (!fill.Filled) {
        const int m = card.SourceData.MeasureCount;
        const QString why =
            m < 1 || m > MaxMeasures
                ? QStringLiteral("число измерений в подгруппе %1 вне пределов 1…%2")
                      .arg(m)
                      .arg(MaxMeasures)
                : QStringLiteral("в папке %1 хроматограмм с компонентом «%2» %3 из %4, для карты "
                                 "по %5 измерений в подгруппе нужно больше %6")
                      .arg(folder, comp)
                      .arg(fill.WithValue)
                      .arg(fill.Chroms)
                      .arg(m)
                      .arg(2 * m);
        cli::out() << QStringLiteral("Карта %1 не заполнена: %2. Карта сохранена без изменений в "
                                     "%3.")
                          .arg(source, why, target)
                   << '\n';
        return cli::ExitFileError;
    }
    const QString chroms = fill.WithValue == fill.Chroms
                               ? QString::number(fill.Chroms)
                               : QStringLiteral("%1, из них с компонентом «%2» %3")
                                     .arg(fill.Chroms)
                                     .arg(comp)
                                     .arg(fill.WithValue);
    QString summary =
        QStringLiteral("Карта %1 заполнена из папки %2%3 и сохранена в %4: хроматограмм %5, "
                       "подгрупп %6, измерений в подгруппе %7")
            .arg(source, folder, card.CardIsAccept ? QString() : QStringLiteral(" не полностью"),
                 target, chroms)
            .arg(card.SourceData.SubGroupCount)
            .arg(card.SourceData.MeasureCount);
    if (!fill.WithoutValue.isEmpty())
        summary += QStringLiteral(", подгрупп без значения %1 (не участвуют в расчёте)")
                       .arg(fill.WithoutValue.size());
    // Subgroups the folder has not reached yet: a card that fills up run by run.
    if (fill.Waiting > 0)
        summary += QStringLiteral(", подгрупп ждут хроматограмм %1").arg(fill.Waiting);
    cli::out() << summary << '.' << '\n';
    return card.CardIsAccept && card.SkippedChromFiles.isEmpty() && fill.WithoutValue.isEmpty()
               ? cli::ExitOk
               : cli::ExitFileError;
}

const cli::CommandRegistration registration({
    QStringLiteral("fill"),
    QStringLiteral("CARD.crd2 [--dir FOLDER] -o OUT.crd2"),
    QStringLiteral("заполнить карту из папки хроматограмм (её собственной или FOLDER) и сохранить; "
                   "код 2, если хроматограмм недостаточно, файлы папки пропущены или в подгруппах "
                   "нет значений"),
    30,
    runFill,
    {},
});

} // namespace
