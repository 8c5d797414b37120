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
#include "card/card_overview.h"
#include "fixtures/overview_cards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using bench::out;

// Settled files, as the folders of a laboratory are most of the time.
void ageFile(const QString &APath)
{
    QFile f(APath);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                      QFileDevice::FileModificationTime);
}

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
    for (int c = 1; c <= cards; ++c) {
        const QString folder = dir.filePath(QStringLiteral("chroms%1").arg(c));
        QList<double> values;
        for (int k = 0; k < files; ++k)
            values << 10.0 + ((k * 7 + c) % 11 - 5) * 0.1;
        if (!fixtures::writeOverviewFolder(folder, values) ||
            !fixtures::writeOverviewGasCard(dir.filePath(QStringLiteral("card%1.crd2").arg(c)),
                                            folder, 10, 1))
            return 2;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            ageFile(QDir(folder).filePath(name));
    }

    std::vector<double> first;
    std::vector<double> unchanged;
    std::vector<double> oneNew;
    int reads[3] = {0, 0, 0};
    for (int run = 0; run < runs; ++run) {
        TCardOverview overview;
        overview.SetSources({dir.path()});
        first.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        reads[0] = overview.ChromFileReads();
        unchanged.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        reads[1] = overview.ChromFileReads() - reads[0];
        const QString added =
            dir.filePath(QStringLiteral("chroms1/new%1.chr").arg(run, 3, 10, QLatin1Char('0')));
        if (!fixtures::writeOverviewChrom(added, 10.0, files + run + 1))
            return 2;
        ageFile(added);
        oneNew.push_back(bench::medianSeconds(1, [&] { overview.Refresh(); }));
        reads[2] = overview.ChromFileReads() - reads[0] - reads[1];
    }
    const double a = bench::median(first);
    const double b = bench::median(unchanged);
    const double c = bench::median(oneNew);
    out() << QStringLiteral("overview of %1 cards × %2 chromatograms, median of %3 runs\n")
                 .arg(cards)
                 .arg(files)
                 .arg(runs);
    out() << QStringLiteral("  first pass:          %1 ms (%2 files read)\n")
                 .arg(a * 1e3, 0, 'f', 1)
                 .arg(reads[0]);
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
