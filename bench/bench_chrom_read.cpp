// Reading chromatograms for their component values against reading all their bytes.
//
//   bench_chrom_read [FOLDER] [--count N] [--seed S] [--runs R]
//
// Without FOLDER, N realistic files (default 1000) are generated into a temporary folder first.
// Every file is read as the folder filling reads it (method and results, signal skipped) and
// one component value taken with GetComponentConc. The baselines, over the same files with a
// warm cache, are (1) plain open/read/close loops in this process reading every byte into a
// 128 KiB buffer, and (2) one `cat` process over all files, its output to the null device,
// started through QProcess (process start-up included). Each figure is the best of R runs, as
// wall-clock time and, less disturbed by other work on the machine, as CPU time (user + system;
// for cat the child's, from getrusage).

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/chrom_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// CPU seconds (user + system) of this process, or of its finished children; 0 where unknown.
double cpuSeconds(bool children = false)
{
#ifdef Q_OS_UNIX
    rusage u = {};
    getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
#else
    Q_UNUSED(children);
    return 0;
#endif
}

// All bytes of every file through read(2) (QFile elsewhere), as cat does.
qint64 readAllBytes(const QStringList &files)
{
    static std::vector<char> buffer(128 * 1024);
    qint64 total = 0;
    for (const QString &path : files) {
#ifdef Q_OS_UNIX
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            total += n;
        }
        ::close(fd);
#else
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        for (;;) {
            const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
            if (n <= 0)
                break;
            total += n;
        }
#endif
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    int count = 1000;
    quint64 seed = 1;
    int runs = 5;
    QString folder;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--count") && i + 1 < args.size())
            count = args.at(++i).toInt();
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            seed = args.at(++i).toULongLong();
        else if (a == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else
            folder = a;
    }

    QTemporaryDir temp;
    fixtures::ChromFolderOptions options;
    options.Count = count;
    options.Seed = seed;
    if (folder.isEmpty()) {
        folder = temp.filePath(QStringLiteral("chroms"));
        const auto t = Clock::now();
        QString error;
        if (!fixtures::GenerateChromFolder(folder, options, nullptr, &error)) {
            QTextStream(stderr) << error << '\n';
            return 2;
        }
        out << "generated " << count << " files in " << seconds(t) << " s\n";
    }
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.chr*")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    if (files.isEmpty()) {
        QTextStream(stderr) << "no *.chr* files in " << folder << '\n';
        return 2;
    }

    qint64 totalBytes = 0;
    for (const QString &f : files)
        totalBytes += QFileInfo(f).size();

    // The reader as the folder filling uses it.
    TChromModule chrom;
    chrom.AllowErrorMessages = false;
    TCardDataModule card(std::make_unique<SettingsStore>(QStringLiteral("Software\\Tallyrix"),
                                                         temp.filePath(QStringLiteral("s.ini"))));
    card.setChromModule(&chrom);
    card.SourceData.CardType = TCardType::cardttypeX;

    readAllBytes(files); // warm the cache
    double best[3] = {1e30, 1e30, 1e30};
    double bestCpu[3] = {1e30, 1e30, 1e30};
    double checksum = 0;
    int read = 0;
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        double cpu = cpuSeconds();
        read = 0;
        for (const QString &f : files) {
            if (chrom.LoadChromFile(f, false, true, false)) {
                checksum += card.GetComponentConc(options.Component, 0);
                ++read;
            }
        }
        best[0] = std::min(best[0], seconds(t));
        bestCpu[0] = std::min(bestCpu[0], cpuSeconds() - cpu);

        t = Clock::now();
        cpu = cpuSeconds();
        checksum += double(readAllBytes(files));
        best[1] = std::min(best[1], seconds(t));
        bestCpu[1] = std::min(bestCpu[1], cpuSeconds() - cpu);

        if (!cat.isEmpty()) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            t = Clock::now();
            cpu = cpuSeconds(true);
            p.start(cat, files);
            p.waitForFinished(-1);
            best[2] = std::min(best[2], seconds(t));
            bestCpu[2] = std::min(bestCpu[2], cpuSeconds(true) - cpu);
        }
    }

    const double n = files.size();
    out << files.size() << " files, " << read << " read, " << totalBytes / n / 1024.0
        << " KiB per file on average (checksum " << checksum << ")\n";
    const auto us = [n](double s) { return QString::number(s / n * 1e6, 'f', 1); };
    out << "per file, best of " << runs << " runs:     wall us   CPU us\n";
    out << "component values (signal skipped): " << us(best[0]).rightJustified(7) << "  "
        << us(bestCpu[0]).rightJustified(7) << '\n';
    out << "read() of all bytes, in process:   " << us(best[1]).rightJustified(7) << "  "
        << us(bestCpu[1]).rightJustified(7) << '\n';
    if (!cat.isEmpty())
        out << "cat via QProcess:                   " << us(best[2]).rightJustified(7) << "  "
            << us(bestCpu[2]).rightJustified(7) << '\n';
    const auto ratio = [](double a, double b) { return QString::number(a / b, 'f', 3); };
    out << "ratio to in-process read():  wall " << ratio(best[0], best[1]) << ", CPU "
        << ratio(bestCpu[0], bestCpu[1]) << '\n';
    if (!cat.isEmpty())
        out << "ratio to cat (QProcess):     wall " << ratio(best[0], best[2]) << ", CPU "
            << ratio(bestCpu[0], bestCpu[2]) << '\n';
    out << "target: at most 0.5\n";
    return 0;
}
