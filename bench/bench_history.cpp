// Change-history benchmark: a full card (1000 subgroups × 6 values with chromatogram names)
// with a history of RECORDS records (a realistic mix: values typed with reasons, fills with
// files, switches, saves, undos) loaded, checked and saved, against the same card without a
// history; and the bytes of a record in the file.
//
//   bench_history [RECORDS] [RUNS]

#include "bench_common.h"
#include "card/card_data_module.h"
#include "card/card_history.h"
#include "card/memory_settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

std::unique_ptr<TCardDataModule> module()
{
    auto card = std::make_unique<TCardDataModule>(std::make_unique<MemorySettingsStore>());
    card->FormatLocale = QLocale::c();
    return card;
}

void fillCard(TCardDataModule &m)
{
    m.ResetCard();
    TMeasure &s = m.SourceData;
    s.CardType = TCardType::cardttypeX;
    s.SubGroupCount = s.SubGroupCountUser = MaxSubGroups;
    s.MeasureCount = MaxMeasures;
    for (int i = 1; i <= MaxSubGroups; ++i) {
        for (int j = 1; j <= MaxMeasures; ++j) {
            s.Data[i].Source[j] = 10 + (i * 7 + j * 13) % 100 / 100.0;
            s.Data[i].SourceDateTime[j] = 45000 + i / 10.0;
            s.Data[i].SourceFileNames[j] =
                QStringLiteral("/srv/lab/chroms/methanol/2026-12/run-%1-%2.chr").arg(i).arg(j);
        }
    }
    m.PaspData.PaspParametr = QStringLiteral("Метанол, мг/дм³");
}

// A day's mix of records, repeated.
void addHistory(TCardDataModule &m, int records)
{
    using cardhistory::TKind;
    m.History = {};
    const QByteArray content = m.ContentDigestNow();
    for (int k = 0; k < records; ++k) {
        cardhistory::TRecord r;
        r.Time = 1765600000 + k * 60;
        r.User = QStringLiteral("ivanova");
        const int i = 1 + k % MaxSubGroups;
        switch (k % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            r.Kind = int(TKind::Fill);
            r.SubGroups = QString::number(i);
            r.New = QStringLiteral("run-%1-1.chr").arg(i);
            break;
        case 4:
        case 5:
            r.Kind = int(TKind::Value);
            r.SubGroups = QString::number(i);
            r.Position = 2;
            r.Old = QStringLiteral("10.37 [run-%1-2.chr]").arg(i);
            r.New = QStringLiteral("10.73");
            r.Reason = QStringLiteral("описка при вводе");
            break;
        case 6:
            r.Kind = int(TKind::SubGroupOff);
            r.SubGroups = QString::number(i);
            r.Old = QStringLiteral("вкл");
            r.New = QStringLiteral("выкл");
            r.Reason = QStringLiteral("сбой дозатора");
            break;
        case 7:
            r.Kind = int(TKind::Undo);
            r.SubGroups = QString::number(i);
            r.Old = QStringLiteral("выкл");
            r.New = QStringLiteral("вкл");
            r.Note = QStringLiteral("выключение подгруппы %1").arg(i);
            break;
        default:
            r.Kind = int(TKind::Save);
            r.New = QStringLiteral("metanol.crd2");
            break;
        }
        m.History.Append(std::move(r), content);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int records = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 5;
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("plain.crd2"));
    const QString historyFile = dir.filePath(QStringLiteral("history.crd2"));

    auto card = module();
    fillCard(*card);
    // Without a history: the file as cards were written before it (the plain card format).
    {
        QFile f(plainFile);
        const QByteArray bytes = card->SaveXMLToBytes();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    addHistory(*card, records);
    if (!card->SaveXMLFile(historyFile))
        return 1;
    const qint64 plainSize = QFile(plainFile).size();
    const qint64 historySize = QFile(historyFile).size();

    // Load (and, with a history, check it), then save: what opening and saving a card costs.
    const auto cycle = [&](const QString &file, bool expectHistory) {
        auto m = module();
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
