// Change-history benchmark: a full card (1000 subgroups × 6 values with chromatogram names)
// with a history of RECORDS records (a realistic mix: values typed with reasons, fills with
// files, switches, saves, undos) loaded, checked and saved, against the same card without a
// history; and the bytes of a record in the file.
//
//   bench_history [RECORDS] [RUNS]

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/card_history.h"
#include "fixtures/history_card.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("plain.crd2"));
    const QString historyFile = dir.filePath(QStringLiteral("history.crd2"));

    auto card = fixtures::historyCardModule();
    fixtures::fillFullChromCard(*card);
    // Without a history: the file as cards were written before it (the plain card format).
    {
        QFile f(plainFile);
        const QByteArray bytes = card->SaveXMLToBytes();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    fixtures::addHistoryMix(*card, records);
    if (!card->SaveXMLFile(historyFile))
        return 1;
    const qint64 plainSize = QFile(plainFile).size();
    const qint64 historySize = QFile(historyFile).size();

    // Load (and, with a history, check it), then save: what opening and saving a card costs.
    const auto cycle = [&](const QString &file, bool expectHistory) {
        auto m = fixtures::historyCardModule();
        QString error;
        if (!m->LoadXMLFile(file, &error) || !m->HistoryVerdict.Intact ||
            (expectHistory != !m->History.Records.empty()))
            qFatal("unexpected: %s", qPrintable(error + m->HistoryVerdict.Detail));
        const QString out = dir.filePath(QStringLiteral("out.crd2"));
        if (!m->SaveXMLFile(out, &error))
            qFatal("save: %s", qPrintable(error));
    };
    const double plain = bench::medianSeconds(runs, [&] { cycle(plainFile, false); });
    const double withHistory = bench::medianSeconds(runs, [&] { cycle(historyFile, true); });

    bench::out() << QStringLiteral("card of %1 × %2 values: file %3 KiB without history, %4 KiB "
                                   "with %5 records\n")
                        .arg(MaxSubGroups)
                        .arg(MaxMeasures)
                        .arg(plainSize / 1024)
                        .arg(historySize / 1024)
                        .arg(records);
    bench::out() << QStringLiteral("bytes per record in the file: %1\n")
                        .arg(double(historySize - plainSize) / records, 0, 'f', 1);
    bench::out() << QStringLiteral("load + check + save, median of %1: without history %2 ms, "
                                   "with history %3 ms: %4 ×\n")
                        .arg(runs)
                        .arg(plain * 1e3, 0, 'f', 1)
                        .arg(withHistory * 1e3, 0, 'f', 1)
                        .arg(withHistory / plain, 0, 'f', 2);
    bench::out().flush();
    return 0;
}
