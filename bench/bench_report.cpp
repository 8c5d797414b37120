// Report benchmark: preparing the report of a card of 1000 subgroups, as a ratio to the card's
// Calc. Also writes the three report forms for 25 and 1000 subgroups as PDF when given a folder.
//
//   bench_report [--write FOLDER] [--runs N]

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "reports/card_reports.h"
#include "reports/export_module.h"
#include "reports/report_painter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using bench::medianSeconds;

// Members are destroyed in reverse order: the card goes first, then the folder that holds its
// settings file. The settings file therefore outlives the card.
struct BenchCard
{
    QTemporaryDir dir;
    std::unique_ptr<TCardDataModule> card;
};

// Builds a card of the given type and subgroup count with seeded data, then indexes and computes
// it, so callers get a card ready for reports.
std::unique_ptr<BenchCard> makeCard(TCardType type, int subgroups)
{
    auto b = std::make_unique<BenchCard>();
    b->card = std::make_unique<TCardDataModule>(std::make_unique<SettingsStore>(
        QStringLiteral("Software\\Tallyrix"), b->dir.filePath(QStringLiteral("s.ini"))));
    TCardDataModule &c = *b->card;
    c.FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    c.Settings.FloatFormat = 2;
    // The number of values per subgroup depends on the form: 1 for the gas card, 2 for RSpirt, 6
    // for all others.
    const int measures = type == TCardType::cardttypeXGas     ? 1
                         : type == TCardType::cardttypeRSpirt ? 2
                                                              : 6;
    c.SourceData.CardType = type;
    c.SourceData.SubGroupCount = subgroups;
    c.SourceData.MeasureCount = measures;
    c.SourceData.StartStandartDiapason = 1;
    c.SourceData.EndStandartDiapason = 1;
    std::mt19937 rng(42);
    // The spread is 0.05 for RSpirt and 0.02 otherwise, around a base of 3.91 for the gas card and
    // 92.5 for the rest. Seed 42 makes each card of the same type and count identical.
    std::normal_distribution<double> noise(0.0, type == TCardType::cardttypeRSpirt ? 0.05 : 0.02);
    const double base = type == TCardType::cardttypeXGas ? 3.91 : 92.5;
    for (int i = 1; i <= subgroups; ++i) {
        for (int j = 1; j <= measures; ++j) {
            c.SourceData.Data[i].Source[j] = base + noise(rng);
            c.SourceData.Data[i].SourceDateTime[j] = 45300.375 + i + j / 100.0;
            c.SourceData.Data[i].SourceFileNames[j] =
                QStringLiteral("C:\\Vantelor\\Chroms\\Chrom1\\КГС_%1_%2.chr").arg(i).arg(j);
        }
    }
    // Only cards of more than 10 subgroups exclude subgroup 7. With the counts used here (25 and
    // 1000), it is always set.
    c.SourceData.Data[7].Exclude = subgroups > 10;
    c.PaspData.PaspOperator = QStringLiteral("Кузнецов А. Н.");
    c.PaspData.PaspLaboratory = QStringLiteral("Химико-аналитическая лаборатория");
    c.PaspData.PaspMethod = QStringLiteral("ГОСТ 31371.7-2008 Газ природный. Определение состава "
                                           "методом газовой хроматографии");
    c.PaspData.PaspParametr = QStringLiteral("Молярная доля метана, %");
    c.PaspData.PaspChangeFactors = QStringLiteral("Разные дни, два оператора");
    c.PaspData.PaspPeriod = QStringLiteral("2024 г.");
    c.PaspData.Result = QStringLiteral("Процесс находится в статистически управляемом состоянии. "
                                       "Выходов за пределы действия не обнаружено.");
    // FillSubGroupIndex runs before Calc, so the returned card is already computed.
    c.FillSubGroupIndex();
    c.Calc();
    return b;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = QApplication::arguments();
    QString writeDir;
    int runs = 5;
    // Arguments are parsed as in the recalculation benchmark: a trailing flag without a value is
    // ignored, and the run count is at least 1.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--write"))
            writeDir = args.at(i + 1);
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
    }

    // The PDF pass runs only with --write. It writes three forms at two sizes, six files named
    // such as "gas_25.pdf", and stops with exit code 1 at the first failed export.
    if (!writeDir.isEmpty()) {
        QDir().mkpath(writeDir);
        const TExportMod exporter;
        const std::pair<TCardType, const char *> forms[] = {{TCardType::cardttypeX, "card"},
                                                            {TCardType::cardttypeRSpirt, "spirit"},
                                                            {TCardType::cardttypeXGas, "gas"}};
        for (const auto &[type, name] : forms) {
            for (int count : {25, 1000}) {
                auto b = makeCard(type, count);
                TCardReports reports(*b->card);
                const report::Document doc = reports.PrepareReport();
                const QString file = QDir(writeDir).filePath(
                    QStringLiteral("%1_%2.pdf").arg(QString::fromLatin1(name)).arg(count));
                QString error;
                if (!exporter.Export(doc, TExportFormat::PDF, file, &error)) {
                    out << "cannot write " << file << ": " << error << '\n';
                    return 1;
                }
                out << file << ": " << doc.pageCount() << " pages\n";
            }
        }
    }

    // All the timings below use the X card of 1000 subgroups.
    auto b = makeCard(TCardType::cardttypeX, 1000);
    TCardDataModule &card = *b->card;
    TCardReports reports(card);
    // Calc is fast: time many runs of it per sample.
    constexpr int calcRepeats = 50;
    const double calc = medianSeconds(runs,
                                      [&] {
                                          for (int i = 0; i < calcRepeats; ++i)
                                              card.Calc();
                                      }) /
                        calcRepeats;
    int pages = 0;
    // pages keeps the page count of the last timed run for the summary line.
    const double prepare =
        medianSeconds(runs, [&] { pages = reports.PrepareCardReport().pageCount(); });
    TReportChartHooks plain;
    // The chart hook returns a white image of the requested size, so the "no chart" timing
    // measures the report layout without the chart drawing.
    plain.RenderChart = [](const QSize &size, const QColor &) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    };
    TCardReports noChart(card);
    noChart.setChartHooks(plain);
    const double layout = medianSeconds(runs, [&] { noChart.PrepareCardReport(); });
    // The document is prepared once, outside the timing, so the PDF timing measures only the
    // export. The export gets at most 3 samples.
    const report::Document doc = noChart.PrepareCardReport();
    QTemporaryDir tmp;
    const TExportMod exporter;
    const double pdf = medianSeconds(std::min(runs, 3), [&] {
        exporter.Export(doc, TExportFormat::PDF, tmp.filePath(QStringLiteral("r.pdf")));
    });

    out << "card: 1000 subgroups x 6 values, X card, " << pages << " report pages\n";
    // Calc is printed with three decimals. The ratios use none, so each shows a whole multiple of
    // Calc.
    out << QStringLiteral("Calc:                          %1 ms\n").arg(calc * 1e3, 0, 'f', 3);
    out << QStringLiteral("report prepared (with chart):  %1 ms  = %2 x Calc\n")
               .arg(prepare * 1e3, 0, 'f', 1)
               .arg(prepare / calc, 0, 'f', 0);
    out << QStringLiteral("report laid out (no chart):    %1 ms  = %2 x Calc\n")
               .arg(layout * 1e3, 0, 'f', 1)
               .arg(layout / calc, 0, 'f', 0);
    out << QStringLiteral("PDF written:                   %1 ms  = %2 x Calc\n")
               .arg(pdf * 1e3, 0, 'f', 1)
               .arg(pdf / calc, 0, 'f', 0);
    return 0;
}
