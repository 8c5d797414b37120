// shewhart-cli import-v1 OLD.crd -o NEW.crd2: convert a card of the earlier binary format.

#include "cli/cli_common.h"

namespace {

// The command stops at the first failure: the module cannot be created, the old card cannot be
// imported, or the new file cannot be saved. Each failure returns the file-error code with the
// message from that step. Only when all three succeed is the summary line printed.
int runImport(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    // The parser gets 1 as the positional count and the output option names. When it returns
    // false, the status it set is returned as it is.
    if (!cli::parseArguments(QStringLiteral("import-v1"), args, 1, {}, cli::outputOptionNames(),
                             &parsed, &status))
        return status;
    const QString target = cli::outputOption(parsed);
    // The target is checked before the module is created, so a missing -o gives a usage error
    // without reading any card.
    if (target.isEmpty())
        return cli::usageError(QStringLiteral("import-v1: не указан новый файл (-o NEW.crd2)"));

    QString error;
    const std::unique_ptr<cli::Module> module = cli::Module::create(&error);
    if (!module)
        return cli::fileError(error);
    TCardDataModule &card = module->card();
    const QString source = parsed.positionals.first();
    if (!card.ImportOldCardFile(source, &error))
        return cli::fileError(error);
    if (!card.SaveXMLFile(target, &error))
        return cli::fileError(error);
    // The type, subgroup count and measure count are read back from the card after the save, so
    // they describe the imported data.
    cli::out() << QStringLiteral(
                      "Карта %1 сохранена в %2: %3, подгрупп %4, измерений в подгруппе %5.")
                      .arg(source, target,
                           TCardDataModule::DecodeCardType(card.SourceData.CardType))
                      .arg(card.SourceData.SubGroupCount)
                      .arg(card.SourceData.MeasureCount)
               << '\n';
    return cli::ExitOk;
}

const cli::CommandRegistration registration({
    QStringLiteral("import-v1"),
    QStringLiteral("OLD.crd -o NEW.crd2"),
    QStringLiteral("преобразовать карту старого формата (*.crd) в файл карты (*.crd2)"),
    20,
    runImport,
    {},
});

} // namespace
