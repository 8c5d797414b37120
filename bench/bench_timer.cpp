// The automatic-input timer on the card data module's side, with the folder's change notices
// (inotify) as the window uses them, and with polling (network file systems) for comparison:
//
//  1. the idle cost of a watched, unchanged folder of 100 000 chromatograms as a share of one
//     core: one timer step a second plus one whole look of the folder every
//     FolderFullLookMSecs; target < 0.5 %;
//  2. the refresh after one new file arrives in a folder already read (folder test, automatic
//     listing, filling the card), against the first full read of that folder, in a folder of
//     2000 realistic chromatograms and in the folder of 100 000; target <= 1 %;
//  3. the first fill from the folder of 100 000 by `shewhart-cli fill` (its processor time,
//     wall time and largest resident size) against cat over the same files; target <= 0.5.
//
//   bench_timer [WATCHED] [READ] [STEPS]      100000 files, 2000 files, 100 steps
//
// The folders are generated in the system's temporary folder and removed at the end. The big
// folder holds small chromatograms (about 3 KB: three identified components, no signal); the
// 2000 are realistic files.
//
// Both wall-clock and processor time (of this process, system time included) are measured; the
// share of a core is the processor time, and on a busy machine it is also the fairer measure of
// the refresh.

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/chrom_generator.h"
#include "fixtures/chrom_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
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

    Card(const QString &AFolder, const QString &AComponent, int ASubGroups, int AMeasures,
         bool ANotices = true)
    {
        chrom.AllowErrorMessages = false;
        card = std::make_unique<TCardDataModule>(std::make_unique<SettingsStore>(
            QStringLiteral("Software\\Tallyrix"), settings.filePath(QStringLiteral("s.ini"))));
        card->setChromModule(&chrom);
        card->SourceData.CardType = TCardType::cardttypeX;
        card->SourceData.MeasureCount = AMeasures;
        card->SourceData.SubGroupCount = ASubGroups;
        card->SourceData.SubGroupCountUser = ASubGroups;
        card->PaspData.DataInputType = TDataInputType::Folder;
        card->PaspData.AutoAddChroms = true;
        card->PaspData.ChromDir = AFolder;
        card->PaspData.CompName = AComponent;
        card->CardIsAccept = true;
        const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        card->ChromClock = [ahead] { return ahead; };
        card->FolderChanges = MakeFolderChanges(!ANotices);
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

// A folder of AFiles small generated chromatograms, and AArriving more in ASpare.
bool makeFolder(const QString &AFolder, const QString &ASpare, int AFiles, int AArriving,
                bool ARealistic, QString *AComponent)
{
    fixtures::ChromFolderOptions options;
    options.Count = AFiles + AArriving;
    options.Seed = ARealistic ? 2 : 3;
    *AComponent = options.Component;
    std::vector<fixtures::GeneratedChrom> files;
    out() << "generating " << options.Count << (ARealistic ? " realistic" : " small") << " files …"
          << Qt::endl;
    // Written plainly, without a synchronising save per file: 100 000 of those take minutes.
    QDir().mkpath(AFolder);
    fixtures::RealisticChromGenerator generator(options);
    for (int k = 0; k < options.Count; ++k) {
        fixtures::GeneratedChrom info;
        QByteArray bytes;
        if (ARealistic) {
            bytes = generator.Next(&info).Build();
        } else {
            // A few kilobytes: a method and results of three components, no signal, analyses
            // five minutes apart.
            fixtures::ChromFileWriter w;
            w.SetDateTime(options.StartDate + k * 5.0 / 1440);
            w.AddIdentified(options.Component, 1 + k % 7 * 0.1, 2, 1.0, 100, 10);
            w.AddIdentified(QStringLiteral("Метанол"), 3, 4, 2.0, 90, 9);
            w.AddIdentified(QStringLiteral("Ацетон"), 5, 6, 3.0, 80, 8);
            bytes = w.Build();
            info.FileName = QStringLiteral("chrom_%1.chr").arg(k, 6, 10, QLatin1Char('0'));
        }
        QFile f(QDir(AFolder).filePath(info.FileName));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            QTextStream(stderr) << "cannot write " << f.fileName() << '\n';
            return false;
        }
        files.push_back(info);
    }
    // The latest files wait aside; each arrives later by a rename, as a finished file would.
    QDir().mkpath(ASpare);
    for (int k = AFiles; k < int(files.size()); ++k) {
        const QString name = files[std::size_t(k)].FileName;
        if (!QFile::rename(QDir(AFolder).filePath(name), QDir(ASpare).filePath(name)))
            return false;
    }
    // Warm page cache.
    std::vector<char> buffer(1 << 20);
    for (const QString &name : QDir(AFolder).entryList(QDir::Files)) {
        QFile f(QDir(AFolder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buffer.data(), qint64(buffer.size())) > 0) {
            }
    }
    return true;
}

// The folder test on an unchanged folder: with notices (steps and the periodic whole look) and
// with polling.
int benchIdle(const QString &AFolder, const QString &AComponent, int AFiles, int ASteps)
{
    // The card's count matches the folder, so an unchanged folder needs no reading.
    Card c(AFolder, AComponent, 1000, 5);
    if (!c.card->AutoLoad())
        return 3;
    if (c.card->ChromFolderLooks != 1) {
        QTextStream(stderr) << "no notices for " << AFolder << '\n';
        return 3;
    }
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int k = 0; k < ASteps; ++k) {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        if (c.card->AutoLoad())
            return 3;
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    if (c.card->ChromFolderLooks != 1)
        return 3;
    // The whole look the notices still take every FolderFullLookMSecs.
    const qint64 period = c.card->FolderFullLookMSecs;
    c.card->FolderFullLookMSecs = 0;
    std::vector<double> whole;
    for (int k = 0; k < 5; ++k) {
        const double c0 = cpuMs();
        if (c.card->AutoLoad())
            return 3;
        whole.push_back(cpuMs() - c0);
    }
    const double step = median(cpu);
    const double wholeMs = median(whole);
    const double share = (step + wholeMs * 1000.0 / double(period)) / 1000.0 * 100.0;
    out() << "notices: timer step, unchanged folder of " << AFiles << " files: " << step
          << " ms cpu, " << median(wall) << " ms wall (medians of " << ASteps << ")\n";
    out() << "notices: whole look every " << period / 1000 << " s: " << wholeMs
          << " ms cpu (median of 5)\n";
    out() << "  idle share of one core (1 step/s + whole look)   " << share
          << " %   target < 0.5 %  " << (share < 0.5 ? "OK" : "MISSED") << '\n';

    Card polled(AFolder, AComponent, 1000, 5, false);
    if (!polled.card->AutoLoad())
        return 3;
    std::vector<double> pcpu;
    for (int k = 0; k < 10; ++k) {
        const double c0 = cpuMs();
        if (polled.card->AutoLoad())
            return 3;
        pcpu.push_back(cpuMs() - c0);
    }
    out() << "polling (network file systems): timer step " << median(pcpu)
          << " ms cpu, share of one core " << median(pcpu) / 10.0 << " % (median of 10)\n";
    return 0;
}

int benchRefresh(const QString &AFolder, const QString &ASpare, const QString &AComponent,
                 int AFirstRuns)
{
    QStringList arriving = QDir(ASpare).entryList(QDir::Files, QDir::Name);
    const int files = int(QDir(AFolder).entryList(QDir::Files).size());

    // The first full read, by fresh modules (the median of AFirstRuns); the last one goes on.
    std::unique_ptr<Card> c;
    std::vector<double> firstWalls;
    std::vector<double> firstCpus;
    QElapsedTimer t;
    double c0 = 0;
    for (int k = 0; k < AFirstRuns; ++k) {
        c.reset();
        c = std::make_unique<Card>(AFolder, AComponent, 0, 2);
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
    const int looks = c->card->ChromFolderLooks;

    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> readCpu;
    for (const QString &name : arriving) {
        if (!QFile::rename(QDir(ASpare).filePath(name), QDir(AFolder).filePath(name)))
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
    if (c->card->ChromFolderLooks != looks)
        return 3; // the notices told every new file
    const double cpuRatio = median(cpu) / firstCpu;
    const double wallRatio = median(wall) / firstWall;
    out() << "first full read of " << files << " files:       " << firstCpu << " ms cpu, "
          << firstWall << " ms wall (medians of " << AFirstRuns << ", " << firstReads
          << " files read)\n";
    out() << "refresh after one new file (" << files << "):  " << median(cpu) << " ms cpu, "
          << median(wall) << " ms wall (medians of " << cpu.size() << ", 1 file read each)\n";
    out() << "  ratio refresh / first read (" << files << ")   " << cpuRatio * 100 << " % cpu, "
          << wallRatio * 100 << " % wall   target <= 1 %  " << (cpuRatio <= 0.01 ? "OK" : "MISSED")
          << " cpu, " << (wallRatio <= 0.01 ? "OK" : "MISSED") << " wall\n";
    out() << "  the reading alone (after the folder test): " << median(readCpu)
          << " ms cpu against " << firstReadCpu << " ms cpu, "
          << median(readCpu) / firstReadCpu * 100 << " %\n";
    return 0;
}

// Processor time of the children waited for so far, ms, and the largest of their resident sizes
// (KiB).
double childCpuMs(long *AMaxRssKiB = nullptr)
{
    rusage ru = {};
    getrusage(RUSAGE_CHILDREN, &ru);
    if (AMaxRssKiB)
        *AMaxRssKiB = ru.ru_maxrss;
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// The first fill of a card from the folder by the command-line tool (a process of its own, so
// that its memory is its own) against cat over the same files, warm cache.
int benchFirstFill(const QString &AFolder, const QString &AComponent, const QString &AWork)
{
    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/shewhart-cli");
    if (!QFileInfo::exists(cli)) {
        out() << "first fill: no " << cli << " (build shewhart-cli); skipped\n";
        return 0;
    }
    QStringList paths;
    for (const QString &name : QDir(AFolder).entryList({QStringLiteral("*.chr")}, QDir::Files))
        paths << QDir(AFolder).filePath(name);
    // In pieces: the whole list does not fit one command line.
    const auto runCat = [&]() -> bool {
        for (qsizetype at = 0; at < paths.size(); at += 4000) {
            QProcess cat;
            cat.setStandardOutputFile(QProcess::nullDevice());
            cat.start(QStringLiteral("cat"), paths.mid(at, 4000));
            if (!cat.waitForFinished(600000) || cat.exitCode() != 0)
                return false;
        }
        return true;
    };
    std::vector<double> catWall;
    std::vector<double> catCpu;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        const double c0 = childCpuMs();
        t.start();
        if (!runCat())
            return 4;
        catWall.push_back(t.nsecsElapsed() / 1e6);
        catCpu.push_back(childCpuMs() - c0);
    }
    // A card of pairs whose count follows the folder.
    const QString cardFile = QDir(AWork).filePath(QStringLiteral("big.crd2"));
    {
        Card c(AFolder, AComponent, 0, 2);
        c.card->PaspData.SubGroupCountOnChroms = true;
        if (!c.card->SaveXMLFile(cardFile))
            return 4;
    }
    std::vector<double> fillWall;
    std::vector<double> fillCpu;
    long maxRss = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess fill;
        fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fill.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        const double c0 = childCpuMs();
        t.start();
        fill.start(cli, {QStringLiteral("fill"), cardFile, QStringLiteral("-o"),
                         QDir(AWork).filePath(QStringLiteral("filled.crd2"))});
        if (!fill.waitForFinished(600000) || fill.exitStatus() != QProcess::NormalExit)
            return 4;
        fillWall.push_back(t.nsecsElapsed() / 1e6);
        fillCpu.push_back(childCpuMs(&maxRss) - c0);
    }
    const double ratioCpu = median(fillCpu) / median(catCpu);
    const double ratioWall = median(fillWall) / median(catWall);
    out() << "first fill of " << paths.size() << " files (shewhart-cli fill): " << median(fillCpu)
          << " ms cpu, " << median(fillWall) << " ms wall, largest resident size "
          << maxRss / 1024.0 << " MiB (medians of 3)\n";
    out() << "cat of the same files:  " << median(catCpu) << " ms cpu, " << median(catWall)
          << " ms wall (medians of 3)\n";
    out() << "  ratio first fill / cat   " << ratioCpu << " cpu, " << ratioWall
          << " wall   target <= 0.5  " << (ratioWall <= 0.5 ? "OK" : "MISSED") << " wall\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int watched = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int read = args.size() > 2 ? args.at(2).toInt() : 2000;
    const int steps = args.size() > 3 ? args.at(3).toInt() : 100;
    if (watched < 5 || read < 1 || steps < 1) {
        QTextStream(stderr) << "usage: bench_timer [WATCHED>=5] [READ] [STEPS]\n";
        return 1;
    }
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/shewhart-bench-timer-XXXXXX"));
    if (!data.isValid())
        return 2;
    QString polled;
    if (IsPolledFolder(data.path(), &polled)) {
        QTextStream(stderr) << data.path() << " is on " << polled << ", which gets no notices\n";
        return 2;
    }
    out() << Qt::fixed;
    out().setRealNumberPrecision(2);
    constexpr int arriving = 15;
    QString component;
    const QString big = data.filePath(QStringLiteral("big"));
    const QString bigSpare = data.filePath(QStringLiteral("big-spare"));
    if (!makeFolder(big, bigSpare, watched, arriving, false, &component))
        return 2;
    if (const int status = benchIdle(big, component, watched, steps))
        return status;
    if (const int status = benchRefresh(big, bigSpare, component, 1))
        return status;
    if (const int status = benchFirstFill(big, component, data.path()))
        return status;
    const QString small = data.filePath(QStringLiteral("read"));
    const QString smallSpare = data.filePath(QStringLiteral("read-spare"));
    if (!makeFolder(small, smallSpare, read, arriving, true, &component))
        return 2;
    const int status = benchRefresh(small, smallSpare, component, 3);
    out().flush();
    return status;
}
