// The window "Обзор карт" over many cards, offscreen, as the analyst runs it: CARDS gas cards,
// each following a folder of its own of FILES small chromatograms (settled an hour ago).
//
//  1. the same cards filled one by one (card file loaded, LoadSourceFromDirectory, a card
//     module each), as opening each card would, without a window;
//  2. the window's first pass (opened, until the pass is over and its table filled);
//  3. a pass after one new chromatogram in one folder;
//  4. the window left alone with its refresh timer for SECONDS: its processor time as a share of
//     one core;
// and the instances of the system's folder notices the process holds, with the cards and
// folders they watch (the others are looked at file by file at every pass).
//
//   bench_overview_window [CARDS] [FILES] [SECONDS]      300 cards, 200 files, 30 s
//
// The folders are generated in the system's temporary folder and removed at the end.

#include "app/card_overview_window.h"
#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/memory_settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/overview_cards.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using bench::out;

// Runs the events until the window's pass is over; wall seconds and processor milliseconds.
struct TPassTime
{
    double Seconds = 0;
    double CpuMs = 0;
};
TPassTime waitForPass(TCardOverviewWindow &AWindow, const std::function<void()> &AStart)
{
    QEventLoop loop;
    const auto done =
        QObject::connect(&AWindow, &TCardOverviewWindow::refreshed, &loop, &QEventLoop::quit);
    const double cpu = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    AStart();
    loop.exec();
    QObject::disconnect(done);
    return {double(t.nsecsElapsed()) / 1e9, bench::cpuMs() - cpu};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int cards = args.size() > 1 ? args.at(1).toInt() : 300;
    const int files = args.size() > 2 ? args.at(2).toInt() : 200;
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 30;
    if (cards < 1 || files < 3 || seconds < 1) {
        out() << "bench_overview_window [CARDS] [FILES] [SECONDS]\n";
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QStringList cardFiles = fixtures::writeSettledOverviewCards(dir.path(), cards, files);
    if (cardFiles.isEmpty())
        return 2;

    // Warm: the files read once before anything is timed.
    fixtures::fillOverviewCardsOneByOne(cardFiles);
    double cpu = bench::cpuMs();
    int oneByOneReads = 0;
    const double oneByOne = bench::medianSeconds(
        1, [&] { oneByOneReads = fixtures::fillOverviewCardsOneByOne(cardFiles); });
    const double oneByOneCpu = bench::cpuMs() - cpu;

    TProgramSettings settings;
    settings.OverviewSources = {dir.path()};
    const int instancesBefore = fixtures::noticeInstances();
    std::unique_ptr<TCardOverviewWindow> window;
    const TPassTime first = waitForPass(*(window = std::make_unique<TCardOverviewWindow>(settings)),
                                        [&] { window->show(); });
    const int instances = fixtures::noticeInstances() - instancesBefore;
    const TCardOverview &overview = window->Overview();
    const int firstReads = overview.ChromFileReads();

    const QString added = dir.filePath(QStringLiteral("chroms1/new.chr"));
    if (!fixtures::writeOverviewChrom(added, 10.0, files + 1))
        return 2;
    fixtures::ageFile(added);
    const TPassTime oneNew = waitForPass(*window, [&] { window->Refresh(); });
    const int newReads = overview.ChromFileReads() - firstReads;

    // Left alone: its timer looks at every card now and then.
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    cpu = bench::cpuMs();
    idle.exec();
    const double idleCpu = bench::cpuMs() - cpu;

    out() << QStringLiteral("overview window, %1 cards × %2 chromatograms (offscreen)\n")
                 .arg(cards)
                 .arg(files);
    out() << QStringLiteral("  one by one:          %1 ms wall, %2 ms cpu (%3 files read)\n")
                 .arg(oneByOne * 1e3, 0, 'f', 1)
                 .arg(oneByOneCpu, 0, 'f', 1)
                 .arg(oneByOneReads);
    out() << QStringLiteral("  first pass:          %1 ms wall, %2 ms cpu (%3 files read)\n")
                 .arg(first.Seconds * 1e3, 0, 'f', 1)
                 .arg(first.CpuMs, 0, 'f', 1)
                 .arg(firstReads);
    out() << QStringLiteral("  ratio first pass / one by one   %1 cpu, %2 wall (target <= 1.2)\n")
                 .arg(oneByOneCpu > 0 ? first.CpuMs / oneByOneCpu : 0, 0, 'f', 2)
                 .arg(oneByOne > 0 ? first.Seconds / oneByOne : 0, 0, 'f', 2);
    out() << QStringLiteral("  one new chromatogram: %1 ms wall, %2 ms cpu (%3 files read)\n")
                 .arg(oneNew.Seconds * 1e3, 0, 'f', 1)
                 .arg(oneNew.CpuMs, 0, 'f', 1)
                 .arg(newReads);
    out() << QStringLiteral("  ratio one new / first pass   %1 % cpu (target <= 2 %)\n")
                 .arg(first.CpuMs > 0 ? oneNew.CpuMs / first.CpuMs * 100 : 0, 0, 'f', 2);
    out() << QStringLiteral("  idle share over %1 s   %2 % of a core (target < 1 %)\n")
                 .arg(seconds)
                 .arg(idleCpu / (seconds * 10.0), 0, 'f', 2);
    out() << QStringLiteral("  notice instances: %1; cards watched by notices: %2 of %3, folders "
                            "watched: %4\n")
                 .arg(instances)
                 .arg(overview.WatchedCards())
                 .arg(cards)
                 .arg(overview.WatchedFolders());
    out().flush();
    return 0;
}
