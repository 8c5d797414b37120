// The card overview over many cards (TCardOverview, read-only):
//
//  1. the first pass over CARDS cards, each following a folder of FILES small chromatograms
//     (every file read once);
//  2. a pass with nothing changed (each card costs a look at its file and folder);
//  3. a pass after one new chromatogram in one folder (that file alone is read).
//
//   bench_overview [CARDS] [FILES] [RUNS]      100 cards, 40 files, 5 runs
//
// The folders are generated in the system's temporary folder and removed at the end.

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/card_overview.h"
#include "card/memory_settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/overview_cards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using bench::out;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int cards = args.size() > 1 ? args.at(1).toInt() : 100;
    const int files = args.size() > 2 ? args.at(2).toInt() : 40;
    const int runs = args.size() > 3 ? args.at(3).toInt() : 5;
    if (cards < 1 || files < 3 || runs < 1) {
        out() << "bench_overview [CARDS] [FILES] [RUNS]\n";
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QStringList cardFiles = fixtures::writeSettledOverviewCards(dir.path(), cards, files);
    if (cardFiles.isEmpty())
        return 2;

    std::vector<double> oneByOne;
    std::vector<double> oneByOneCpu; // processor time, ms
    std::vector<double> firstCpu;
    std::vector<double> first;
    std::vector<double> walk;
    std::vector<double> unchanged;
    std::vector<double> oneNew;
    int reads[3] = {0, 0, 0};
    int oneByOneReads = 0;
    for (int run = 0; run < runs; ++run) {
        double cpu = bench::cpuMs();
        oneByOne.push_back(bench::medianSeconds(
            1, [&] { oneByOneReads = fixtures::fillOverviewCardsOneByOne(cardFiles); }));
        oneByOneCpu.push_back(bench::cpuMs() - cpu);
        {
            // The walk of the folders for the card files alone, as the first pass makes it.
            TCardOverview walker;
            walker.SetSources({dir.path()});
            walk.push_back(bench::medianSeconds(1, [&] { walker.CardFiles(); }));
        }
        TCardOverview overview;
        overview.SetSources({dir.path()});
        cpu = bench::cpuMs();
        first.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        firstCpu.push_back(bench::cpuMs() - cpu);
        reads[0] = overview.ChromFileReads();
        unchanged.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        reads[1] = overview.ChromFileReads() - reads[0];
        const QString added =
            dir.filePath(QStringLiteral("chroms1/new%1.chr").arg(run, 3, 10, QLatin1Char('0')));
        if (!fixtures::writeOverviewChrom(added, 10.0, files + run + 1))
            return 2;
        fixtures::ageFile(added);
        oneNew.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        reads[2] = overview.ChromFileReads() - reads[0] - reads[1];
    }
    const double s = bench::median(oneByOne);
    const double sCpu = bench::median(oneByOneCpu);
    const double aCpu = bench::median(firstCpu);
    const double a = bench::median(first);
    const double b = bench::median(unchanged);
    const double c = bench::median(oneNew);
    out() << QStringLiteral("overview of %1 cards × %2 chromatograms, median of %3 runs\n")
                 .arg(cards)
                 .arg(files)
                 .arg(runs);
    out() << QStringLiteral("  one by one:          %1 ms (%2 files read)\n")
                 .arg(s * 1e3, 0, 'f', 1)
                 .arg(oneByOneReads);
    out() << QStringLiteral("  first pass:          %1 ms (%2 files read), %3 × one by one\n")
                 .arg(a * 1e3, 0, 'f', 1)
                 .arg(reads[0])
                 .arg(s > 0 ? a / s : 0, 0, 'f', 2);
    out() << QStringLiteral("  of it the walk for card files: %1 ms\n")
                 .arg(bench::median(walk) * 1e3, 0, 'f', 1);
    out() << QStringLiteral("  processor time:      one by one %1 ms, first pass %2 ms: %3 ×\n")
                 .arg(sCpu, 0, 'f', 1)
                 .arg(aCpu, 0, 'f', 1)
                 .arg(sCpu > 0 ? aCpu / sCpu : 0, 0, 'f', 2);
    out() << QStringLiteral("  unchanged:           %1 ms (%2 files read), %3 % of the first\n")
                 .arg(b * 1e3, 0, 'f', 1)
                 .arg(reads[1])
                 .arg(a > 0 ? b / a * 100 : 0, 0, 'f', 1);
    out() << QStringLiteral("  one new chromatogram: %1 ms (%2 files read), %3 % of the first\n")
                 .arg(c * 1e3, 0, 'f', 1)
                 .arg(reads[2])
                 .arg(a > 0 ? c / a * 100 : 0, 0, 'f', 1);
    out().flush();
    return 0;
}
