// The automatic-input timer on the card data module's side:
//
//  1. one timer step (the folder test AutoLoad) on an unchanged folder of 5000 chromatograms,
//     as a share of one core at one step per second; target < 2 %;
//  2. the refresh after one new file arrives in a folder of 2000 chromatograms already read
//     (folder test, automatic listing, filling the card), against the first full read of that
//     folder; target ≤ 5 %.
//
//   bench_timer [WATCHED] [READ] [STEPS]      5000 files, 2000 files, 100 steps
//
// The folders are generated in the system's temporary folder and removed at the end. The
// folder test reads no file, only the listing, so its 5000 files are copies of one small
// chromatogram; the refresh folder holds realistic files.
//
// Both wall-clock and processor time (of this process, system time included) are measured; the
// share of a core is the processor time, and on a busy machine it is also the fairer measure of
// the refresh.

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/chrom_generator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

#include <time.h>

namespace {

using bench::cpuMs;
using bench::median;
using bench::out;

// A card following AFolder, on settings of its own; files count as settled (the clock runs an
// hour ahead of them).
struct Card
{
    QTemporaryDir settings;
    TChromModule chrom;
    std::unique_ptr<TCardDataModule> card;

    Card(const QString &AFolder, const QString &AComponent, int ASubGroups, int AMeasures)
    {
        chrom.AllowErrorMessages = false;
        card = std::make_unique<TCardDataModule>(std::make_unique<SettingsStore>(
            QStringLiteral("Software\\Tallyrix"), settings.filePath(QStringLiteral("s.ini"))));
        card->setChromModule(&chrom);
        card->SourceData.CardType = TCardType::cardttypeX;
        card->SourceData.MeasureCount = AMeasures;
        card->SourceData.SubGroupCount = ASubGroups;
        card->SourceData.SubGroupCountUser = ASubGroups;
        card->PaspData.DataInputType = 1;
        card->PaspData.AutoAddChroms = true;
        card->PaspData.ChromDir = AFolder;
        card->PaspData.CompName = AComponent;
        card->CardIsAccept = true;
        const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        card->ChromClock = [ahead] { return ahead; };
    }

    // One timer step as the window runs it: the folder test, then, on a change, the automatic
    // listing and the filling. Answers the folder test.
    bool Step()
    {
        if (!card->AutoLoad())
            return false;
        const double c0 = cpuMs();
        card->LoadChromListAuto(card->PaspData.ChromDir);
        card->LoadSourceFromDirectory();
        ReadCpuMs = cpuMs() - c0;
        return true;
    }
    // Processor time of the reading part of the last step (after the folder test).
    double ReadCpuMs = 0;
};

int benchUnchangedFolder(const QString &ARoot, int AFiles, int ASteps)
{
    const QString folder = ARoot + QStringLiteral("/watched");
    QDir().mkpath(folder);
    fixtures::ChromFolderOptions options;
    options.Count = 1;
    options.MinPoints = options.MaxPoints = 1000;
    fixtures::RealisticChromGenerator generator(options);
    const QByteArray bytes = generator.Next().Build();
    for (int k = 0; k < AFiles; ++k) {
        QFile f(
            QDir(folder).filePath(QStringLiteral("chrom_%1.chr").arg(k, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 2;
    }
    // 1000 subgroups of 5: the card's count matches the folder, so an unchanged folder needs
    // no reading.
    Card c(folder, options.Component, AFiles / 5, 5);
    if (!c.card->AutoLoad())
        return 3;
    for (int k = 0; k < 3; ++k)
        c.card->AutoLoad();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int k = 0; k < ASteps; ++k) {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        const bool changed = c.card->AutoLoad();
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c0);
        if (changed)
            return 3;
    }
    const double step = median(cpu);
    out() << "timer step, unchanged folder of " << AFiles << " files: " << step << " ms cpu, "
          << median(wall) << " ms wall (medians of " << ASteps << ")\n";
    out() << "  share of one core at 1 step/s   " << step / 10.0 << " %   target < 2 %  "
          << (step / 1000.0 < 0.02 ? "OK" : "MISSED") << '\n';
    return 0;
}

int benchRefresh(const QString &ARoot, int AFiles, int ANew)
{
    const QString folder = ARoot + QStringLiteral("/read");
    const QString spare = ARoot + QStringLiteral("/spare");
    fixtures::ChromFolderOptions options;
    options.Count = AFiles + ANew;
    options.Seed = 2;
    std::vector<fixtures::GeneratedChrom> files;
    QString error;
    out() << "generating " << options.Count << " realistic files …" << Qt::endl;
    if (!fixtures::GenerateChromFolder(folder, options, &files, &error)) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    // The latest files wait aside; each arrives later by a rename, as a finished file would.
    QDir().mkpath(spare);
    QStringList arriving;
    for (int k = AFiles; k < int(files.size()); ++k) {
        const QString name = files[std::size_t(k)].FileName;
        if (!QFile::rename(QDir(folder).filePath(name), QDir(spare).filePath(name)))
            return 2;
        arriving.append(name);
    }
    std::vector<char> buffer(1 << 20);
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
            }
    }

    // The first full read, by fresh modules (the median of three); the last one goes on.
    std::unique_ptr<Card> c;
    std::vector<double> firstWalls;
    std::vector<double> firstCpus;
    QElapsedTimer t;
    double c0 = 0;
    for (int k = 0; k < 3; ++k) {
        c = std::make_unique<Card>(folder, options.Component, 0, 2);
        c->card->PaspData.SubGroupCountOnChroms = true;
        c0 = cpuMs();
        t.start();
        if (!c->Step())
            return 3;
        firstWalls.push_back(t.nsecsElapsed() / 1e6);
        firstCpus.push_back(cpuMs() - c0);
    }
    const double firstReadCpu = c->ReadCpuMs;
    const double firstWall = median(firstWalls);
    const double firstCpu = median(firstCpus);
    const int firstReads = c->card->ChromFileReads;

    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> readCpu;
    for (const QString &name : arriving) {
        if (!QFile::rename(QDir(spare).filePath(name), QDir(folder).filePath(name)))
            return 2;
        const int reads = c->card->ChromFileReads;
        c0 = cpuMs();
        t.start();
        if (!c->Step())
            return 3;
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c0);
        if (c->card->ChromFileReads != reads + 1)
            return 3;
        readCpu.push_back(c->ReadCpuMs);
    }
    const double cpuRatio = median(cpu) / firstCpu;
    const double wallRatio = median(wall) / firstWall;
    out() << "first full read of " << AFiles << " files:       " << firstCpu << " ms cpu, "
          << firstWall << " ms wall (medians of 3, " << firstReads << " files read)\n";
    out() << "refresh after one new file:          " << median(cpu) << " ms cpu, " << median(wall)
          << " ms wall (medians of " << cpu.size() << ", 1 file read each)\n";
    out() << "  ratio refresh / first read          " << cpuRatio * 100 << " % cpu, "
          << wallRatio * 100 << " % wall   target <= 5 %  " << (cpuRatio <= 0.05 ? "OK" : "MISSED")
          << " cpu, " << (wallRatio <= 0.05 ? "OK" : "MISSED") << " wall\n";
    out() << "  the reading alone (after the folder test): " << median(readCpu)
          << " ms cpu against " << firstReadCpu << " ms cpu, "
          << median(readCpu) / firstReadCpu * 100 << " %\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int watched = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int read = args.size() > 2 ? args.at(2).toInt() : 2000;
    const int steps = args.size() > 3 ? args.at(3).toInt() : 100;
    if (watched < 5 || read < 1 || steps < 1) {
        QTextStream(stderr) << "usage: bench_timer [WATCHED>=5] [READ] [STEPS]\n";
        return 1;
    }
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/shewhart-bench-timer-XXXXXX"));
    if (!data.isValid())
        return 2;
    out() << Qt::fixed;
    out().setRealNumberPrecision(2);
    if (const int status = benchUnchangedFolder(data.path(), watched, steps))
        return status;
    const int status = benchRefresh(data.path(), read, 15);
    out().flush();
    return status;
}
