// Writes a folder of realistic chromatogram files for demonstrations and benchmarks.
//
//   gen_chroms OUTPUT_FOLDER [COUNT] [SEED] [COMPONENT] [--points=MIN-MAX] [--plant=K:F,…]
//   gen_chroms --seeds OUTPUT_FOLDER
//   gen_chroms --help
//
// COUNT defaults to 100, SEED to 1, COMPONENT (always identified in every file) to "Этанол".
// --points sets the range of signal points per channel (20000-100000 by default); the demo kept
// in the repository uses short signals so that it stays small.
// --plant multiplies the component's amount in analysis K (0-based, calibrations not counted) by F:
// a planted process change for demonstrations.
// --seeds writes the small files of every shape that seed the reader's fuzz target instead.
// Any other argument that starts with "-" is refused with the usage: it is never a folder.

#include "fixtures/chrom_generator.h"
#include "fixtures/chrom_seeds.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char kUsage[] =
    "usage: gen_chroms OUTPUT_FOLDER [COUNT] [SEED] [COMPONENT] [--points=MIN-MAX] "
    "[--plant=K:F,...]\n"
    "       gen_chroms --seeds OUTPUT_FOLDER\n"
    "       gen_chroms --help\n"
    "COUNT: analyses and calibrations to write (100); SEED: of the random numbers (1);\n"
    "COMPONENT: identified in every file (Этанол); --points: signal points per channel\n"
    "(20000-100000); --plant: multiply the component's amount in analysis K by F.\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    QTextStream out(stdout);
    // Options first: an argument that looks like an option is never taken for a folder.
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString &arg = args.at(k);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out << kUsage;
            return 0;
        }
    }
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString &arg = args.at(k);
        const bool known = arg.startsWith(QLatin1String("--points=")) ||
                           arg.startsWith(QLatin1String("--plant=")) ||
                           (arg == QLatin1String("--seeds") && k == 1);
        if (arg.size() > 1 && arg.startsWith(QLatin1Char('-')) && !known) {
            err << "unknown option " << arg << '\n' << kUsage;
            return 1;
        }
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("--seeds")) {
        if (args.size() != 3) {
            err << kUsage;
            return 1;
        }
        if (!fixtures::WriteChromSeedFiles(args.at(2))) {
            err << "cannot write the seed files into " << args.at(2) << '\n';
            return 2;
        }
        out << fixtures::ChromSeedFiles().size() << " seed files in " << args.at(2) << '\n';
        return 0;
    }
    fixtures::ChromFolderOptions options;
    for (qsizetype k = args.size() - 1; k >= 1; --k) {
        if (args.at(k).startsWith(QLatin1String("--plant="))) {
            for (const QString &item : args.at(k).mid(8).split(QLatin1Char(','))) {
                const QStringList pair = item.split(QLatin1Char(':'));
                bool okK = false;
                bool okF = false;
                const int analysis = pair.value(0).toInt(&okK);
                const double factor = pair.value(1).toDouble(&okF);
                if (pair.size() != 2 || !okK || !okF || analysis < 0 || !(factor > 0)) {
                    err << "--plant wants K:F pairs separated by commas\n" << kUsage;
                    return 1;
                }
                options.AnalysisFactor[analysis] = factor;
            }
            args.removeAt(k);
            continue;
        }
        if (!args.at(k).startsWith(QLatin1String("--points=")))
            continue;
        const QStringList range = args.at(k).mid(9).split(QLatin1Char('-'));
        bool okMin = false;
        bool okMax = false;
        if (range.size() == 2) {
            options.MinPoints = range.at(0).toInt(&okMin);
            options.MaxPoints = range.at(1).toInt(&okMax);
        }
        if (!okMin || !okMax || options.MinPoints < 1 || options.MaxPoints < options.MinPoints) {
            err << "--points wants MIN-MAX, whole numbers, 1 <= MIN <= MAX\n" << kUsage;
            return 1;
        }
        args.removeAt(k);
    }
    if (args.size() < 2 || args.size() > 5) {
        err << kUsage;
        return 1;
    }
    bool ok = true;
    if (args.size() > 2)
        options.Count = args.at(2).toInt(&ok);
    if (ok && args.size() > 3)
        options.Seed = args.at(3).toULongLong(&ok);
    if (!ok || options.Count < 0) {
        err << "COUNT and SEED must be non-negative whole numbers\n" << kUsage;
        return 1;
    }
    if (args.size() > 4)
        options.Component = args.at(4);
    std::vector<fixtures::GeneratedChrom> files;
    QString error;
    if (!fixtures::GenerateChromFolder(args.at(1), options, &files, &error)) {
        err << error << '\n';
        return 2;
    }
    int calibrations = 0;
    for (const auto &f : files)
        calibrations += f.Calibration ? 1 : 0;
    out << files.size() << " files (" << calibrations << " calibrations) in " << args.at(1)
        << ", component " << options.Component << '\n';
    return 0;
}
