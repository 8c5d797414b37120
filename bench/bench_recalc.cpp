// Recalculation benchmark: a card of 1000 subgroups × 6 values opened in the main window
// (offscreen); the time of RecalcAndDraw (table to card, Calc, chart, results, labels, marker)
// as a ratio to the bare Calc.
//
//   bench_recalc [--runs N] [--type X|R|S]

#include "app/main_window.h"
#include "app/results_view.h"
#include "app/source_table.h"
#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chart/card_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

using bench::medianSeconds;

// Each module gets its own settings file named `name` inside `dir`, so the settings are deleted
// with the temporary folder. The fixed locale and FloatFormat keep number formatting the same from
// one machine to the next.
std::unique_ptr<TCardDataModule> makeModule(const QTemporaryDir &dir, const QString &name)
{
    auto card = std::make_unique<TCardDataModule>(
        std::make_unique<SettingsStore>(QStringLiteral("Software\\Tallyrix"), dir.filePath(name)));
    card->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    card->Settings.FloatFormat = 2;
    return card;
}

// Writes the card file the window opens: 1000 subgroups of 6 values with chromatogram names.
QString writeCard(const QTemporaryDir &dir, TCardType type)
{
    // The writer uses its own "writer.ini", so it shares no settings file with the module that the
    // window opens later ("s.ini").
    auto card = makeModule(dir, QStringLiteral("writer.ini"));
    TMeasure &s = card->SourceData;
    s.CardType = type;
    // The card is filled to MaxSubGroups by MaxMeasures. Both loops run from 1 up to and including
    // the limit, so Data and Source are indexed from 1.
    s.SubGroupCount = MaxSubGroups;
    s.SubGroupCountUser = MaxSubGroups;
    s.MeasureCount = MaxMeasures;
    // The fixed seed 7 makes every run write the same values, so timings from different runs
    // measure the same card.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(92.5, 0.03);
    for (int i = 1; i <= MaxSubGroups; ++i)
        for (int j = 1; j <= MaxMeasures; ++j) {
            s.Data[i].Source[j] = noise(rng);
            s.Data[i].SourceDateTime[j] = 45300.375 + i + j / 100.0;
            s.Data[i].SourceFileNames[j] =
                QStringLiteral("C:\\Vantelor\\Chroms\\Chrom1\\КГС_%1_%2.chr").arg(i).arg(j);
        }
    // Subgroup 10 is marked excluded, so the saved card carries one excluded subgroup through
    // loading and every recalculation.
    s.Data[10].Exclude = true;
    const QString file = dir.filePath(QStringLiteral("card1000.crd2"));
    QString error;
    // qFatal ends the program here, since without the card file nothing that follows can be
    // measured.
    if (!card->SaveXMLFile(file, &error))
        qFatal("cannot write the card: %s", qPrintable(error));
    return file;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform is forced only when QT_QPA_PLATFORM is unset, so a platform given in
    // the environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int runs = 15;
    TCardType type = TCardType::cardttypeX;
    const QStringList args = QApplication::arguments();
    // The loop stops one short of the end, so a flag given last without a value is ignored. A
    // non-numeric run count becomes 0 from toInt and is raised to 1; for example "--runs x" gives
    // 1 run.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--type")) {
            const QString t = args.at(i + 1);
            // Any value other than "R" or "S" falls back to the X card.
            type = t == QLatin1String("R")   ? TCardType::cardttypeR
                   : t == QLatin1String("S") ? TCardType::cardttypeS
                                             : TCardType::cardttypeX;
        }
    }

    QTemporaryDir dir;
    const QString file = writeCard(dir, type);
    auto card = makeModule(dir, QStringLiteral("s.ini"));
    card->Settings.StartAction = 0;
    TControlMainEnv env;
    env.ProgramDir = dir.path();
    // Errors the window reports through ErrorBox are logged with qWarning.
    env.ErrorBox = [](const QString &text) { qWarning("%s", qPrintable(text)); };
    TControlMain window(*card, std::move(env));
    window.show();

    QElapsedTimer openTimer;
    openTimer.start();
    // The open is a single sample, not a median. It is taken once because the window then holds
    // the card for all the later measurements.
    window.OpenCardFile(file);
    const double open = double(openTimer.nsecsElapsed()) / 1e9;
    // Pending events are handled here, so that work queued by the open does not land in the first
    // timed sample.
    QApplication::processEvents();

    // Calc gets four times as many samples as the other measurements, and the printed count shows
    // runs * 4 to match.
    const double calc = medianSeconds(runs * 4, [&] { card->Calc(); });
    const double recalc = medianSeconds(runs, [&] { window.RecalcAndDraw(); });
    // What a person sees: the recalculation and the next paint of the window.
    const double shown = medianSeconds(runs, [&] {
        window.RecalcAndDraw();
        // repaint paints at once rather than scheduling a paint; processEvents then handles
        // whatever the recalculation queued.
        window.repaint();
        QApplication::processEvents();
    });

    // Its main parts, for finding where the time goes.
    const double sync = medianSeconds(runs, [&] { window.SourceGrid()->SyncToCard(); });
    const double draw = medianSeconds(runs, [&] { window.Chart()->DrawCard(*card); });
    const double results = medianSeconds(runs, [&] { window.ResultGrid()->FillResults(); });
    out << "card: " << MaxSubGroups << " subgroups x " << MaxMeasures << " values, type "
        << TCardDataModule::DecodeCardType(type) << "\n";
    out << "open (load, table, recalc, draw): " << open * 1000 << " ms\n";
    out << "Calc:                             " << calc * 1000 << " ms (median of " << runs * 4
        << ")\n";
    out << "RecalcAndDraw:                    " << recalc * 1000 << " ms (median of " << runs
        << ")\n";
    out << "RecalcAndDraw + repaint:          " << shown * 1000 << " ms\n";
    out << "  table to card:                  " << sync * 1000 << " ms\n";
    out << "  chart series:                   " << draw * 1000 << " ms\n";
    out << "  results table:                  " << results * 1000 << " ms\n";
    // If Calc measured as zero seconds, the ratio prints as 0 rather than dividing by zero.
    out << "ratio RecalcAndDraw / Calc:       " << (calc > 0 ? recalc / calc : 0) << "\n";
    return 0;
}
