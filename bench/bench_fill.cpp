// Filling a card from a folder of realistic chromatograms (two signal channels of 20 000 –
// 100 000 points, a method of 50–80 components), against `cat` over the same files (the system's
// cat writing to the null device), with the files in the page cache. Target: fill ≤ 0.5 × cat.
// For reference, the same bytes read inside this process in 128 KiB pieces are timed too.
//
//   bench_fill [COUNT] [RUNS] [FOLDER]   COUNT files (1000), best of RUNS timings (5)
//
// The folder is generated in the system's temporary folder and removed at the end; a FOLDER
// given (made by gen_chroms with the same COUNT) is used as it is.
//
// Both wall-clock and processor time (of this process, system time included) are measured; on
// a machine busy with other work the processor time is the fairer of the two.

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/chrom_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using bench::cpuMs;
using bench::out;

// Best (smallest) wall-clock and processor times of several runs.
struct Timing
{
    double Wall = std::numeric_limits<double>::max();
    double Cpu = std::numeric_limits<double>::max();
    void Take(double AWall, double ACpu)
    {
        Wall = std::min(Wall, AWall);
        Cpu = std::min(Cpu, ACpu);
    }
};

// Processor time of the children that have ended, in milliseconds.
double childCpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    const auto ms = [](const timeval &tv) { return double(tv.tv_sec) * 1e3 + tv.tv_usec / 1e3; };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// Runs the system's cat over the files into the null device; false when it cannot be run.
bool runCat(const QStringList &APaths, double *AWallMs, double *ACpuMs)
{
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    const double cpu = childCpuMs();
    QElapsedTimer t;
    t.start();
    cat.start(QStringLiteral("cat"), APaths);
    if (!cat.waitForFinished(600000) || cat.exitStatus() != QProcess::NormalExit ||
        cat.exitCode() != 0)
        return false;
    *AWallMs = t.nsecsElapsed() / 1e6;
    *ACpuMs = childCpuMs() - cpu;
    return true;
}

// Reads every byte of the files in 128 KiB pieces, as cat does; returns the bytes read.
qint64 readAll(const QStringList &APaths, std::vector<char> &ABuffer)
{
    qint64 total = 0;
    for (const QString &path : APaths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        qint64 got = 0;
        while ((got = f.read(ABuffer.data(), qint64(ABuffer.size()))) > 0)
            total += got;
    }
    return total;
}

struct FillRun
{
    double Ms = 0;
    double CpuMs = 0;
    int Rows = 0;
    int Reads = 0;
    int SubGroups = 0;
    bool Accepted = false;
};

FillRun fill(const QString &AFolder, const QString &AComponent, int ARepeat)
{
    QTemporaryDir settings;
    TChromModule chrom;
    chrom.AllowErrorMessages = false;
    TCardDataModule card(std::make_unique<SettingsStore>(
        QStringLiteral("Software\\Tallyrix"), settings.filePath(QStringLiteral("s.ini"))));
    card.setChromModule(&chrom);
    card.SourceData.CardType = TCardType::cardttypeX;
    card.SourceData.MeasureCount = 2;
    card.PaspData.SubGroupCountOnChroms = true;
    card.PaspData.DataInputType = TDataInputType::Folder;
    card.PaspData.ChromDir = AFolder;
    card.PaspData.CompName = AComponent;
    card.PaspData.ConcIndex = 0;
    card.CardIsAccept = true;
    FillRun run;
    for (int k = 0; k < ARepeat; ++k) {
        QElapsedTimer t;
        const double cpu = cpuMs();
        t.start();
        card.LoadSourceFromDirectory();
        run.Ms = t.nsecsElapsed() / 1e6;
        run.CpuMs = cpuMs() - cpu;
    }
    run.Rows = int(card.ChromFileNameData.size());
    run.Reads = card.ChromFileReads;
    run.SubGroups = card.SourceData.SubGroupCount;
    run.Accepted = card.CardIsAccept;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 1000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    if (count <= 0) {
        QTextStream(stderr) << "usage: bench_fill [COUNT] [RUNS]\n";
        return 1;
    }

    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/shewhart-bench-fill-XXXXXX"));
    if (!data.isValid())
        return 2;
    fixtures::ChromFolderOptions options;
    options.Count = count;
    options.Seed = 1;
    QString folder = args.size() > 3 ? args.at(3) : QString();
    if (folder.isEmpty()) {
        folder = data.filePath(QStringLiteral("chroms"));
        QString error;
        out() << "generating " << count << " files in " << folder << " …" << Qt::endl;
        if (!fixtures::GenerateChromFolder(folder, options, nullptr, &error)) {
            QTextStream(stderr) << error << '\n';
            return 2;
        }
    }
    QStringList paths;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        paths.append(QDir(folder).filePath(name));

    std::vector<char> buffer(128 * 1024);
    const qint64 bytes = readAll(paths, buffer); // brings the files into the page cache
    Timing cat;
    Timing inProcess;
    for (int r = 0; r < runs; ++r) {
        double wall = 0;
        double cpu = 0;
        if (!runCat(paths, &wall, &cpu)) {
            QTextStream(stderr) << "cannot run cat\n";
            return 2;
        }
        cat.Take(wall, cpu);
        QElapsedTimer t;
        cpu = cpuMs();
        t.start();
        readAll(paths, buffer);
        inProcess.Take(t.nsecsElapsed() / 1e6, cpuMs() - cpu);
    }

    Timing fillTime;
    FillRun last;
    for (int r = 0; r < runs; ++r) {
        last = fill(folder, options.Component, 1);
        fillTime.Take(last.Ms, last.CpuMs);
    }
    // The same module filling again from what it remembers (nothing changed in the folder).
    const FillRun again = fill(folder, options.Component, 2);

    out() << Qt::fixed;
    out().setRealNumberPrecision(1);
    out() << "files                      " << paths.size() << ", " << bytes / (1024.0 * 1024.0)
          << " MiB\n";
    out() << "                           wall ms   cpu ms   (best of " << runs << ")\n";
    out() << "cat (all bytes, warm)      " << qSetFieldWidth(7) << cat.Wall << qSetFieldWidth(0)
          << "  " << qSetFieldWidth(7) << cat.Cpu << qSetFieldWidth(0) << '\n';
    out() << "read all bytes in process  " << qSetFieldWidth(7) << inProcess.Wall
          << qSetFieldWidth(0) << "  " << qSetFieldWidth(7) << inProcess.Cpu << qSetFieldWidth(0)
          << '\n';
    out() << "fill, first read           " << qSetFieldWidth(7) << fillTime.Wall
          << qSetFieldWidth(0) << "  " << qSetFieldWidth(7) << fillTime.Cpu << qSetFieldWidth(0)
          << "   (" << last.Reads << " files read, " << last.Rows << " rows, " << last.SubGroups
          << " subgroups)\n";
    out() << "fill again, folder as read " << qSetFieldWidth(7) << again.Ms << qSetFieldWidth(0)
          << "  " << qSetFieldWidth(7) << again.CpuMs << qSetFieldWidth(0) << "   (" << again.Reads
          << " files read in all)\n";
    out().setRealNumberPrecision(3);
    const double wallRatio = fillTime.Wall / cat.Wall;
    const double cpuRatio = fillTime.Cpu / cat.Cpu;
    out() << "ratio fill / cat           " << wallRatio << " wall, " << cpuRatio
          << " cpu   target <= 0.5  " << (wallRatio <= 0.5 ? "OK" : "MISSED") << " wall, "
          << (cpuRatio <= 0.5 ? "OK" : "MISSED") << " cpu\n";
    out() << "ratio fill / in-process    " << fillTime.Wall / inProcess.Wall << " wall, "
          << fillTime.Cpu / inProcess.Cpu << " cpu\n";
    out().flush();
    if (!last.Accepted || last.Reads != count)
        return 3;
    return 0;
}
