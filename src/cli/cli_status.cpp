// shewhart-cli status FOLDER|CARD… [--json] [--criteria] [-o OUT.pdf]: the state of many cards
// at a glance, read-only (card_overview.h), worst first; -o writes the overview's report.

#include "card/card_overview.h"
#include "card/date_time.h"
#include "cli/cli_common.h"
#include "cli/cli_criteria.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#ifdef SHEWHART_CLI_REPORTS
#include "reports/export_module.h"
#include "reports/overview_report.h"

#include <QApplication>
#endif

namespace {

// Zero days gives an empty string, and so does a nonzero value that converts to an invalid date.
// rowsJson turns that empty string into JSON null.
QString isoDateTime(double days)
{
    const QDateTime dt = days != 0 ? cardtime::ToDateTime(days) : QDateTime();
    return dt.isValid() ? dt.toString(Qt::ISODate) : QString();
}

// The zero and invalid rules match isoDateTime; only the pattern differs, because this text is for
// the human-readable table.
QString shownDateTime(double days)
{
    const QDateTime dt = days != 0 ? cardtime::ToDateTime(days) : QDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QByteArray rowsJson(const std::vector<TOverviewRow> &rows)
{
    QByteArray json = "[";
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TOverviewRow &r = rows[k];
        // A row counts as read unless it is in the Error state with no type name. For an unread
        // row, CardType is written as null instead of a converted number.
        const bool read = r.State != TOverviewState::Error || !r.CardTypeName.isEmpty();
        // The ISO text is computed once. When it is empty, LastDateTime becomes null rather than
        // an empty JSON string.
        const QString iso = isoDateTime(r.LastDateTime);
        json += k > 0 ? ",\n  " : "\n  ";
        json += cli::JsonObject()
                    .string("File", r.CardFile)
                    .string("State", OverviewStateText(r.State))
                    .string("StateKey", OverviewStateKey(r.State))
                    .string("Reason", r.Reason)
                    .string("Parametr", r.Parametr)
                    .string("CompName", r.CompName)
                    .raw("CardType",
                         read ? QByteArray::number(TCardDataModule::ConvertCardTypeBack(r.CardType))
                              : QByteArrayLiteral("null"))
                    .string("CardTypeName", r.CardTypeName)
                    .string("Laboratory", r.Laboratory)
                    .string("Method", r.Method)
                    .integer("SubGroupCount", r.SubGroupCount)
                    .raw("LastDateTime",
                         iso.isEmpty() ? QByteArrayLiteral("null") : cli::jsonString(iso))
                    .number("LastValue", r.LastValue)
                    .toJson();
    }
    // An empty row list gives "[]"; otherwise the closing bracket goes on its own line.
    return json + (rows.empty() ? "]" : "\n]");
}

QString rowsText(const std::vector<TOverviewRow> &rows)
{
    // The first list is the header row. textTable lays out the header and the data rows together.
    QList<QStringList> lines{
        {QStringLiteral("Состояние"), QStringLiteral("Параметр"), QStringLiteral("Компонент"),
         QStringLiteral("Тип карты"), QStringLiteral("Лаборатория"), QStringLiteral("Методика"),
         QStringLiteral("Подгрупп"), QStringLiteral("Последнее"), QStringLiteral("Дата-время"),
         QStringLiteral("Файл карты"), QStringLiteral("Причина")}};
    for (const TOverviewRow &r : rows) {
        // The cells follow the header's order. The last value is taken from LastValueText, not
        // formatted here from LastValue.
        lines << QStringList{OverviewStateText(r.State),
                             r.Parametr,
                             r.CompName,
                             r.CardTypeName,
                             r.Laboratory,
                             r.Method,
                             QString::number(r.SubGroupCount),
                             r.LastValueText,
                             shownDateTime(r.LastDateTime),
                             r.CardFile,
                             r.Reason};
    }
    return cli::textTable(lines);
}

// The report needs a GUI application (offscreen without a display); the table alone does not.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
#ifdef SHEWHART_CLI_REPORTS
    // The application object does not exist yet, so raw argv is scanned from index 1. Any -o form,
    // or --output=, selects a GUI application.
    for (int k = 1; k < argc; ++k) {
        const QString arg = QString::fromLocal8Bit(argv[k]);
        if (cli::isOutputOption(arg) || arg.startsWith(QLatin1String("--output="))) {
            // The offscreen platform is set only when QT_QPA_PLATFORM is empty, so a platform the
            // user chose still wins.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QApplication>(argc, argv);
        }
    }
#endif
    // Builds without reports, and runs without an output option, get a plain core application.
    return std::make_unique<QCoreApplication>(argc, argv);
}

int runStatus(const QStringList &args)
{
    // Any number of cards and folders: the positionals are counted here, not by the parser.
    QStringList flags;
    QStringList positionals;
    QString output;
    bool onlyPositionals = false;
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QString &arg = args.at(k);
        // After "--", every argument is a positional, even one that starts with '-'.
        if (!onlyPositionals && arg == QLatin1String("--")) {
            onlyPositionals = true;
        } else if (!onlyPositionals && arg.startsWith(QLatin1String("--output="))) {
            // mid(9) drops the nine characters of "--output=", so "--output=a.pdf" gives "a.pdf".
            // If the option is repeated, the last value wins.
            output = arg.mid(9);
        } else if (!onlyPositionals && cli::isOutputOption(arg)) {
            // A bare -o as the last argument is a usage error, not an empty output.
            if (k + 1 >= args.size())
                return cli::usageError(QStringLiteral("status: после %1 нужно значение").arg(arg));
            output = args.at(++k);
        } else if (!onlyPositionals && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // Only --json and --criteria are accepted as flags. A lone "-" has size 1, so it falls
            // through to the positionals.
            if (arg != QLatin1String("--json") && arg != QLatin1String("--criteria"))
                return cli::usageError(QStringLiteral("status: неизвестный параметр %1").arg(arg));
            flags << arg;
        } else {
            positionals << arg;
        }
    }
    if (positionals.isEmpty())
        return cli::usageError(QStringLiteral("status: не указаны карты или папки"));
#ifdef SHEWHART_CLI_REPORTS
    const TExportMod exporter;
    std::optional<TExportFormat> format;
    // The extension is checked before any card is read, so an unknown format fails without
    // scanning folders.
    if (!output.isEmpty()) {
        format = exporter.FormatForFileName(output);
        if (!format)
            return cli::usageError(QStringLiteral("status: неизвестный формат файла %1")
                                       .arg(QFileInfo(output).fileName()));
    }
#else
    // In a build without reports, -o is refused rather than silently ignored.
    if (!output.isEmpty())
        return cli::usageError(QStringLiteral("status: отчёт (-o) недоступен в этой сборке"));
#endif

    TCardOverview overview;
    // --criteria forces the check on with mask 0xFF. Without it, the criteria come from the user's
    // stored choice.
    const cli::CriteriaChoice criteria = flags.contains(QStringLiteral("--criteria"))
                                             ? cli::CriteriaChoice{true, 0xFF}
                                             : cli::userCriteria();
    overview.Settings.CheckSpecialCauses = criteria.check;
    overview.Settings.SpecialCauseMask = criteria.mask;
    overview.Settings.FloatFormat = cli::userFloatFormat();
    // SetSources must come before Refresh, which reads the named cards and folders and returns the
    // rows.
    overview.SetSources(positionals);
    const std::vector<TOverviewRow> rows = overview.Refresh();

    // --json always prints, so no rows gives "[]". The text table is skipped entirely when there
    // are no rows.
    if (flags.contains(QStringLiteral("--json")))
        cli::out() << rowsJson(rows) << '\n';
    else if (!rows.empty())
        cli::out() << rowsText(rows);
    // Standard output is flushed before the folder warnings so that, on a shared terminal, the
    // table comes before them.
    cli::out().flush();

    // A folder named that holds no card is not "all in order": an empty folder is also what an
    // unmounted mount point looks like.
    bool folderWithoutCards = false;
    for (const QString &source : std::as_const(positionals)) {
        if (!QFileInfo(source).isDir())
            continue;
        // The trailing slash keeps "/data/a" from matching a card in "/data/ab/x.crd2".
        QString prefix = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const TOverviewRow &r) {
            // Each card path is also cleaned and made absolute, so relative and absolute spellings
            // of the same folder compare equal.
            return QDir::cleanPath(QFileInfo(r.CardFile).absoluteFilePath()).startsWith(prefix);
        });
        if (!found) {
            folderWithoutCards = true;
            cli::err()
                << QStringLiteral("В папке %1 не найдено ни одной карты (*.crd2)").arg(source)
                << '\n';
        }
    }
    cli::err().flush();

#ifdef SHEWHART_CLI_REPORTS
    // The report is written after the table and warnings. A failed export returns the file-error
    // code before the rows are checked.
    if (format) {
        QString error;
        if (!exporter.Export(report::OverviewReport(rows, QDateTime::currentDateTime()), *format,
                             output, &error))
            return cli::fileError(
                QStringLiteral("Не удалось записать отчёт в файл %1: %2").arg(output, error));
    }
#endif

    bool error = false;
    bool attention = false;
    // error is set by any Error row. attention is set by any row that is not Normal, and Error
    // rows count there too.
    for (const TOverviewRow &r : rows) {
        error = error || r.State == TOverviewState::Error;
        attention = attention || r.State != TOverviewState::Normal;
    }
    // The file-error code outranks attention. One Error row beside an Attention row gives
    // ExitFileError, and so does a named folder with no cards when every row is Normal.
    if (error || folderWithoutCards)
        return cli::ExitFileError;
    return attention ? cli::ExitAttention : cli::ExitOk;
}

const cli::CommandRegistration registration({
    QStringLiteral("status"),
    QStringLiteral("FOLDER|CARD… [--json] [--criteria] [-o ОТЧЁТ.pdf]"),
    QStringLiteral("состояние карт (папки — с вложенными папками), только чтение: худшие первыми; "
                   "-o: и отчёт в файл; код 3, если карта требует внимания, 2 — если карта не "
                   "читается или в названной папке нет ни одной карты"),
    35,
    runStatus,
    makeApplication,
});

} // namespace
