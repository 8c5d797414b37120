// shewhart-cli report CARD.crd2 -o OUT.pdf|.html|.odt|.xlsx|.xml|.png|.jpg|.bmp|.tif: the card's
// report written to a file without a window (the chart is drawn offscreen).

#ifdef SHEWHART_CLI_REPORTS

#include "cli/cli_common.h"
#include "cli/cli_rules.h"
#include "reports/card_reports.h"
#include "reports/export_module.h"

#include <QApplication>
#include <QFileInfo>

namespace {

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    // The chart and the fonts need a GUI application; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

int runReport(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    if (!cli::parseArguments(QStringLiteral("report"), args, 1,
                             {QStringLiteral("--uncertainty"), QStringLiteral("--history")},
                             cli::outputOptionNames(), &parsed, &status))
        return status;
    const QString output = cli::outputOption(parsed);
    if (output.isEmpty())
        return cli::usageError(QStringLiteral("report: не указан файл отчёта (-o ФАЙЛ)"));
    const TExportMod exporter;
    const std::optional<TExportFormat> format = exporter.FormatForFileName(output);
    if (!format)
        return cli::usageError(QStringLiteral("report: неизвестный формат файла %1")
                                   .arg(QFileInfo(output).fileName()));

    QString error;
    const std::unique_ptr<cli::Module> module =
        cli::Module::openCard(parsed.positionals.first(), &error);
    if (!module)
        return cli::fileError(error);
    TCardDataModule &card = module->card();
    // The linked level cards of the Westgard rules, read as calc reads them.
    cli::readLinkedLevels(card, parsed.positionals.first());
    card.Calc();
    if (!card.CalcMessage.isEmpty())
        cli::err() << card.CalcMessage << '\n';

    // The pair card of the uncertainty entries is named relative to the card's folder.
    card.Settings.LastCardFileName = QFileInfo(parsed.positionals.first()).absoluteFilePath();

    TCardReports reports(card);
    reports.ForceUncertaintyPage = parsed.has(QStringLiteral("--uncertainty"));
    reports.HistoryAppendix = parsed.has(QStringLiteral("--history"));
    const report::Document doc = reports.PrepareReport();
    if (!exporter.Export(doc, *format, output, &error))
        return cli::fileError(
            QStringLiteral("Не удалось записать отчёт в файл %1: %2").arg(output, error));
    // Written, but the limits in it are not computed (the report says why).
    return card.CalcMessage.isEmpty() ? cli::ExitOk : cli::ExitAttention;
}

const cli::CommandRegistration registration({
    QStringLiteral("report"),
    QStringLiteral("CARD.crd2 -o ОТЧЁТ.pdf|.html|.odt|.xlsx|.xml|.png|.jpg|.bmp|.tif "
                   "[--uncertainty] [--history]"),
    QStringLiteral("записать отчёт карты в файл; формат по расширению (рисунки: по файлу на "
                   "страницу; --uncertainty: со страницей неопределённости; --history: с историей "
                   "изменений); код 3, если отчёт "
                   "записан, но границы не рассчитаны"),
    40,
    runReport,
    makeApplication,
});

} // namespace

#endif
