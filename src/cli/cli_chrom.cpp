// shewhart-cli chrom FILE… [--json]: what the program reads from chromatogram files — format
// version, analysis date-time, calibration flag, the concentration names, the peak count and
// every component result with its five values.

#include "card/date_time.h"
#include "chrom/chrom_module.h"
#include "cli/cli_common.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// One line of the component table. The peak values stay empty when IdentPeak gives no peak for the
// result, and then print as null or a dash.
struct ComponentRow
{
    QString Name;
    double Conc1 = 0;
    double Conc2 = 0;
    std::optional<double> Area, Height, RetTime; // none when the peak lies outside the table
};

// Walks the results in order. The name comes through ComponentName, which gives an empty name for
// an out-of-range component, and the peak through IdentPeak, which checks both indexes. No result
// is dropped, so there are IdentCount rows.
std::vector<ComponentRow> componentRows(const TChromModule &chrom)
{
    std::vector<ComponentRow> rows;
    for (int i = 0; i < chrom.IdentCount(); ++i) {
        const TChromIdent &result = chrom.ChromIdent[i];
        ComponentRow row;
        row.Name = chrom.ComponentName(result.iComp());
        row.Conc1 = result.dConc1();
        row.Conc2 = result.dConc2();
        if (const INFORM_PEAK *peak = chrom.IdentPeak(i)) {
            row.Area = peak->dArea();
            row.Height = peak->dHeight();
            row.RetTime = peak->dRetime();
        }
        rows.push_back(row);
    }
    return rows;
}

QString isoDateTime(double days)
{
    // A day count of 0 is treated as no date and is not converted. An invalid conversion also
    // gives an empty text, which callers print as null or "нет".
    const QDateTime dt = days != 0 ? cardtime::ToDateTime(days) : QDateTime();
    return dt.isValid() ? dt.toString(Qt::ISODate) : QString();
}

QByteArray optionalJson(const std::optional<double> &value)
{
    return value ? cli::jsonNumber(*value) : QByteArrayLiteral("null");
}

QByteArray fileJson(const TChromModule &chrom, const QString &path)
{
    QByteArray components = "[";
    const std::vector<ComponentRow> rows = componentRows(chrom);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ComponentRow &r = rows[i];
        components += i > 0 ? ",\n      " : "\n      ";
        components += cli::JsonObject()
                          .string("Name", r.Name)
                          .number("Conc1", r.Conc1)
                          .number("Conc2", r.Conc2)
                          .raw("Area", optionalJson(r.Area))
                          .raw("Height", optionalJson(r.Height))
                          .raw("RetTime", optionalJson(r.RetTime))
                          .toJson();
    }
    components += rows.empty() ? "]" : "\n    ]";
    // The date goes out twice: as ISO text, or null when there is none, and as the raw day count.
    // A script can therefore still see a value that did not convert.
    const QString iso = isoDateTime(chrom.Chrom.dtDateTime());
    return cli::JsonObject()
        .string("File", path)
        .string("FileName", chrom.LoadChromFileName)
        .integer("Version", chrom.Chrom.bChrom_Version())
        .boolean("Outdated", chrom.OldChrom)
        .raw("DateTime", iso.isEmpty() ? QByteArrayLiteral("null") : cli::jsonString(iso))
        .number("DateTimeDays", chrom.Chrom.dtDateTime())
        .boolean("Calibration", chrom.Chrom.bStart_ContrGrad() != 0)
        .string("ConcName1", chrom.ConcName1())
        .string("ConcName2", chrom.ConcName2())
        .integer("PeakCount", chrom.GetChromPeakCount())
        .raw("Components", components)
        .toJson(true, 4);
}

QString number(double value)
{
    // Gives the shortest text that reads back as the same double, for example "0.1" rather than
    // "0.10000000000000001".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString optionalText(const std::optional<double> &value)
{
    return value ? number(*value) : QStringLiteral("—");
}

QString fileText(const TChromModule &chrom, const QString &path)
{
    const auto yesNo = [](bool b) { return b ? QStringLiteral("да") : QStringLiteral("нет"); };
    const double days = chrom.Chrom.dtDateTime();
    const QString iso = isoDateTime(days);
    QString text = cli::textTable({
        {QStringLiteral("Файл:"), path},
        {QStringLiteral("Версия формата:"), QString::number(chrom.Chrom.bChrom_Version())},
        {QStringLiteral("Устаревший:"), yesNo(chrom.OldChrom)},
        {QStringLiteral("Дата и время анализа:"), (iso.isEmpty() ? QStringLiteral("нет") : iso) +
                                                      QStringLiteral(" (") + number(days) +
                                                      QLatin1Char(')')},
        {QStringLiteral("Градуировка:"), yesNo(chrom.Chrom.bStart_ContrGrad() != 0)},
        {QStringLiteral("Концентрация 1:"), chrom.ConcName1()},
        {QStringLiteral("Концентрация 2:"), chrom.ConcName2()},
        {QStringLiteral("Пиков:"), QString::number(chrom.GetChromPeakCount())},
        {QStringLiteral("Компонентов:"), QString::number(chrom.IdentCount())},
    });
    QList<QStringList> rows{{QStringLiteral("Компонент"), QStringLiteral("Конц. 1"),
                             QStringLiteral("Конц. 2"), QStringLiteral("Площадь"),
                             QStringLiteral("Высота"), QStringLiteral("Время")}};
    for (const ComponentRow &r : componentRows(chrom))
        rows << QStringList{r.Name.isEmpty() ? QStringLiteral("—") : r.Name,
                            number(r.Conc1),
                            number(r.Conc2),
                            optionalText(r.Area),
                            optionalText(r.Height),
                            optionalText(r.RetTime)};
    return text + QLatin1Char('\n') + cli::textTable(rows);
}

// Reports every file given and keeps going after failures. A file that cannot be opened or is bad
// is skipped, and an outdated file is reported and still shown. Any failed load makes the exit
// code ExitFileError.
int runChrom(const QStringList &args)
{
    // Any number of files: count them first, the shared parser wants the number.
    int files = 0;
    bool onlyFiles = false;
    for (const QString &arg : args) {
        // A lone "-" and anything after "--" count as files; other dash arguments count as
        // options. For example, "a.chr --json -- -b.chr" counts 2.
        if (onlyFiles || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-')))
            ++files;
        else if (arg == QLatin1String("--"))
            onlyFiles = true;
    }
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    // With no file named, 1 is passed, so the parser asks for one file argument.
    if (!cli::parseArguments(QStringLiteral("chrom"), args, std::max(files, 1),
                             {QStringLiteral("--json")}, {}, &parsed, &status))
        return status;
    const bool json = parsed.has(QStringLiteral("--json"));

    // One module is loaded file after file, with AllowErrorMessages set before the first load.
    TChromModule chrom;
    chrom.AllowErrorMessages = true;
    QList<QByteArray> jsonFiles;
    bool first = true;
    for (const QString &path : parsed.positionals) {
        const bool read = chrom.LoadChromFile(path, false, true, false);
        if (!read) {
            status = cli::ExitFileError;
            // An empty LoadChromFileName after a failed load is taken to mean the file could not
            // be opened, so only the open error is printed.
            if (chrom.LoadChromFileName.isEmpty()) {
                cli::err() << TChromModule::OpenErrorText(path) << '\n';
                continue;
            }
            // For a bad file, each of its messages is printed after the path, and the file is not
            // shown.
            if (chrom.BadChrom) {
                for (const TChromMessage &m : chrom.Messages)
                    cli::err() << path << '\n' << m.Text << '\n';
                continue;
            }
            // Outdated: reported, and shown all the same.
            cli::err() << path << '\n' << TChromModule::OldVersionText() << '\n';
        }
        if (json) {
            jsonFiles << fileJson(chrom, path);
        } else {
            // In text mode, first puts a blank line between two shown files but not before the
            // first one.
            if (!first)
                cli::out() << '\n';
            cli::out() << fileText(chrom, path);
        }
        first = false;
    }
    if (json) {
        // The array is joined by hand so each file object starts on its own line. Skipped files
        // leave no entry, and when no file is shown the output is "[]".
        QByteArray all = "[";
        for (qsizetype i = 0; i < jsonFiles.size(); ++i)
            all += (i > 0 ? ",\n  " : "\n  ") + jsonFiles.at(i);
        all += jsonFiles.isEmpty() ? "]" : "\n]";
        cli::out() << all << '\n';
    }
    return status;
}

// Registers chrom with its usage and help texts and runChrom as the handler.
const cli::CommandRegistration registration({
    QStringLiteral("chrom"),
    QStringLiteral("FILE… [--json]"),
    QStringLiteral("вывести то, что программа читает из файлов хроматограмм: версию, дату и "
                   "время анализа, названия концентраций, число пиков и значения компонентов"),
    50,
    runChrom,
    {},
});

} // namespace
