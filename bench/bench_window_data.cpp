// The data of bench_window.sh: a folder of small chromatograms and the card files the program
// opens on a folder.
//
//   bench_window_data small FOLDER COUNT [FIRST]
//       COUNT small chromatograms (about 3 KB: three identified components, no signal) of the
//       component "Этанол", analyses five minutes apart, numbered from FIRST (0) on; their
//       modification time an hour back, so that they count as settled at once.
//   bench_window_data card CARD.crd2 FOLDER [COMPONENT] [--picked]
//       a gas card of "Этанол" (or COMPONENT) following FOLDER: one measurement a subgroup, as
//       many subgroups as the folder fills (1000 at most), new files taken by the folder test.
//       --picked: the same card filled once from the folder and then kept as a card of picked
//       chromatograms (manual input): "Автоввод данных" reads its files again.

#include "card/card_data_module.h"
#include "card/memory_settings_store.h"
#include "chrom/chrom_module.h"
#include "fixtures/chrom_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <memory>

namespace {

const QString kComponent = QStringLiteral("Этанол");
constexpr double kStartDay = 45352.0 + 8.0 / 24; // 2024-03-01 08:00

int usage()
{
    QTextStream(stderr)
        << "usage: bench_window_data small FOLDER COUNT [FIRST]\n"
           "       bench_window_data card CARD.crd2 FOLDER [COMPONENT] [--picked]\n";
    return 1;
}

int writeSmall(const QString &AFolder, int ACount, int AFirst)
{
    if (!QDir().mkpath(AFolder))
        return 2;
    const QDateTime settled = QDateTime::currentDateTime().addSecs(-3600);
    for (int k = AFirst; k < AFirst + ACount; ++k) {
        fixtures::ChromFileWriter w;
        w.SetDateTime(kStartDay + k * 5.0 / 1440);
        w.AddIdentified(kComponent, 1 + k % 7 * 0.1, 2, 1.0, 100, 10);
        w.AddIdentified(QStringLiteral("Метанол"), 3, 4, 2.0, 90, 9);
        w.AddIdentified(QStringLiteral("Ацетон"), 5, 6, 3.0, 80, 8);
        QFile f(
            QDir(AFolder).filePath(QStringLiteral("chrom_%1.chr").arg(k, 6, 10, QLatin1Char('0'))));
        const QByteArray bytes = w.Build();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() ||
            !f.setFileTime(settled, QFileDevice::FileModificationTime)) {
            QTextStream(stderr) << "cannot write " << f.fileName() << '\n';
            return 2;
        }
    }
    return 0;
}

int writeCard(const QString &APath, const QString &AFolder, const QString &AComponent, bool APicked)
{
    TCardDataModule card(std::make_unique<MemorySettingsStore>());
    card.SourceData.CardType = TCardType::cardttypeXGas;
    card.SourceData.MeasureCount = 1;
    card.SourceData.SubGroupCount = 1;
    card.SourceData.SubGroupCountUser = 1;
    card.SourceData.StandartYes = true;
    card.SourceData.Standart_X = 1.3;
    card.SourceData.Standart_S = 0.2;
    card.PaspData.CompName = AComponent;
    card.PaspData.PaspParametr = QStringLiteral("Газ");
    card.PaspData.ChromDir = QDir(AFolder).absolutePath();
    card.PaspData.DataInputType = TDataInputType::Folder;
    card.PaspData.AutoAddChroms = true;
    card.PaspData.SubGroupCountOnChroms = true;
    card.CardIsAccept = true;
    if (APicked) {
        TChromModule chrom;
        chrom.AllowErrorMessages = false;
        card.setChromModule(&chrom);
        card.LoadSourceFromDirectory();
        if (!card.LastFolderFill.Filled) {
            QTextStream(stderr) << "the folder " << AFolder << " does not fill the card\n";
            return 2;
        }
        card.PaspData.DataInputType = TDataInputType::ByHand;
        card.PaspData.AutoAddChroms = false;
        card.ErrorMessagesList.clear();
    }
    QString error;
    if (!card.SaveXMLFile(APath, &error)) {
        QTextStream(stderr) << "cannot save " << APath << ": " << error << '\n';
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("small")) {
        bool ok = false;
        const int count = args.at(3).toInt(&ok);
        const int first = args.size() > 4 ? args.at(4).toInt() : 0;
        if (!ok || count < 0 || first < 0)
            return usage();
        return writeSmall(args.at(2), count, first);
    }
    if (args.size() >= 4 && args.at(1) == QLatin1String("card")) {
        QStringList rest = args.mid(2);
        const bool picked = rest.removeAll(QStringLiteral("--picked")) > 0;
        if (rest.size() < 2 || rest.size() > 3)
            return usage();
        return writeCard(rest.at(0), rest.at(1), rest.size() > 2 ? rest.at(2) : kComponent, picked);
    }
    return usage();
}
