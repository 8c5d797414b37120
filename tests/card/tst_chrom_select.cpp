// Filling cards from chromatograms: folder selection, picked files, re-reading, the automatic
// refresh with its deletion of surplus files, the folder test, and the memory of readings.

#include "card/card_data_module.h"
#include "card/folder_changes.h"
#include "chrom/chrom_module.h"
#include "fixtures/card_module.h"
#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#endif

namespace {

const QString kComp = QStringLiteral("Метан");
const QString kOutdated = QStringLiteral(
    "Версия формата хроматограммы не совпадает(устарел), необходима переобработка в Vantelor");
const QString kTooFew =
    QStringLiteral("Недостаточное количество хроматограмм для заполнения карты в выбранной папке "
                   "удовлетворяющих заданным условиям");

// A day count in the card's form: 1 March 2024 plus AHours.
double dayAt(double AHours)
{
    return 45352.0 + AHours / 24.0;
}

struct ChromSpec
{
    double Conc = 1;
    double Hours = 0; // analysis date-time, hours after the base day
    bool Calibration = false;
    int Version = ChromCurrentVersion;
    bool Component = true; // false: a run of another product, without the card's component
};

fixtures::ChromFileWriter writerFor(const ChromSpec &ASpec)
{
    fixtures::ChromFileWriter w;
    w.AddIdentified(QStringLiteral("Этан"), 99, 98, 1.0, 97, 96);
    w.AddIdentified(ASpec.Component ? kComp : QStringLiteral("Пропан"), ASpec.Conc,
                    ASpec.Conc + 0.5, 2.0 + ASpec.Conc, ASpec.Conc * 10, ASpec.Conc * 3);
    w.SetDateTime(dayAt(ASpec.Hours));
    w.SetCalibration(ASpec.Calibration);
    w.SetVersion(ASpec.Version);
    return w;
}

// Written in place (no synchronising save: a test writes many files).
bool writeBytes(const QString &APath, const QByteArray &ABytes)
{
    QFile f(APath);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(ABytes) == ABytes.size();
}

bool writeChrom(const QString &APath, const ChromSpec &ASpec)
{
    return writeBytes(APath, writerFor(ASpec).Build());
}

// Sets a file's modification time to AMSecs (milliseconds since the epoch).
bool setModified(const QString &APath, qint64 AMSecs)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(QDateTime::fromMSecsSinceEpoch(AMSecs), QFileDevice::FileModificationTime);
}

qint64 modifiedOf(const QString &APath)
{
    return QFileInfo(APath).lastModified().toMSecsSinceEpoch();
}

QStringList fileNames(const std::vector<TChromFileRow> &ARows)
{
    QStringList names;
    for (const TChromFileRow &r : ARows)
        names.append(QFileInfo(r.FileName).fileName());
    return names;
}

QStringList sortedLines(const QString &AText)
{
    QStringList lines = AText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// The card module fixture with an X card of 20 subgroups of 2 following its folder.
struct Fixture : fixtures::CardModuleFixture
{
    Fixture()
    {
        card->SourceData.CardType = TCardType::cardttypeX;
        card->SourceData.MeasureCount = 2;
        card->SourceData.SubGroupCount = 20;
        card->SourceData.SubGroupCountUser = 20;
        card->PaspData.CompName = kComp;
        card->PaspData.ConcIndex = 0;
        card->PaspData.ChromDir = dir.path();
        card->PaspData.DataInputType = TDataInputType::Folder;
        card->CardIsAccept = true;
    }

    // Files c01.chr … with concentrations 1, 2, … and analysis times 1 h, 2 h, … apart; the
    // names run against the times when AReversed, so that listing order is not date order.
    void addSeries(int ACount, bool AReversed = false)
    {
        for (int k = 1; k <= ACount; ++k) {
            const int n = AReversed ? ACount + 1 - k : k;
            QVERIFY(writeChrom(path(QStringLiteral("c%1.chr").arg(n, 3, 10, QLatin1Char('0'))),
                               {double(k), double(k)}));
        }
    }

    // A card of single values following a folder of ACount such files, as many subgroups as
    // files, new files taken as they come.
    void followSeries(int ACount)
    {
        addSeries(ACount);
        card->SourceData.MeasureCount = 1;
        card->PaspData.SubGroupCountOnChroms = true;
        card->PaspData.AutoAddChroms = true;
    }
};

} // namespace

class TestChromSelect : public QObject
{
    Q_OBJECT

private slots:
    void folderListing();
    void tooFewLeavesTheCardUnchanged_data();
    void tooFewLeavesTheCardUnchanged();
    void fewButMoreThanTwoSubgroupsFillTheEarliest();
    void subGroupCountOnChroms_data();
    void subGroupCountOnChroms();
    void dateFilters_data();
    void dateFilters();
    void gasCardTypeInFolder_data();
    void gasCardTypeInFolder();
    void gasCardTypeInPickedFiles_data();
    void gasCardTypeInPickedFiles();
    void valueKinds_data();
    void valueKinds();
    void outdatedFileMessage();
    void pickedFilesSkipMissingAndSortByDate();
    void reloadManual();
    void reloadManualByHand_data();
    void reloadManualByHand();
    void reloadManualGasFilter_data();
    void reloadManualGasFilter();
    void autoRefreshDeletesTheOldest_data();
    void autoRefreshDeletesTheOldest();
    void autoDeleteNeverTouchesLinksFoldersOrOutside();
    void autoDeleteKeepsAllWhenTheCardKeepsNothing();
    void autoDeleteFailureIsSilent();
    void autoDeleteOfAFileAlreadyGone();
    void autoLoadRules();
    void autoLoadSeesAFileChangedInPlace();
    void readingAfterTheFolderTestSeesLaterFiles();
    void incrementalReadEqualsFullRead();
    void newRequestReadsAgain();
    void growingFileEndsWithTheCompleteValue();
    void freshFileIsDeferred();
    void progressBetweenFiles();
    void entriesTheCardCannotTakeAreNamed();
    void changesReachTheCard_data();
    void changesReachTheCard();
    void burstOfNewFilesIsReadOnce_data();
    void burstOfNewFilesIsReadOnce();
    void slowWholeLookFindsWhatNoticesMissed();
    void askedReadTakesTheNoticedListing_data();
    void askedReadTakesTheNoticedListing();
    void noticedListingEqualsAPolledOne_data();
    void noticedListingEqualsAPolledOne();
    void autoDeleteTakesOnlyTheCardsRuns();
    void autoDeleteKeepsTheRunsOfASubgroupTogether();
    void runWithoutTheComponentKeepsItsPlace();
    void switchedOffSetFollowsItsChromatograms_data();
    void switchedOffSetFollowsItsChromatograms();
    void handValuesStayWhereTheyAre();
    void clearedChromatogramValueComesBack();
    void settledFilesAreTakenWhileOthersAreWritten();
};

void TestChromSelect::folderListing()
{
    Fixture f;
    QVERIFY(writeChrom(f.path(QStringLiteral("a.chr")), {}));
    QVERIFY(writeChrom(f.path(QStringLiteral("B.CHR")), {}));
    QVERIFY(writeChrom(f.path(QStringLiteral("c.Chr2")), {}));
    QVERIFY(writeChrom(f.path(QStringLiteral(".hidden.chr")), {}));
    QVERIFY(writeChrom(f.path(QStringLiteral("d.txt")), {}));
    QVERIFY(writeChrom(f.path(QStringLiteral("chr")), {}));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub.chr")));
    // Backup copies of the data system's files are not its files.
    for (const char *backup : {"a.chr.bak", "a.chr~", "a.chr_old", "a.chr.1", "a.chrx~"})
        QVERIFY(writeChrom(f.path(QString::fromLatin1(backup)), {}));
    QVERIFY(QFile::link(f.path(QStringLiteral("a.chr")), f.path(QStringLiteral("link.chr"))));
    const QStringList expected{QStringLiteral(".hidden.chr"), QStringLiteral("B.CHR"),
                               QStringLiteral("a.chr"), QStringLiteral("c.Chr2"),
                               QStringLiteral("sub.chr")};
    QCOMPARE(sortedLines(f.card->GetChromFileList(f.dir.path())), expected);
    QCOMPARE(f.card->GetChromFileList(f.dir.filePath(QStringLiteral("missing"))), QString());
    QCOMPARE(f.card->GetChromFileList(QString()), QString());

    // Upper-case extensions are read like small ones; the folder is passed over.
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QStringList read = fileNames(f.card->ChromFileNameData);
    read.sort();
    QCOMPARE(read, QStringList({QStringLiteral(".hidden.chr"), QStringLiteral("B.CHR"),
                                QStringLiteral("a.chr"), QStringLiteral("c.Chr2")}));
    for (const TChromFileRow &r : f.card->ChromFileNameData) {
        QVERIFY(r.Enabled);
        QCOMPARE(QFileInfo(r.FileName).absolutePath(), QFileInfo(f.dir.path()).absoluteFilePath());
    }
    QCOMPARE(f.card->ErrorMessagesList, QString());
}

void TestChromSelect::tooFewLeavesTheCardUnchanged_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("measures");
    QTest::addColumn<bool>("onChroms");
    QTest::newRow("none") << 0 << 2 << false;
    QTest::newRow("4 of M = 2") << 4 << 2 << false;
    QTest::newRow("4 of M = 2, count on chromatograms") << 4 << 2 << true;
    QTest::newRow("6 of M = 3") << 6 << 3 << false;
    QTest::newRow("2 of M = 1") << 2 << 1 << false;
}

void TestChromSelect::tooFewLeavesTheCardUnchanged()
{
    QFETCH(int, files);
    QFETCH(int, measures);
    QFETCH(bool, onChroms);
    Fixture f;
    f.addSeries(files);
    f.card->SourceData.MeasureCount = measures;
    f.card->PaspData.SubGroupCountOnChroms = onChroms;
    f.card->SourceData.Data[1].Source[1] = 7.5;
    const TMeasure before = f.card->SourceData;

    f.card->LoadSourceFromDirectory();

    QCOMPARE(int(f.card->ChromFileNameData.size()), files);
    QCOMPARE(f.card->ErrorMessagesList, kTooFew);
    QVERIFY(!f.card->CardIsAccept);
    QVERIFY(f.card->SourceData.Data == before.Data);
    QCOMPARE(f.card->SourceData.SubGroupCount, before.SubGroupCount);
    QCOMPARE(f.card->SourceData.SubGroupCountUser, before.SubGroupCountUser);
}

void TestChromSelect::fewButMoreThanTwoSubgroupsFillTheEarliest()
{
    Fixture f;
    f.addSeries(5, true);
    f.card->SourceData.Data[3].Source[2] = 42;
    f.card->SourceData.Data[3].Exclude = true;
    f.card->SourceData.Data[1].Exclude = true;

    f.card->LoadSourceFromDirectory();

    QCOMPARE(f.card->ErrorMessagesList, kTooFew);
    QVERIFY(!f.card->CardIsAccept);
    QCOMPARE(f.card->SourceData.SubGroupCount, 20);
    const auto &d = f.card->SourceData.Data;
    // Date order, whatever the names: c005 holds the earliest.
    QCOMPARE(d[1].Source[1], 1.0);
    QCOMPARE(d[1].Source[2], 2.0);
    QCOMPARE(d[2].Source[1], 3.0);
    QCOMPARE(d[2].Source[2], 4.0);
    QCOMPARE(d[3].Source[1], 5.0);
    QVERIFY(IsNoValue(d[3].Source[2])); // not reached: emptied, not an earlier fill's value
    QCOMPARE(d[1].SourceDateTime[1], dayAt(1));
    QCOMPARE(d[3].SourceDateTime[1], dayAt(5));
    QCOMPARE(d[1].SourceFileNames[1], f.path(QStringLiteral("c005.chr")));
    QCOMPARE(d[3].SourceFileNames[1], f.path(QStringLiteral("c001.chr")));
    QVERIFY(!d[1].Exclude);
    QVERIFY(!d[3].Exclude);
}

void TestChromSelect::subGroupCountOnChroms_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("measures");
    QTest::addColumn<int>("subGroupsUser");
    QTest::addColumn<int>("subGroups");
    QTest::newRow("X, 7 files, M = 2") << 7 << 0 << 2 << 3 << 3;
    QTest::newRow("spirit, 100 files, M = 2") << 100 << 3 << 2 << 50 << 40;
    QTest::newRow("spirit, 30 files, M = 2") << 30 << 3 << 2 << 15 << 15;
    QTest::newRow("X, 1001 files, M = 1: capped") << 1001 << 0 << 1 << 1000 << 1000;
}

void TestChromSelect::subGroupCountOnChroms()
{
    QFETCH(int, files);
    QFETCH(int, cardType);
    QFETCH(int, measures);
    QFETCH(int, subGroupsUser);
    QFETCH(int, subGroups);
    Fixture f;
    f.addSeries(files);
    f.card->SourceData.CardType = TCardDataModule::ConvertCardType(cardType);
    f.card->SourceData.MeasureCount = measures;
    f.card->PaspData.SubGroupCountOnChroms = true;

    f.card->LoadSourceFromDirectory();

    QCOMPARE(f.card->ErrorMessagesList, QString());
    QVERIFY(f.card->CardIsAccept);
    QCOMPARE(f.card->SourceData.SubGroupCountUser, subGroupsUser);
    QCOMPARE(f.card->SourceData.SubGroupCount, subGroups);
    const auto &d = f.card->SourceData.Data;
    QCOMPARE(d[1].Source[1], 1.0);
    // The last value used is that of chromatogram subGroups × M; the later ones are not used.
    QCOMPARE(d[subGroups].Source[measures], double(subGroups * measures));
    if (subGroups < MaxSubGroups)
        QVERIFY(IsNoValue(d[subGroups + 1].Source[1]));
}

void TestChromSelect::dateFilters_data()
{
    QTest::addColumn<int>("filterType");
    QTest::addColumn<double>("startHours");
    QTest::addColumn<double>("endHours");
    QTest::addColumn<QList<double>>("values");
    const QList<double> all{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("all") << 0 << 100.0 << 0.0 << all;
    QTest::newRow("range, bounds on files") << 1 << 3.0 << 6.0 << QList<double>{3, 4, 5, 6};
    QTest::newRow("range, bounds between") << 1 << 2.5 << 6.5 << QList<double>{3, 4, 5, 6};
    QTest::newRow("range, one file") << 1 << 4.0 << 4.0 << QList<double>{4};
    QTest::newRow("range, reversed") << 1 << 6.0 << 3.0 << QList<double>{};
    QTest::newRow("from start, on a file") << 2 << 5.0 << 0.0 << QList<double>{5, 6, 7, 8};
    QTest::newRow("unknown type: all") << 7 << 100.0 << 0.0 << all;
}

void TestChromSelect::dateFilters()
{
    QFETCH(int, filterType);
    QFETCH(double, startHours);
    QFETCH(double, endHours);
    QFETCH(QList<double>, values);
    Fixture f;
    f.addSeries(8, true);
    f.card->PaspData.ChromFilterType = TChromFilterType(filterType);
    f.card->PaspData.DateDiapStart = dayAt(startHours);
    f.card->PaspData.DateDiapEnd = dayAt(endHours);

    f.card->LoadChromList(f.dir.path(), kComp, 0);

    QList<double> got;
    for (const TChromFileRow &r : f.card->ChromFileNameData)
        got.append(r.Conc);
    QCOMPARE(got, values);
}

void TestChromSelect::gasCardTypeInFolder_data()
{
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("gasType");
    QTest::addColumn<QStringList>("listed");
    const QStringList all{QStringLiteral("a1.chr"), QStringLiteral("g2.chr"),
                          QStringLiteral("a3.chr"), QStringLiteral("g4.chr")};
    QTest::newRow("gas, all") << 4 << 0 << all;
    QTest::newRow("gas, analyses")
        << 4 << 1 << QStringList{QStringLiteral("a1.chr"), QStringLiteral("a3.chr")};
    QTest::newRow("gas, calibrations")
        << 4 << 2 << QStringList{QStringLiteral("g2.chr"), QStringLiteral("g4.chr")};
    QTest::newRow("X ignores analyses") << 0 << 1 << all;
    QTest::newRow("X ignores calibrations") << 0 << 2 << all;
    QTest::newRow("spirit ignores calibrations") << 3 << 2 << all;
}

void TestChromSelect::gasCardTypeInFolder()
{
    QFETCH(int, cardType);
    QFETCH(int, gasType);
    QFETCH(QStringList, listed);
    Fixture f;
    QVERIFY(writeChrom(f.path(QStringLiteral("a1.chr")), {1, 1, false}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g2.chr")), {2, 2, true}));
    QVERIFY(writeChrom(f.path(QStringLiteral("a3.chr")), {3, 3, false}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g4.chr")), {4, 4, true}));
    f.card->SourceData.CardType = TCardDataModule::ConvertCardType(cardType);
    f.card->PaspData.XGasCardType = TChromKind(gasType);

    f.card->LoadChromList(f.dir.path(), kComp, 0);

    QCOMPARE(fileNames(f.card->ChromFileNameData), listed);
    QCOMPARE(f.card->ErrorMessagesList, QString()); // the folder names no refused file
}

void TestChromSelect::gasCardTypeInPickedFiles_data()
{
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("gasType");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("messages");
    const QStringList all{QStringLiteral("a1.chr"), QStringLiteral("g2.chr"),
                          QStringLiteral("a3.chr"), QStringLiteral("g4.chr")};
    QTest::newRow("gas, all") << 4 << 0 << all << QString();
    QTest::newRow("gas, analyses")
        << 4 << 1 << QStringList{QStringLiteral("a1.chr"), QStringLiteral("a3.chr")}
        << QStringLiteral("Хроматограммы\r\ng4.chr\r\ng2.chr\r\n"
                          "не является анализом(не удовлетворяют условиям отбора\r\n");
    QTest::newRow("gas, calibrations")
        << 4 << 2 << QStringList{QStringLiteral("g2.chr"), QStringLiteral("g4.chr")}
        << QStringLiteral("Хроматограммы\r\na3.chr\r\na1.chr\r\n"
                          "не являются градуировочными(не удовлетворяют условиям отбора)\r\n");
    QTest::newRow("X ignores analyses") << 0 << 1 << all << QString();
    QTest::newRow("X ignores calibrations") << 0 << 2 << all << QString();
}

void TestChromSelect::gasCardTypeInPickedFiles()
{
    QFETCH(int, cardType);
    QFETCH(int, gasType);
    QFETCH(QStringList, listed);
    QFETCH(QString, messages);
    Fixture f;
    QVERIFY(writeChrom(f.path(QStringLiteral("a1.chr")), {1, 1, false}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g2.chr")), {2, 2, true}));
    QVERIFY(writeChrom(f.path(QStringLiteral("a3.chr")), {3, 3, false}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g4.chr")), {4, 4, true}));
    f.card->SourceData.CardType = TCardDataModule::ConvertCardType(cardType);
    f.card->PaspData.XGasCardType = TChromKind(gasType);
    // Picked in an order of their own: the refused names keep it.
    const QStringList picked{f.path(QStringLiteral("g4.chr")), f.path(QStringLiteral("a3.chr")),
                             f.path(QStringLiteral("g2.chr")), f.path(QStringLiteral("a1.chr"))};

    f.card->LoadChromListManual(picked, kComp, 0);

    QCOMPARE(fileNames(f.card->ChromFileNameData), listed);
    QCOMPARE(f.card->ErrorMessagesList, messages);
}

void TestChromSelect::valueKinds_data()
{
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("concIndex");
    QTest::addColumn<double>("value");
    // The component of the series has Conc1 = c, Conc2 = c + 0.5, area 10c, height 3c,
    // retention 2 + c; here c = 4.
    QTest::newRow("X, first conc") << 0 << 0 << 4.0;
    QTest::newRow("X, second conc") << 0 << 1 << 4.5;
    QTest::newRow("X, area") << 0 << 2 << 40.0;
    QTest::newRow("gas, area") << 4 << 1 << 40.0;
    QTest::newRow("gas, retention") << 4 << 3 << 6.0;
    QTest::newRow("gas, index 4: first conc") << 4 << 4 << 4.0;
}

void TestChromSelect::valueKinds()
{
    QFETCH(int, cardType);
    QFETCH(int, concIndex);
    QFETCH(double, value);
    Fixture f;
    QVERIFY(writeChrom(f.path(QStringLiteral("x.chr")), {4, 1}));
    f.card->SourceData.CardType = TCardDataModule::ConvertCardType(cardType);
    f.card->LoadChromList(f.dir.path(), kComp, concIndex);
    QCOMPARE(int(f.card->ChromFileNameData.size()), 1);
    FUZZY_COMPARE(f.card->ChromFileNameData.front().Conc, value);
    // A chromatogram without the component gives no value: it is left out and named, never a 0.
    f.card->ErrorMessagesList.clear();
    f.card->LoadChromList(f.dir.path(), QStringLiteral("Пропан"), concIndex);
    QCOMPARE(int(f.card->ChromFileNameData.size()), 1); // listed, for the list window
    QVERIFY(!f.card->ChromFileNameData.front().Enabled);
    QVERIFY(IsNoValue(f.card->ChromFileNameData.front().Conc));
    QVERIFY(f.card->ErrorMessagesList.contains(QStringLiteral("x.chr")));
    QVERIFY(f.card->ErrorMessagesList.contains(QStringLiteral("Пропан")));
}

void TestChromSelect::outdatedFileMessage()
{
    Fixture f;
    f.addSeries(6);
    QVERIFY(writeChrom(f.path(QStringLiteral("old.chr")), {50, 0.5, false, 13}));
    const QString expected = f.path(QStringLiteral("old.chr")) + QStringLiteral("\r\n") +
                             kOutdated + QStringLiteral("\r\n");
    f.card->SourceData.SubGroupCount = 3; // what the six readable files fill

    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ErrorMessagesList, expected); // 6 readable: enough for M = 2
    QCOMPARE(int(f.card->ChromFileNameData.size()), 6);
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 1.0);

    // The message comes at every read, from memory as well.
    f.card->ErrorMessagesList.clear();
    const int reads = f.card->ChromFileReads;
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->ChromFileReads, reads);
    QCOMPARE(f.card->ErrorMessagesList, expected);

    f.card->ErrorMessagesList.clear();
    f.card->LoadChromListAuto(f.dir.path());
    QCOMPARE(f.card->ErrorMessagesList, expected);
    QCOMPARE(int(f.card->ChromFileAuto.size()), 6);

    f.card->ErrorMessagesList.clear();
    f.card->LoadChromListManual({f.path(QStringLiteral("old.chr"))}, kComp, 0);
    QCOMPARE(f.card->ErrorMessagesList, expected);
    QVERIFY(f.card->ChromFileNameData.empty());
}

void TestChromSelect::pickedFilesSkipMissingAndSortByDate()
{
    Fixture f;
    f.addSeries(3, true);
    const QStringList picked{
        f.path(QStringLiteral("c001.chr")), f.path(QStringLiteral("nothing.chr")),
        f.path(QStringLiteral("c003.chr")), f.path(QStringLiteral("c002.chr"))};
    f.card->LoadChromListManual(picked, kComp, 0);
    QCOMPARE(fileNames(f.card->ChromFileNameData),
             QStringList({QStringLiteral("c003.chr"), QStringLiteral("c002.chr"),
                          QStringLiteral("c001.chr")}));
    QCOMPARE(f.card->ChromFileNameData.front().FileName, f.path(QStringLiteral("c003.chr")));
    QCOMPARE(f.card->ChromFileNameData.front().DateTime, dayAt(1));
    QCOMPARE(f.card->ChromFileNameData.front().Conc, 1.0);
    // A picked file that is not there is named.
    QCOMPARE(f.card->ErrorMessagesList, QStringLiteral("Не найден файл хроматограммы: ") +
                                            f.path(QStringLiteral("nothing.chr")) +
                                            QStringLiteral("\r\n"));
}

void TestChromSelect::reloadManual()
{
    Fixture f;
    f.card->PaspData.DataInputType = TDataInputType::ByHand;
    f.card->SourceData.SubGroupCount = 2;
    QVERIFY(writeChrom(f.path(QStringLiteral("a.chr")), {1.25, 1}));
    QVERIFY(writeChrom(f.path(QStringLiteral("old.chr")), {2, 2, false, 12}));
    auto &d = f.card->SourceData.Data;
    d[1].Source[1] = 9;
    d[1].SourceFileNames[1] = f.path(QStringLiteral("a.chr"));
    d[1].Source[2] = 8; // typed by hand
    d[2].Source[1] = 7;
    d[2].SourceDateTime[1] = dayAt(30);
    d[2].SourceFileNames[1] = f.path(QStringLiteral("gone.chr"));
    d[2].Source[2] = 6;
    d[2].SourceDateTime[2] = dayAt(31);
    d[2].SourceFileNames[2] = f.path(QStringLiteral("old.chr"));
    d[2].Exclude = true;

    f.card->ReloadChromListManual(kComp, 0);

    QCOMPARE(d[1].Source[1], 1.25);
    QCOMPARE(d[1].SourceDateTime[1], dayAt(1));
    // A value with no chromatogram is the analyst's: never zeroed.
    QCOMPARE(d[1].Source[2], 8.0);
    QCOMPARE(d[1].SourceDateTime[2], 0.0);
    // A chromatogram gone or unreadable leaves the value and date the card holds, and is named.
    QCOMPARE(d[2].Source[1], 7.0);
    QCOMPARE(d[2].SourceDateTime[1], dayAt(30));
    QCOMPARE(d[2].SourceFileNames[1], f.path(QStringLiteral("gone.chr")));
    QCOMPARE(d[2].Source[2], 6.0);
    QCOMPARE(d[2].SourceDateTime[2], dayAt(31));
    QVERIFY(d[2].Exclude);
    QCOMPARE(f.card->ErrorMessagesList,
             f.path(QStringLiteral("old.chr")) + QStringLiteral("\r\n") + kOutdated +
                 QStringLiteral("\r\nНе найден файл хроматограммы: ") +
                 f.path(QStringLiteral("gone.chr")) +
                 QStringLiteral("\r\nНе удалось прочитать хроматограмму (значение в карте "
                                "оставлено): ") +
                 f.path(QStringLiteral("old.chr")) + QStringLiteral("\r\n"));
}

// Values typed over a chromatogram's: counted, kept, or replaced only when asked.
void TestChromSelect::reloadManualByHand_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("first");
    QTest::addColumn<bool>("byHand");
    using M = TCardDataModule::TReloadByHand;
    QTest::newRow("count changes nothing") << int(M::Count) << 5.5 << true;
    QTest::newRow("keep") << int(M::Keep) << 5.5 << true;
    QTest::newRow("replace") << int(M::Replace) << 1.25 << false;
}

void TestChromSelect::reloadManualByHand()
{
    QFETCH(int, mode);
    QFETCH(double, first);
    QFETCH(bool, byHand);
    Fixture f;
    f.card->PaspData.DataInputType = TDataInputType::ByHand;
    f.card->SourceData.SubGroupCount = 1;
    QVERIFY(writeChrom(f.path(QStringLiteral("a.chr")), {1.25, 1}));
    QVERIFY(writeChrom(f.path(QStringLiteral("b.chr")), {2.5, 2}));
    auto &d = f.card->SourceData.Data;
    d[1].SourceFileNames[1] = f.path(QStringLiteral("a.chr"));
    d[1].Source[1] = 5.5;
    d[1].SourceByHand[1] = true; // typed over a.chr's 1.25
    d[1].SourceFileNames[2] = f.path(QStringLiteral("b.chr"));
    d[1].Source[2] = 2.5;
    d[1].SourceByHand[2] = true; // typed, but equal to the chromatogram's: no change to ask for

    const int changes =
        f.card->ReloadChromListManual(kComp, 0, static_cast<TCardDataModule::TReloadByHand>(mode));
    QCOMPARE(changes, 1);
    QCOMPARE(d[1].Source[1], first);
    QCOMPARE(d[1].SourceByHand[1], byHand);
    QCOMPARE(d[1].Source[2], 2.5);
}

void TestChromSelect::reloadManualGasFilter_data()
{
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("gasType");
    QTest::addColumn<QString>("message");
    QTest::newRow("gas, analyses")
        << 4 << 1 << QStringLiteral(" не является анализом(не удовлетворяют условиям отбора)\r\n");
    QTest::newRow("gas, calibrations")
        << 4 << 2
        << QStringLiteral(" не является градуировочной(не удовлетворяют условиям отбора)\r\n");
    QTest::newRow("gas, all") << 4 << 0 << QString();
    QTest::newRow("X ignores the type") << 0 << 1 << QString();
    QTest::newRow("X with the type chosen")
        << 10 << 1 << QStringLiteral(" не является анализом(не удовлетворяют условиям отбора)\r\n");
}

void TestChromSelect::reloadManualGasFilter()
{
    QFETCH(int, cardType);
    QFETCH(int, gasType);
    QFETCH(QString, message);
    Fixture f;
    f.card->PaspData.DataInputType = TDataInputType::ByHand;
    // 10: a mean card made since the choice is offered for every type.
    f.card->SourceData.CardType = TCardDataModule::ConvertCardType(cardType % 10);
    f.card->PaspData.ChromTypeForAll = cardType >= 10;
    f.card->PaspData.XGasCardType = TChromKind(gasType);
    f.card->SourceData.SubGroupCount = 1;
    // An analysis and a calibration: one of them fails a type filter of 1 or 2.
    QVERIFY(writeChrom(f.path(QStringLiteral("a.chr")), {1, 1, false}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g.chr")), {2, 2, true}));
    auto &d = f.card->SourceData.Data;
    d[1].SourceFileNames[1] = f.path(QStringLiteral("a.chr"));
    d[1].SourceFileNames[2] = f.path(QStringLiteral("g.chr"));
    d[1].Source[1] = 9;
    d[1].Source[2] = 8;

    f.card->ReloadChromListManual(kComp, 0);

    // A chromatogram the type filter refuses gives the card no value: the card's stays.
    const bool refuseA = gasType == 2 && (cardType == 4 || cardType >= 10);
    const bool refuseG = gasType == 1 && (cardType == 4 || cardType >= 10);
    QCOMPARE(d[1].Source[1], refuseA ? 9.0 : 1.0);
    QCOMPARE(d[1].Source[2], refuseG ? 8.0 : 2.0);
    const QString refused =
        f.path(gasType == 1 ? QStringLiteral("g.chr") : QStringLiteral("a.chr"));
    QCOMPARE(f.card->ErrorMessagesList,
             message.isEmpty() ? QString() : QStringLiteral("Хроматограмма ") + refused + message);
}

void TestChromSelect::autoRefreshDeletesTheOldest_data()
{
    QTest::addColumn<bool>("deleteOn");
    QTest::addColumn<bool>("onChroms");
    QTest::addColumn<int>("left");
    // 15 runs make 7 pairs and one run from the earliest; the card keeps its 5 latest
    // subgroups (the last not yet complete), so the 3 earliest pairs go.
    QTest::newRow("deletion on") << true << false << 9;
    QTest::newRow("deletion off") << false << false << 15;
    QTest::newRow("deletion on, count on chromatograms") << true << true << 15;
}

void TestChromSelect::autoRefreshDeletesTheOldest()
{
    QFETCH(bool, deleteOn);
    QFETCH(bool, onChroms);
    QFETCH(int, left);
    Fixture f;
    f.addSeries(15, true);
    // An outdated and an unreadable entry are listed but are not counted as kept chromatograms.
    QVERIFY(writeChrom(f.path(QStringLiteral("old.chr")), {50, 0.5, false, 13}));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("folder.chr")));
    f.card->SourceData.SubGroupCountUser = 5;
    f.card->SourceData.SubGroupCount = 5;
    f.card->PaspData.AutoDeleteChroms = deleteOn;
    f.card->PaspData.SubGroupCountOnChroms = onChroms;

    f.card->LoadChromListAuto(f.dir.path());

    QCOMPARE(int(f.card->ChromFileAuto.size()), 15);
    for (const TChromFileRow &r : f.card->ChromFileAuto)
        QVERIFY(r.Enabled && !IsNoValue(r.Conc));
    QCOMPARE(f.card->ChromFileAuto.front().DateTime, dayAt(1));
    int remaining = 0;
    for (int k = 1; k <= 15; ++k) {
        // c015 holds the earliest date-time (hour 1), c001 the latest.
        const bool exists =
            QFile::exists(f.path(QStringLiteral("c%1.chr").arg(16 - k, 3, 10, QLatin1Char('0'))));
        QCOMPARE(exists, k > 15 - left);
        remaining += exists;
    }
    QCOMPARE(remaining, left);
    QVERIFY(QFile::exists(f.path(QStringLiteral("old.chr"))));
    QVERIFY(QFileInfo(f.path(QStringLiteral("folder.chr"))).isDir());
    QCOMPARE(f.card->ErrorMessagesList, f.path(QStringLiteral("old.chr")) + QStringLiteral("\r\n") +
                                            kOutdated + QStringLiteral("\r\n"));

    // The card filled afterwards takes the remaining ones.
    f.card->ErrorMessagesList.clear();
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[1].Source[1], double(16 - left));
}

void TestChromSelect::autoDeleteNeverTouchesLinksFoldersOrOutside()
{
    Fixture f;
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // Earliest of all: the target of a link, outside the folder.
    const QString target = QDir::toNativeSeparators(outside.filePath(QStringLiteral("t.chr")));
    QVERIFY(writeChrom(target, {100, -10}));
    QVERIFY(QFile::link(target, f.path(QStringLiteral("link.chr"))));
    // A link to a file of the folder itself, earlier than the rest.
    QVERIFY(writeChrom(f.path(QStringLiteral("real.txt")), {101, -5}));
    QVERIFY(QFile::link(f.path(QStringLiteral("real.txt")), f.path(QStringLiteral("inner.chr"))));
    // A linked folder and a real one, each with chromatograms inside.
    QVERIFY(writeChrom(QDir(outside.path()).filePath(QStringLiteral("deep.chr")), {102, -20}));
    QVERIFY(QFile::link(outside.path(), f.path(QStringLiteral("dirlink.chr"))));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sub.chr")));
    QVERIFY(writeChrom(f.path(QStringLiteral("sub.chr/in.chr")), {103, -30}));
    f.addSeries(6);
    f.card->SourceData.SubGroupCountUser = 1;
    f.card->SourceData.SubGroupCount = 1;
    f.card->SourceData.MeasureCount = 2;
    f.card->PaspData.AutoDeleteChroms = true;

    f.card->LoadChromListAuto(f.dir.path());

    // Links are not chromatograms of the folder: neither rows nor counted; the six files are.
    QCOMPARE(int(f.card->ChromFileAuto.size()), 6);
    QVERIFY(QFileInfo(f.path(QStringLiteral("link.chr"))).isSymLink());
    QVERIFY(QFile::exists(target));
    QVERIFY(QFileInfo(f.path(QStringLiteral("inner.chr"))).isSymLink());
    QVERIFY(QFile::exists(f.path(QStringLiteral("real.txt"))));
    QVERIFY(QFileInfo(f.path(QStringLiteral("dirlink.chr"))).isSymLink());
    QVERIFY(QFile::exists(QDir(outside.path()).filePath(QStringLiteral("deep.chr"))));
    QVERIFY(QFile::exists(f.path(QStringLiteral("sub.chr/in.chr"))));
    // Of the regular files the 4 oldest went, the 2 latest stay.
    for (int k = 1; k <= 6; ++k)
        QCOMPARE(QFile::exists(f.path(QStringLiteral("c%1.chr").arg(k, 3, 10, QLatin1Char('0')))),
                 k > 4);
}

void TestChromSelect::autoDeleteKeepsAllWhenTheCardKeepsNothing()
{
    Fixture f;
    f.addSeries(4);
    f.card->SourceData.SubGroupCountUser = 0; // a card file without its subgroup count
    f.card->PaspData.AutoDeleteChroms = true;
    f.card->LoadChromListAuto(f.dir.path());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), 4);
    // An empty folder text is no folder: nothing is listed, nothing deleted.
    f.card->LoadChromListAuto(QString());
    QVERIFY(f.card->ChromFileAuto.empty());
    // Too few values to fill a card of one pair (4 ≤ 2 × 2): it is not filled and keeps the
    // runs it holds, so none is deleted either.
    f.card->SourceData.SubGroupCountUser = 1;
    f.card->SourceData.SubGroupCount = 1;
    f.card->LoadChromListAuto(f.dir.path());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), 4);
}

void TestChromSelect::autoDeleteFailureIsSilent()
{
    Fixture f;
    // Six runs for a card of one pair: enough values to fill it, four of them surplus.
    f.addSeries(6);
    f.card->SourceData.SubGroupCountUser = 1;
    f.card->SourceData.SubGroupCount = 1;
    f.card->PaspData.AutoDeleteChroms = true;
    // The oldest file cannot be deleted: it is immutable (for the superuser, whom a folder
    // without write permission does not stop), or its folder is read-only.
    const QString oldest = f.path(QStringLiteral("c001.chr"));
    bool immutable = false;
#ifdef Q_OS_LINUX
    const auto setImmutable = [&oldest](bool AOn) {
        const int fd = ::open(QFile::encodeName(oldest).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = AOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    };
    if (::geteuid() == 0) {
        immutable = setImmutable(true);
        if (!immutable)
            QSKIP("no way here to make a file that cannot be deleted");
    }
#endif
    const QFile::Permissions perms = QFile::permissions(f.dir.path());
    if (!immutable)
        QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    f.card->LoadChromListAuto(f.dir.path());
#ifdef Q_OS_LINUX
    if (immutable)
        QVERIFY(setImmutable(false));
#endif
    QVERIFY(QFile::setPermissions(f.dir.path(), perms));
    QVERIFY(QFile::exists(oldest));
    // Those that could be deleted were: the other surplus ones go on regardless.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files).size(), immutable ? 3 : 6);
    QCOMPARE(f.card->ErrorMessagesList, QString());
}

void TestChromSelect::autoDeleteOfAFileAlreadyGone()
{
    Fixture f;
    // Six runs for a card of one pair: enough values to fill it, four of them surplus.
    f.addSeries(6);
    f.card->SourceData.SubGroupCountUser = 1;
    f.card->SourceData.SubGroupCount = 1;
    f.card->PaspData.AutoDeleteChroms = true;
    // The oldest file vanishes after it was read and before the deletion.
    const QString oldest = f.path(QStringLiteral("c001.chr"));
    f.card->ChromProgress = [&](int done, int total) {
        if (done == total)
            QFile::remove(oldest);
    };
    f.card->LoadChromListAuto(f.dir.path());
    QCOMPARE(int(f.card->ChromFileAuto.size()), 6);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files),
             QStringList({QStringLiteral("c005.chr"), QStringLiteral("c006.chr")}));
    QCOMPARE(f.card->ErrorMessagesList, QString());
}

void TestChromSelect::autoLoadRules()
{
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [later] { return later; };
    f.addSeries(4);
    f.card->SourceData.SubGroupCount = 2; // 2 × 2 = 4 files
    f.card->PaspData.AutoAddChroms = true;

    f.card->PaspData.DataInputType = TDataInputType::ByHand;
    QVERIFY(!f.card->AutoLoad());
    f.card->PaspData.DataInputType = TDataInputType::Folder;
    f.card->PaspData.AutoAddChroms = false;
    QVERIFY(!f.card->AutoLoad());
    QCOMPARE(f.card->OldFileList, QString());
    f.card->PaspData.AutoAddChroms = true;

    QVERIFY(f.card->AutoLoad()); // first look
    QCOMPARE(sortedLines(f.card->OldFileList), sortedLines(f.card->GetChromFileList(f.dir.path())));
    QVERIFY(!f.card->AutoLoad()); // unchanged, count matches

    // The same names in another letter case count as unchanged.
    f.card->OldFileList = f.card->OldFileList.toUpper();
    QVERIFY(!f.card->AutoLoad());

    // A folder holding more (or fewer) files than the card takes is not read again and again:
    // only a change of its content needs a read.
    f.card->SourceData.SubGroupCount = 3;
    QVERIFY(!f.card->AutoLoad());
    QVERIFY(!f.card->AutoLoad());
    f.card->SourceData.SubGroupCount = 2;
    QVERIFY(!f.card->AutoLoad());

    // A new file is a change, once.
    QVERIFY(writeChrom(f.path(QStringLiteral("new.chr")), {9, 9}));
    QVERIFY(setModified(f.path(QStringLiteral("new.chr")), later - 10000));
    QVERIFY(f.card->AutoLoad());
    QVERIFY(!f.card->AutoLoad());
    // A file still being written waits: the folder is read once it has settled.
    QVERIFY(writeChrom(f.path(QStringLiteral("fresh.chr")), {8, 8}));
    QVERIFY(setModified(f.path(QStringLiteral("fresh.chr")), later - 500));
    QVERIFY(!f.card->AutoLoad());
    QVERIFY(setModified(f.path(QStringLiteral("fresh.chr")), later - 10000));
    QVERIFY(f.card->AutoLoad());
    // A removed file is a change; a card opened anew reads whatever the folder holds.
    QVERIFY(QFile::remove(f.path(QStringLiteral("fresh.chr"))));
    QVERIFY(f.card->AutoLoad());
    QVERIFY(!f.card->AutoLoad());
    f.card->ForgetFolderLook();
    QVERIFY(f.card->AutoLoad());

    // An empty folder: nothing to read, even at the first look, whatever the card holds.
    Fixture empty;
    empty.card->ChromClock = [later] { return later; };
    empty.card->PaspData.AutoAddChroms = true;
    empty.card->SourceData.SubGroupCount = 20;
    QVERIFY(!empty.card->AutoLoad());
}

void TestChromSelect::autoLoadSeesAFileChangedInPlace()
{
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.addSeries(4);
    f.card->SourceData.MeasureCount = 1;
    f.card->SourceData.SubGroupCount = 4;
    f.card->PaspData.AutoAddChroms = true;
    QVERIFY(f.card->AutoLoad());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[2].Source[1], 2.0);
    QVERIFY(!f.card->AutoLoad());
    // Rewritten under the same name with the same size: only the time tells.
    const QString p = f.path(QStringLiteral("c002.chr"));
    const qint64 before = modifiedOf(p);
    QVERIFY(writeChrom(p, {2.5, 2}));
    QVERIFY(setModified(p, before + 5000));
    QVERIFY(f.card->AutoLoad());
    QVERIFY(!f.card->AutoLoad());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[2].Source[1], 2.5);
}

void TestChromSelect::readingAfterTheFolderTestSeesLaterFiles()
{
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [later] { return later; };
    f.addSeries(6);
    f.card->SourceData.SubGroupCount = 3;
    f.card->PaspData.AutoAddChroms = true;
    QVERIFY(f.card->AutoLoad());
    // Files that come or go right after the folder test are seen by the reading that follows.
    QVERIFY(writeChrom(f.path(QStringLiteral("early.chr")), {0.5, 0}));
    QVERIFY(QFile::remove(f.path(QStringLiteral("c006.chr"))));
    f.card->LoadChromListAuto(f.dir.path());
    QCOMPARE(int(f.card->ChromFileAuto.size()), 6);
    QCOMPARE(f.card->ChromFileAuto.front().FileName, f.path(QStringLiteral("early.chr")));
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 0.5);
    QCOMPARE(f.card->SourceData.Data[3].Source[2], 5.0);
    QCOMPARE(f.card->ErrorMessagesList, QString());
}

void TestChromSelect::incrementalReadEqualsFullRead()
{
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [later] { return later; };
    f.addSeries(30, true);
    QVERIFY(writeChrom(f.path(QStringLiteral("old.chr")), {50, 0.5, false, 13}));
    QVERIFY(writeChrom(f.path(QStringLiteral("g.chr")), {60, 0.7, true}));
    f.card->SourceData.CardType = TCardType::cardttypeXGas;
    f.card->PaspData.XGasCardType = TChromKind::Analyses;
    f.card->PaspData.AutoAddChroms = true;
    f.card->PaspData.SubGroupCountOnChroms = true;

    // The first timer step reads every file once.
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, 32);

    // One new file: only that one is read.
    QVERIFY(writeChrom(f.path(QStringLiteral("late.chr")), {31, 31}));
    f.card->ErrorMessagesList.clear();
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, 33);

    // A module that reads everything afresh gives the same card, lists and messages.
    Fixture full;
    full.card->PaspData = f.card->PaspData;
    full.card->SourceData.CardType = f.card->SourceData.CardType;
    full.card->SourceData.MeasureCount = 2;
    full.card->LoadChromListAuto(f.dir.path());
    full.card->LoadSourceFromDirectory();
    QCOMPARE(full.card->ChromFileReads, 33);
    QCOMPARE(f.card->ErrorMessagesList, full.card->ErrorMessagesList);
    QVERIFY(f.card->ErrorMessagesList.contains(kOutdated));
    QCOMPARE(f.card->SourceData.SubGroupCount, 15);
    QVERIFY(f.card->SourceData.Data == full.card->SourceData.Data);
    QCOMPARE(f.card->SourceData.SubGroupCount, full.card->SourceData.SubGroupCount);
    QCOMPARE(f.card->ChromFileNameData.size(), full.card->ChromFileNameData.size());
    for (std::size_t k = 0; k < f.card->ChromFileNameData.size(); ++k) {
        QCOMPARE(f.card->ChromFileNameData[k].FileName, full.card->ChromFileNameData[k].FileName);
        QCOMPARE(f.card->ChromFileNameData[k].Conc, full.card->ChromFileNameData[k].Conc);
        QCOMPARE(f.card->ChromFileNameData[k].DateTime, full.card->ChromFileNameData[k].DateTime);
    }
    QCOMPARE(f.card->SourceData.Data[15].Source[2], 30.0);

    // A removed file is not kept as if it were there.
    QVERIFY(QFile::remove(f.path(QStringLiteral("c030.chr")))); // the earliest
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 2.0);
    QCOMPARE(f.card->ChromFileReads, 33);
}

void TestChromSelect::newRequestReadsAgain()
{
    Fixture f;
    f.addSeries(3);
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->ChromFileReads, 3);
    QCOMPARE(f.card->ChromFileNameData.back().Conc, 3.0);
    // Another value kind, then the card type: each needs the files once more.
    f.card->LoadChromList(f.dir.path(), kComp, 2);
    QCOMPARE(f.card->ChromFileReads, 6);
    QCOMPARE(f.card->ChromFileNameData.back().Conc, 30.0);
    f.card->SourceData.CardType = TCardType::cardttypeXGas;
    f.card->LoadChromList(f.dir.path(), kComp, 2);
    QCOMPARE(f.card->ChromFileReads, 9);
    QCOMPARE(f.card->ChromFileNameData.back().Conc, 9.0); // the gas card's index 2: height
    // Going back to a request seen before needs no reading.
    f.card->SourceData.CardType = TCardType::cardttypeX;
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->ChromFileReads, 9);
    QCOMPARE(f.card->ChromFileNameData.back().Conc, 3.0);
    f.card->LoadChromList(f.dir.path(), QStringLiteral("Этан"), 0);
    QCOMPARE(f.card->ChromFileReads, 12);
    QCOMPARE(f.card->ChromFileNameData.back().Conc, 99.0);
}

void TestChromSelect::growingFileEndsWithTheCompleteValue()
{
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.addSeries(6);
    f.card->PaspData.AutoAddChroms = true;
    f.card->PaspData.SubGroupCountOnChroms = true;

    // The data system has written the first part of a file, then paused.
    const fixtures::ChromFileWriter w = writerFor({0.5, 0.5});
    const QByteArray bytes = w.Build();
    const qint64 cut = w.BuildLayout().Idents; // the results are not there yet
    const QString p = f.path(QStringLiteral("growing.chr"));
    {
        QFile file(p);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes.left(cut)), cut);
    }
    QVERIFY(setModified(p, now - 10000));
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    // No result yet: the growing file gives the card no value (never a 0).
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 1.0);

    // The rest arrives; while it is fresh the file waits, then it is read whole.
    {
        QFile file(p);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(bytes.mid(cut)), bytes.size() - cut);
    }
    QVERIFY(setModified(p, now - 500));
    QVERIFY(!f.card->AutoLoad()); // still being written: the folder waits
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 1.0);

    now += 3000;
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 0.5);
    QCOMPARE(f.card->SourceData.Data[1].SourceFileNames[1], p);
    // Read whole once; the next steps take it from memory.
    const int reads = f.card->ChromFileReads;
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, reads);
}

void TestChromSelect::freshFileIsDeferred()
{
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.addSeries(6);
    f.card->SourceData.SubGroupCount = 3;
    f.card->PaspData.AutoAddChroms = true;
    f.card->PaspData.AutoDeleteChroms = true;
    f.card->SourceData.SubGroupCountUser = 3;
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    const QString listBefore = f.card->OldFileList;

    // A new file modified 1.5 s ago, with the earliest date-time of all.
    const QString p = f.path(QStringLiteral("new.chr"));
    QVERIFY(writeChrom(p, {0.25, -1}));
    QVERIFY(setModified(p, now - 1500));
    QVERIFY(!f.card->AutoLoad());
    QCOMPARE(f.card->OldFileList, listBefore);
    // Were the step run anyway, the file is not read, counted or deleted yet.
    const int reads = f.card->ChromFileReads;
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, reads);
    QVERIFY(QFile::exists(p));
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 1.0);

    now += 600; // 2.1 s after its change
    QVERIFY(f.card->AutoLoad());
    f.card->LoadChromListAuto(f.dir.path());
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, reads + 1);
    QVERIFY(!QFile::exists(p)); // the oldest of 7 with 6 kept
    QCOMPARE(f.card->SourceData.Data[1].Source[1], 1.0);

    // A clock far behind the files does not hold them back for good.
    QVERIFY(writeChrom(p, {0.25, 100}));
    now -= 3600 * 1000;
    QVERIFY(f.card->AutoLoad());
}

void TestChromSelect::progressBetweenFiles()
{
    Fixture f;
    f.addSeries(5);
    QList<QPair<int, int>> calls;
    f.card->ChromProgress = [&calls](int done, int total) { calls.append({done, total}); };
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(calls, (QList<QPair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    calls.clear();
    f.card->SourceData.SubGroupCount = 1;
    f.card->ReloadChromListManual(kComp, 0);
    QCOMPARE(calls, (QList<QPair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

// A damaged chromatogram, a cut one, a folder and a pipe among good files: none gives a row;
// each is named in SkippedChromFiles at every read, and in the messages once while it stays
// as it is (a file changed a moment ago not yet: it may still be being written). A cut file
// written to its end is read.
void TestChromSelect::entriesTheCardCannotTakeAreNamed()
{
    Fixture f;
    f.addSeries(4);
    const QByteArray whole = writerFor({50, 50}).Build();
    const QString cut = f.path(QStringLiteral("cut.chr"));
    QVERIFY(writeBytes(cut, whole.left(whole.size() - 100)));
    const QString damaged = f.path(QStringLiteral("damaged.chr"));
    QVERIFY(writeBytes(damaged, QByteArray(10, '\xff')));
    const QString folder = f.path(QStringLiteral("folder.chr"));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("folder.chr")));
    const qint64 old = QDateTime::currentMSecsSinceEpoch() - 60000;
    QVERIFY(setModified(cut, old));
    QVERIFY(setModified(damaged, old));
    int expected = 4;
#ifdef Q_OS_UNIX
    const QString pipe = f.path(QStringLiteral("pipe.chr"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ++expected;
#endif
    const QString fresh = f.path(QStringLiteral("fresh.chr"));
    QVERIFY(writeBytes(fresh, whole.left(300)));

    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->ChromFileNameData.size(), std::size_t(4));
    QStringList skipped = f.card->SkippedChromFiles;
    skipped.sort();
    QVERIFY2(skipped.size() == expected, qPrintable(skipped.join(QLatin1Char('|'))));
#ifdef Q_OS_UNIX
    QVERIFY(skipped.contains(pipe + QStringLiteral(": это не обычный файл")));
#endif
    QVERIFY2(skipped.at(0).startsWith(cut + QStringLiteral(": хроматограмма повреждена")),
             qPrintable(skipped.join(QLatin1Char('|'))));
    QVERIFY(skipped.at(1).startsWith(damaged + QStringLiteral(": хроматограмма повреждена")));
    QCOMPARE(skipped.at(2), folder + QStringLiteral(": это папка"));
    QVERIFY(skipped.at(3).startsWith(fresh + QStringLiteral(": ")));
    const QString messages = f.card->ErrorMessagesList;
    QVERIFY(messages.contains(QStringLiteral("Файл в папке хроматограмм не использован: ") + cut));
    QVERIFY(messages.contains(damaged));
    QVERIFY2(!messages.contains(fresh), qPrintable(messages)); // may still be being written

    f.card->ErrorMessagesList.clear();
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->SkippedChromFiles.size(), expected);
    QVERIFY2(!f.card->ErrorMessagesList.contains(cut), qPrintable(f.card->ErrorMessagesList));
    QVERIFY(!f.card->ErrorMessagesList.contains(damaged));

    // The writer finishes the cut file: it is read, and nothing more is said of it.
    QVERIFY(writeBytes(cut, whole));
    QVERIFY(setModified(cut, old + 1000));
    f.card->ErrorMessagesList.clear();
    f.card->LoadChromList(f.dir.path(), kComp, 0);
    QCOMPARE(f.card->ChromFileNameData.size(), std::size_t(5));
    QVERIFY(!f.card->SkippedChromFiles.join(QLatin1Char('|')).contains(cut));
    QVERIFY(!f.card->ErrorMessagesList.contains(cut));
}

namespace {

enum class FolderChange
{
    NewFile,
    RemovedFile,
    RewrittenInPlace,
    WrittenInTwoSteps,
};

// The folder test with notices or forced polling. Answers the file system that gives the
// folder no notices, when notices were asked for.
QString useChangeSource(TCardDataModule &ACard, const QString &AFolder, bool ANotices)
{
    ACard.FolderChanges = MakeFolderChanges(!ANotices);
    QString kind;
    if (ANotices && IsPolledFolder(AFolder, &kind))
        return kind;
    return {};
}

// One timer step as the window runs it; answers the folder test.
bool step(TCardDataModule &ACard)
{
    if (!ACard.AutoLoad())
        return false;
    ACard.LoadChromListAuto(ACard.PaspData.ChromDir);
    ACard.LoadSourceFromDirectory();
    return true;
}

} // namespace

// Every kind of change reaches the card, through the notices (which then look at no other
// file: no whole look of the folder after the first) and through polling (a whole look every
// step).
void TestChromSelect::changesReachTheCard_data()
{
    QTest::addColumn<bool>("notices");
    QTest::addColumn<int>("changeKind");
    for (const bool notices : {true, false}) {
        const char *how = notices ? "notices" : "polling";
        QTest::addRow("%s: new file", how) << notices << int(FolderChange::NewFile);
        QTest::addRow("%s: removed file", how) << notices << int(FolderChange::RemovedFile);
        QTest::addRow("%s: rewritten in place", how)
            << notices << int(FolderChange::RewrittenInPlace);
        QTest::addRow("%s: written in two steps", how)
            << notices << int(FolderChange::WrittenInTwoSteps);
    }
}

void TestChromSelect::changesReachTheCard()
{
    QFETCH(bool, notices);
    QFETCH(int, changeKind);
    const auto change = FolderChange(changeKind);
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.followSeries(4);
    if (const QString polled = useChangeSource(*f.card, f.dir.path(), notices); !polled.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(polled)));

    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, 4);
    const int looks = f.card->ChromFolderLooks;
    QCOMPARE(looks, 1);
    QVERIFY(!step(*f.card));
    QVERIFY(!step(*f.card));
    QCOMPARE(f.card->ChromFolderLooks, notices ? looks : looks + 2);

    const QString added = f.path(QStringLiteral("c005.chr"));
    const QString c002 = f.path(QStringLiteral("c002.chr"));
    int count = 4;
    int at = 2;
    double value = 2;
    switch (change) {
    case FolderChange::NewFile:
        QVERIFY(writeChrom(added, {5, 5}));
        count = 5;
        at = 5;
        value = 5;
        break;
    case FolderChange::RemovedFile:
        QVERIFY(QFile::remove(c002));
        count = 3;
        value = 3;
        break;
    case FolderChange::RewrittenInPlace: {
        // The same name and size: only the file's times tell.
        const qint64 before = modifiedOf(c002);
        QVERIFY(writeChrom(c002, {2.5, 2}));
        QVERIFY(setModified(c002, before + 5000));
        value = 2.5;
        break;
    }
    case FolderChange::WrittenInTwoSteps: {
        const fixtures::ChromFileWriter w = writerFor({5, 5});
        const QByteArray bytes = w.Build();
        const qint64 cut = w.BuildLayout().Idents;
        QVERIFY(writeBytes(added, bytes.left(cut)));
        QVERIFY(setModified(added, now - 500));
        QVERIFY(!step(*f.card)); // being written: nothing is read
        now += 1000;
        QVERIFY(!step(*f.card));
        {
            QFile file(added);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(bytes.mid(cut)), bytes.size() - cut);
        }
        QVERIFY(setModified(added, now - 200));
        QVERIFY(!step(*f.card));
        QCOMPARE(f.card->SourceData.SubGroupCount, 4);
        now += 2500;
        count = 5;
        at = 5;
        value = 5;
        break;
    }
    }
    const int reads = f.card->ChromFileReads;
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, count);
    QCOMPARE(f.card->SourceData.Data[at].Source[1], value);
    QCOMPARE(f.card->ChromFileReads,
             reads + (change == FolderChange::RemovedFile ? 0 : 1)); // the changed file alone
    QVERIFY(!step(*f.card));
    if (notices)
        QCOMPARE(f.card->ChromFolderLooks, looks);
    else
        QVERIFY(f.card->ChromFolderLooks > looks + 2);

    // A card opened anew looks at the whole folder once.
    f.card->ForgetFolderLook();
    const int before = f.card->ChromFolderLooks;
    QVERIFY(f.card->AutoLoad());
    QCOMPARE(f.card->ChromFolderLooks, before + 1);
}

void TestChromSelect::burstOfNewFilesIsReadOnce_data()
{
    QTest::addColumn<bool>("notices");
    QTest::newRow("notices") << true;
    QTest::newRow("polling") << false;
}

// A thousand files written one after another are read once each: a step takes those that have
// settled, each file on its own, never one still being written.
void TestChromSelect::burstOfNewFilesIsReadOnce()
{
    QFETCH(bool, notices);
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.addSeries(6);
    f.card->PaspData.SubGroupCountOnChroms = true;
    f.card->PaspData.AutoAddChroms = true;
    if (const QString polled = useChangeSource(*f.card, f.dir.path(), notices); !polled.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(polled)));
    QVERIFY(step(*f.card));
    const int reads = f.card->ChromFileReads;
    QCOMPARE(reads, 6);

    constexpr int burst = 1000;
    std::vector<qint64> written;
    for (int k = 0; k < burst; ++k) {
        const QString p = f.path(QStringLiteral("b%1.chr").arg(k, 4, 10, QLatin1Char('0')));
        QVERIFY(writeChrom(p, {10.0 + k, 10.0 + k}));
        written.push_back(modifiedOf(p));
        if (k % 100 == 99) {
            now = written.back(); // the latest file is still being written
            const auto settled = std::count_if(written.begin(), written.end(), [now](qint64 t) {
                return std::llabs(now - t) >= 2000;
            });
            step(*f.card);
            QCOMPARE(f.card->ChromFileReads, reads + int(settled));
        }
    }
    now += 2500;
    QVERIFY(step(*f.card));
    QVERIFY(!step(*f.card));
    QCOMPARE(f.card->ChromFileReads, reads + burst);
    QCOMPARE(f.card->SourceData.SubGroupCount, (6 + burst) / 2);
    QCOMPARE(f.card->SourceData.Data[(6 + burst) / 2].Source[2], 10.0 + burst - 1);
}

namespace {

// Notices that tell of nothing after the first look, as when a notice is lost.
struct DeafChanges : TFolderChanges
{
    bool First = true;
    bool Watch(const QString &) override { return true; }
    TTaken Take() override
    {
        TTaken taken;
        taken.All = First;
        First = false;
        return taken;
    }
};

} // namespace

// A change the notices never told of is found by the whole look every FolderFullLookMSecs, and
// only then; an unchanged folder keeps its listing at that look.
void TestChromSelect::slowWholeLookFindsWhatNoticesMissed()
{
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [later] { return later; };
    f.followSeries(4);
    f.card->FolderChanges = std::make_unique<DeafChanges>();
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->ChromFolderLooks, 1);

    f.card->FolderFullLookMSecs = 0; // a whole look at every step
    QVERIFY(!step(*f.card));
    QCOMPARE(f.card->ChromFolderLooks, 2);

    f.card->FolderFullLookMSecs = 3600 * 1000;
    QVERIFY(writeChrom(f.path(QStringLiteral("c005.chr")), {5, 5}));
    const QString c002 = f.path(QStringLiteral("c002.chr"));
    const qint64 before = modifiedOf(c002);
    QVERIFY(writeChrom(c002, {2.5, 2}));
    QVERIFY(setModified(c002, before + 5000));
    QVERIFY(!step(*f.card)); // not told, not looked at yet
    QCOMPARE(f.card->SourceData.SubGroupCount, 4);

    f.card->FolderFullLookMSecs = 0;
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, 5);
    QCOMPARE(f.card->SourceData.Data[2].Source[1], 2.5);
    QCOMPARE(f.card->SourceData.Data[5].Source[1], 5.0);
    QVERIFY(!step(*f.card));
}

// A read the analyst asks for ("Автоввод данных") right after a change takes the listing the
// notices keep, as the timer's refresh does: only the changed file is looked at and read, and
// the card is what a read of the whole folder gives. Polling lists the folder again.
void TestChromSelect::askedReadTakesTheNoticedListing_data()
{
    QTest::addColumn<bool>("notices");
    QTest::addColumn<int>("changeKind");
    QTest::addColumn<bool>("earlier");
    for (const bool notices : {true, false}) {
        const char *how = notices ? "notices" : "polling";
        QTest::addRow("%s: new file", how) << notices << int(FolderChange::NewFile) << false;
        QTest::addRow("%s: new file dated earlier", how)
            << notices << int(FolderChange::NewFile) << true;
        QTest::addRow("%s: removed file", how)
            << notices << int(FolderChange::RemovedFile) << false;
    }
    // Rewritten in place the folder itself does not change: only a notice tells at once.
    QTest::addRow("notices: rewritten in place")
        << true << int(FolderChange::RewrittenInPlace) << false;
}

void TestChromSelect::askedReadTakesTheNoticedListing()
{
    QFETCH(bool, notices);
    QFETCH(int, changeKind);
    QFETCH(bool, earlier);
    const auto change = FolderChange(changeKind);
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [later] { return later; };
    f.followSeries(6);
    if (const QString polled = useChangeSource(*f.card, f.dir.path(), notices); !polled.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(polled)));
    QVERIFY(step(*f.card));
    QVERIFY(!step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, 6);
    const int looks = f.card->ChromFolderLooks;
    const int reads = f.card->ChromFileReads;

    const QString c003 = f.path(QStringLiteral("c003.chr"));
    switch (change) {
    case FolderChange::NewFile:
        QVERIFY(writeChrom(f.path(QStringLiteral("c007.chr")), {7, earlier ? -1.0 : 7.0}));
        break;
    case FolderChange::RemovedFile:
        QVERIFY(QFile::remove(c003));
        break;
    case FolderChange::RewrittenInPlace: {
        const qint64 before = modifiedOf(c003);
        QVERIFY(writeChrom(c003, {3.5, 3}));
        QVERIFY(setModified(c003, before + 5000));
        break;
    }
    case FolderChange::WrittenInTwoSteps:
        QFAIL("not a row of this test");
    }
    // The analyst's read, no folder test before it.
    f.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->ChromFileReads, reads + (change == FolderChange::RemovedFile ? 0 : 1));
    QCOMPARE(f.card->ChromFolderLooks, notices ? looks : looks + 1);

    // The card is what a module reading the whole folder afresh makes of it.
    Fixture full;
    full.card->PaspData = f.card->PaspData;
    full.card->SourceData.MeasureCount = 1;
    full.card->LoadSourceFromDirectory();
    QCOMPARE(f.card->SourceData.SubGroupCount, full.card->SourceData.SubGroupCount);
    for (int i = 1; i <= full.card->SourceData.SubGroupCount; ++i) {
        QCOMPARE(f.card->SourceData.Data[i].SourceFileNames[1],
                 full.card->SourceData.Data[i].SourceFileNames[1]);
        QCOMPARE(f.card->SourceData.Data[i].Source[1], full.card->SourceData.Data[i].Source[1]);
    }
    if (change == FolderChange::RewrittenInPlace)
        QCOMPARE(f.card->SourceData.Data[3].Source[1], 3.5);
    if (change == FolderChange::NewFile)
        QCOMPARE(f.card->SourceData.Data[earlier ? 1 : 7].Source[1], 7.0);

    // The folder test still counts the change (the card may have been refilled by someone
    // else meanwhile), and the timer reads nothing again for it.
    step(*f.card);
    QVERIFY(!step(*f.card));
    QCOMPARE(f.card->ChromFileReads, reads + (change == FolderChange::RemovedFile ? 0 : 1));
    if (notices)
        QCOMPARE(f.card->ChromFolderLooks, looks);
}

QTEST_APPLESS_MAIN(TestChromSelect)
#include "tst_chrom_select.moc"

// With notices the folder test writes again only the lines of the listing from the first
// changed name on. After every change of a sequence its answer and OldFileList (in name order)
// are those of a card that looks at the whole folder every time.
void TestChromSelect::noticedListingEqualsAPolledOne_data()
{
    // "+name" a new file, "-name" removed, "~name" rewritten in place, "name>name" renamed.
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("new files at the end") << QStringList{"+c005.chr", "+c006.chr", "+c007.chr"};
    QTest::newRow("new files in the middle and first")
        << QStringList{"+c002a.chr", "+a000.chr", "+c003b.chr"};
    QTest::newRow("removed last, first, middle")
        << QStringList{"-c004.chr", "-c001.chr", "-c002.chr", "+c009.chr"};
    QTest::newRow("rewritten in place") << QStringList{"~c002.chr", "~c004.chr", "+c005.chr"};
    QTest::newRow("renamed, letter case only")
        << QStringList{"c002.chr>C002.chr", "c004.chr>c000.chr", "+c005.chr"};
    QTest::newRow("other files around")
        << QStringList{"+notes.txt", "+c005.chr", "-notes.txt", "+c005.chr.part"};
}

void TestChromSelect::noticedListingEqualsAPolledOne()
{
    QFETCH(QStringList, changes);
    Fixture f;
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.addSeries(4);
    QTemporaryDir polledSettings;
    auto polled = fixtures::cardModuleIn(polledSettings);
    for (TCardDataModule *card : {f.card.get(), polled.get()}) {
        card->ChromClock = [later] { return later; };
        card->SourceData.CardType = TCardType::cardttypeX;
        card->SourceData.MeasureCount = 1;
        card->PaspData.CompName = kComp;
        card->PaspData.ChromDir = f.dir.path();
        card->PaspData.DataInputType = TDataInputType::Folder;
        card->PaspData.SubGroupCountOnChroms = true;
        card->PaspData.AutoAddChroms = true;
    }
    if (const QString kind = useChangeSource(*f.card, f.dir.path(), true); !kind.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(kind)));
    useChangeSource(*polled, f.dir.path(), false);
    QVERIFY(f.card->AutoLoad());
    QVERIFY(polled->AutoLoad());
    // The same lines; with notices in name order.
    QCOMPARE(f.card->OldFileList, sortedLines(polled->OldFileList).join(QStringLiteral("\r\n")));

    double conc = 10;
    for (const QString &change : changes) {
        const QString name = change.mid(1);
        if (change.startsWith(QLatin1Char('+'))) {
            QVERIFY(writeChrom(f.path(name), {conc, conc}));
        } else if (change.startsWith(QLatin1Char('-'))) {
            QVERIFY(QFile::remove(f.path(name)));
        } else if (change.startsWith(QLatin1Char('~'))) {
            const qint64 before = modifiedOf(f.path(name));
            QVERIFY(writeChrom(f.path(name), {conc, conc}));
            QVERIFY(setModified(f.path(name), before + 5000));
        } else {
            const QStringList names = change.split(QLatin1Char('>'));
            QVERIFY(QFile::rename(f.path(names.at(0)), f.path(names.at(1))));
        }
        conc += 1;
        const bool noticed = f.card->AutoLoad();
        QCOMPARE(noticed, polled->AutoLoad());
        QCOMPARE(f.card->OldFileList,
                 sortedLines(polled->OldFileList).join(QStringLiteral("\r\n")));
        const bool chromatogram =
            !change.contains(QStringLiteral(".txt")) && !change.endsWith(QStringLiteral(".part"));
        QVERIFY2(noticed == chromatogram, qPrintable(change));
        // Nothing changed since: both say so.
        QVERIFY(!f.card->AutoLoad());
        QVERIFY(!polled->AutoLoad());
    }
    QCOMPARE(f.card->ChromFolderLooks, 1);
}

namespace {

// The names of the folder's files, sorted.
QStringList folderFiles(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::Files, QDir::Name);
}

// The automatic refresh and the fill that follows it, as the window's timer runs them.
void refresh(TCardDataModule &ACard)
{
    ACard.LoadChromListAuto(ACard.PaspData.ChromDir);
    ACard.LoadSourceFromDirectory();
}

QString cellFile(const TCardDataModule &ACard, int ASubGroup, int AMeasure)
{
    return QFileInfo(ACard.SourceData.Data[ASubGroup].SourceFileNames[AMeasure]).fileName();
}

} // namespace

// A card that deletes its surplus chromatograms deletes only runs it takes itself (its type,
// its dates, its component) once they have left it: never a run without its component (which
// holds its place in the card as an empty cell), a calibration of an analyses card, a file it
// could not read, nor a run it still holds.
void TestChromSelect::autoDeleteTakesOnlyTheCardsRuns()
{
    Fixture f;
    f.card->SourceData.CardType = TCardType::cardttypeXGas;
    f.card->SourceData.MeasureCount = 1;
    f.card->SourceData.SubGroupCount = 4;
    f.card->SourceData.SubGroupCountUser = 4;
    f.card->PaspData.XGasCardType = TChromKind::Analyses; // analyses
    f.card->PaspData.AutoDeleteChroms = true;
    // Ten analyses an hour apart; r3, r6 and r9 are of another product.
    for (int k = 1; k <= 10; ++k)
        QVERIFY(writeChrom(f.path(QStringLiteral("r%1.chr").arg(k, 2, 10, QLatin1Char('0'))),
                           {double(k), double(k), false, ChromCurrentVersion, k % 3 != 0}));
    // Earlier than all of them: a calibration, an outdated run and a file cut short.
    QVERIFY(writeChrom(f.path(QStringLiteral("cal.chr")), {50, 0.1, true}));
    QVERIFY(writeChrom(f.path(QStringLiteral("old.chr")), {50, 0.2, false, 13}));
    QVERIFY(writeBytes(f.path(QStringLiteral("cut.chr")), writerFor({50, 0.3}).Build().left(400)));

    refresh(*f.card);
    // The latest four runs, the one without the component as an empty cell.
    const TCardDataModule &c = *f.card;
    QVERIFY(c.CardIsAccept);
    QCOMPARE(c.SourceData.SubGroupCount, 4);
    QCOMPARE(cellFile(c, 1, 1), QStringLiteral("r07.chr"));
    QCOMPARE(c.SourceData.Data[1].Source[1], 7.0);
    QCOMPARE(cellFile(c, 3, 1), QStringLiteral("r09.chr"));
    QVERIFY(IsNoValue(c.SourceData.Data[3].Source[1]));
    QCOMPARE(c.SourceData.Data[4].Source[1], 10.0);
    QCOMPARE(folderFiles(f.dir.path()),
             QStringList({"cal.chr", "cut.chr", "old.chr", "r03.chr", "r06.chr", "r07.chr",
                          "r08.chr", "r09.chr", "r10.chr"}));

    // One more analysis: r07 leaves the card, and then the folder.
    QVERIFY(writeChrom(f.path(QStringLiteral("r11.chr")), {11, 11}));
    refresh(*f.card);
    QCOMPARE(cellFile(c, 1, 1), QStringLiteral("r08.chr"));
    QCOMPARE(c.SourceData.Data[4].Source[1], 11.0);
    QCOMPARE(folderFiles(f.dir.path()),
             QStringList({"cal.chr", "cut.chr", "old.chr", "r03.chr", "r06.chr", "r08.chr",
                          "r09.chr", "r10.chr", "r11.chr"}));
}

// The runs of one subgroup stay together: a card of pairs keeps the latest pairs as the folder
// grouped them from its earliest run, and deletes whole pairs; a pair not yet complete shows as
// it is and takes no part in the calculation.
void TestChromSelect::autoDeleteKeepsTheRunsOfASubgroupTogether()
{
    Fixture f;
    f.card->SourceData.SubGroupCount = 4;
    f.card->SourceData.SubGroupCountUser = 4;
    f.card->PaspData.AutoDeleteChroms = true;
    f.addSeries(8);
    refresh(*f.card);
    const auto pairs = [&f] {
        QStringList got;
        for (int i = 1; i <= f.card->SourceData.SubGroupCount; ++i)
            got << QString(cellFile(*f.card, i, 1) + QLatin1Char('+') + cellFile(*f.card, i, 2))
                       .remove(QStringLiteral(".chr"));
        return got.join(QLatin1Char(' '));
    };
    const auto add = [&f](int k) {
        return writeChrom(f.path(QStringLiteral("c%1.chr").arg(k, 3, 10, QLatin1Char('0'))),
                          {double(k), double(k)});
    };
    QCOMPARE(pairs(), QStringLiteral("c001+c002 c003+c004 c005+c006 c007+c008"));
    QCOMPARE(folderFiles(f.dir.path()).size(), 8);

    QVERIFY(add(9));
    f.card->ErrorMessagesList.clear();
    refresh(*f.card);
    QCOMPARE(pairs(), QStringLiteral("c003+c004 c005+c006 c007+c008 c009+"));
    QVERIFY(f.card->CardIsAccept);
    QVERIFY(f.card->ErrorMessagesList.contains(QStringLiteral("подгруппы 4–4 заполнены не")));
    QCOMPARE(folderFiles(f.dir.path()).first(), QStringLiteral("c003.chr"));
    QCOMPARE(folderFiles(f.dir.path()).size(), 7);

    QVERIFY(add(10));
    refresh(*f.card);
    QCOMPARE(pairs(), QStringLiteral("c003+c004 c005+c006 c007+c008 c009+c010"));
    QCOMPARE(folderFiles(f.dir.path()).size(), 8);

    QVERIFY(add(11));
    refresh(*f.card);
    QCOMPARE(pairs(), QStringLiteral("c005+c006 c007+c008 c009+c010 c011+"));
    QCOMPARE(folderFiles(f.dir.path()).first(), QStringLiteral("c005.chr"));
    QCOMPARE(f.card->SourceData.Data[2].Source[2], 8.0);
}

// A run without the card's component keeps its place as an empty cell, in a folder fill as in
// picked files: the later pairs keep their own samples, and a pair missing a value is named.
void TestChromSelect::runWithoutTheComponentKeepsItsPlace()
{
    Fixture f;
    f.card->SourceData.CardType = TCardType::cardttypeRSpirt;
    f.card->PaspData.SubGroupCountOnChroms = true;
    const QSet<int> without{5, 6, 7, 8, 10, 12};
    QStringList paths;
    for (int k = 1; k <= 14; ++k) {
        paths << f.path(QStringLiteral("c%1.chr").arg(k, 3, 10, QLatin1Char('0')));
        QVERIFY(writeChrom(paths.last(), {double(k), double(k), false, ChromCurrentVersion,
                                          !without.contains(k)}));
    }

    f.card->LoadSourceFromDirectory();

    const TCardDataModule &c = *f.card;
    QVERIFY(c.CardIsAccept);
    QCOMPARE(c.SourceData.SubGroupCount, 7);
    for (int k = 1; k <= 14; ++k) {
        const int i = (k + 1) / 2;
        const int j = 2 - k % 2;
        QCOMPARE(c.SourceData.Data[i].SourceFileNames[j], paths.at(k - 1));
        if (without.contains(k))
            QVERIFY(IsNoValue(c.SourceData.Data[i].Source[j]));
        else
            QCOMPARE(c.SourceData.Data[i].Source[j], double(k));
    }
    QVERIFY(c.ErrorMessagesList.contains(QStringLiteral("не участвуют в расчёте: 3–6")));
    QCOMPARE(c.LastFolderFill.WithoutValue, QList<int>({3, 4, 5, 6}));
    QCOMPARE(c.LastFolderFill.Chroms, 14);
    QCOMPARE(c.LastFolderFill.WithValue, 8);

    // The same files picked by hand come in the same order, each in its place.
    f.card->LoadChromListManual(paths, kComp, 0);
    QCOMPARE(int(c.ChromFileNameData.size()), 14);
    for (int k = 1; k <= 14; ++k)
        QCOMPARE(c.ChromFileNameData[std::size_t(k - 1)].FileName, paths.at(k - 1));
}

// A switched-off subgroup follows its chromatograms when a run dated earlier than the others
// arrives: moved whole, it stays off as it was; broken up, the subgroup holding most of them
// stays off with its reason and a note that its set changed, and the messages say so.
void TestChromSelect::switchedOffSetFollowsItsChromatograms_data()
{
    QTest::addColumn<int>("measures");
    QTest::addColumn<QList<double>>("late"); // hours of the late runs
    QTest::addColumn<int>("excluded");       // the subgroup switched off
    QTest::addColumn<int>("offAfter");       // the subgroup off afterwards
    QTest::addColumn<bool>("broken");
    QTest::newRow("single values: moves with its run")
        << 1 << QList<double>{0.5} << 3 << 4 << false;
    QTest::newRow("pairs: a late pair moves it whole")
        << 2 << QList<double>{0.3, 0.6} << 2 << 3 << false;
    QTest::newRow("pairs: a late run breaks it up") << 2 << QList<double>{0.5} << 2 << 2 << true;
    QTest::newRow("pairs: its runs mostly in the next")
        << 3 << QList<double>{0.2, 0.4} << 2 << 3 << true;
}

void TestChromSelect::switchedOffSetFollowsItsChromatograms()
{
    QFETCH(int, measures);
    QFETCH(QList<double>, late);
    QFETCH(int, excluded);
    QFETCH(int, offAfter);
    QFETCH(bool, broken);
    Fixture f;
    f.card->SourceData.MeasureCount = measures;
    f.card->PaspData.SubGroupCountOnChroms = true;
    f.addSeries(12);
    f.card->LoadSourceFromDirectory();
    f.card->SetSubGroupExclude(excluded, true, QStringLiteral("пузырь в дозаторе"));
    const double time = f.card->SourceData.Data[excluded].ExcludeTime;
    f.card->ErrorMessagesList.clear();

    for (qsizetype k = 0; k < late.size(); ++k)
        QVERIFY(writeChrom(f.path(QStringLiteral("late%1.chr").arg(k)), {0.1, late.at(k)}));
    f.card->LoadSourceFromDirectory();

    const TCardDataModule &c = *f.card;
    for (int i = 1; i <= c.SourceData.SubGroupCount; ++i)
        QCOMPARE(c.SourceData.Data[i].Exclude, i == offAfter);
    const TSubGroupData &off = c.SourceData.Data[offAfter];
    QCOMPARE(off.ExcludeReason, QStringLiteral("пузырь в дозаторе"));
    QCOMPARE(off.ExcludeTime, time);
    QCOMPARE(off.ExcludeSetChanged, broken);
    QCOMPARE(c.LastFolderFill.ExclusionsChanged, broken ? 1 : 0);
    QCOMPARE(c.ErrorMessagesList.contains(QStringLiteral("Набор хроматограмм выключенной "
                                                         "подгруппы %1 изменился")
                                              .arg(excluded)),
             broken);
    QCOMPARE(c.ExcludeNoteText(offAfter).contains(QStringLiteral("изменился")), broken);

    // Filled again from the same files: it stays where it is, with its note, and nothing more
    // is said.
    f.card->ErrorMessagesList.clear();
    f.card->LoadSourceFromDirectory();
    QVERIFY(c.SourceData.Data[offAfter].Exclude);
    QCOMPARE(c.SourceData.Data[offAfter].ExcludeSetChanged, broken);
    QCOMPARE(c.LastFolderFill.ExclusionsChanged, 0);
    QVERIFY(!c.ErrorMessagesList.contains(QStringLiteral("выключенной")));
}

// Values typed into a folder card stay where they are: those typed where no run reaches (a card
// of a fixed size larger than its folder) through every refill, the runs that come later
// filling the cells around them; one typed over a run goes with its run.
void TestChromSelect::handValuesStayWhereTheyAre()
{
    Fixture f;
    f.card->SourceData.SubGroupCount = 6;
    f.card->SourceData.SubGroupCountUser = 6;
    f.addSeries(5);
    f.card->LoadSourceFromDirectory();
    TMeasure &src = f.card->SourceData;
    QCOMPARE(cellFile(*f.card, 3, 1), QStringLiteral("c005.chr"));
    // Typed: subgroup 4 whole, the second value of 5, and over the run of subgroup 2, X1. A
    // value without a mark where no run is (as earlier versions and other programs left empty
    // cells: 0) is no typed value.
    const auto type = [&src](int i, int j, double v) {
        src.Data[i].Source[j] = v;
        src.Data[i].SourceByHand[j] = true;
    };
    type(4, 1, 40.5);
    type(4, 2, 41.5);
    type(5, 2, 51.5);
    type(2, 1, 30.25);
    src.Data[6].Source[1] = 0;

    f.card->LoadSourceFromDirectory();
    QCOMPARE(src.Data[4].Source[1], 40.5);
    QCOMPARE(src.Data[4].Source[2], 41.5);
    QCOMPARE(src.Data[5].Source[2], 51.5);
    QCOMPARE(src.Data[2].Source[1], 30.25);
    QVERIFY(IsNoValue(src.Data[3].Source[2]));
    QVERIFY(IsNoValue(src.Data[6].Source[1]));

    // Four more runs, one dated before all: the runs move on by one, around the typed values;
    // the value typed over c003 goes with it.
    QVERIFY(writeChrom(f.path(QStringLiteral("early.chr")), {0.5, 0.5}));
    for (int k = 6; k <= 8; ++k)
        QVERIFY(writeChrom(f.path(QStringLiteral("c%1.chr").arg(k, 3, 10, QLatin1Char('0'))),
                           {double(k), double(k)}));
    f.card->LoadSourceFromDirectory();
    QCOMPARE(cellFile(*f.card, 1, 1), QStringLiteral("early.chr"));
    QCOMPARE(cellFile(*f.card, 2, 2), QStringLiteral("c003.chr"));
    QCOMPARE(src.Data[2].Source[2], 30.25);
    QVERIFY(src.Data[2].SourceByHand[2]);
    QCOMPARE(cellFile(*f.card, 3, 2), QStringLiteral("c005.chr"));
    QCOMPARE(src.Data[4].Source[1], 40.5);
    QCOMPARE(src.Data[4].Source[2], 41.5);
    QCOMPARE(cellFile(*f.card, 5, 1), QStringLiteral("c006.chr"));
    QCOMPARE(src.Data[5].Source[2], 51.5);
    QCOMPARE(cellFile(*f.card, 6, 1), QStringLiteral("c007.chr"));
    QCOMPARE(cellFile(*f.card, 6, 2), QStringLiteral("c008.chr"));
    QCOMPARE(f.card->LastFolderFill.HandValuesLeft, 0);
}

// A value of a run that the analyst cleared (an empty hand value) does not hold the run's
// value back: the next fill brings it back. A typed number is kept.
void TestChromSelect::clearedChromatogramValueComesBack()
{
    Fixture f;
    f.card->SourceData.SubGroupCount = 3;
    f.addSeries(6);
    f.card->LoadSourceFromDirectory();
    TSubGroupData &d = f.card->SourceData.Data[2];
    d.Source[1] = NoValue;
    d.SourceByHand[1] = true; // as cards saved by earlier versions hold a clear
    d.Source[2] = 7.75;
    d.SourceByHand[2] = true;
    f.card->LoadSourceFromDirectory();
    QCOMPARE(d.Source[1], 3.0);
    QVERIFY(!d.SourceByHand[1]);
    QCOMPARE(d.Source[2], 7.75);
    QVERIFY(d.SourceByHand[2]);
}

// The settle rule is per file: a file unchanged for the hold time is taken whatever the other
// files of the folder do; one still being written waits alone.
void TestChromSelect::settledFilesAreTakenWhileOthersAreWritten()
{
    Fixture f;
    qint64 now = QDateTime::currentMSecsSinceEpoch() + 60000;
    f.card->ChromClock = [&now] { return now; };
    f.card->SourceData.MeasureCount = 1;
    f.card->PaspData.SubGroupCountOnChroms = true;
    f.card->PaspData.AutoAddChroms = true;
    f.addSeries(4);
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, 4);

    // A file being written all along, and a new complete one every step.
    const QString growing = f.path(QStringLiteral("growing.chr"));
    QVERIFY(writeBytes(growing, writerFor({99, 100}).Build().left(500)));
    for (int k = 5; k <= 9; ++k) {
        now += 1000;
        QVERIFY(setModified(growing, now - 300));
        const QString p = f.path(QStringLiteral("c%1.chr").arg(k, 3, 10, QLatin1Char('0')));
        QVERIFY(writeChrom(p, {double(k), double(k)}));
        QVERIFY(setModified(p, now - 5000));
        QVERIFY2(step(*f.card), qPrintable(QString::number(k)));
        QCOMPARE(f.card->SourceData.SubGroupCount, k);
        QCOMPARE(f.card->SourceData.Data[k].Source[1], double(k));
        QVERIFY(!f.card->OldFileList.contains(QStringLiteral("growing.chr")));
    }
    // A run of the card written again while a new one comes: it stands as it was until it
    // settles (read once more then), the new one is taken at once.
    const QString again = f.path(QStringLiteral("c002.chr"));
    QVERIFY(writeChrom(again, {2.5, 2}));
    now += 1000;
    QVERIFY(setModified(again, now - 300));
    QVERIFY(setModified(growing, now - 300));
    const int readsBefore = f.card->ChromFileReads;
    QVERIFY(writeChrom(f.path(QStringLiteral("c009a.chr")), {9.5, 9.5}));
    QVERIFY(setModified(f.path(QStringLiteral("c009a.chr")), now - 5000));
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->ChromFileReads, readsBefore + 1);
    QCOMPARE(f.card->SourceData.SubGroupCount, 10);
    QCOMPARE(f.card->SourceData.Data[2].Source[1], 2.0);
    QCOMPARE(f.card->SourceData.Data[10].Source[1], 9.5);
    now += 2500;
    QVERIFY(setModified(growing, now - 300));
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.Data[2].Source[1], 2.5);
    QCOMPARE(f.card->ChromFileReads, readsBefore + 2);

    // Nothing new but the growing file: no refill.
    now += 1000;
    QVERIFY(setModified(growing, now - 300));
    QVERIFY(!step(*f.card));
    // It is written whole and settles: taken.
    QVERIFY(writeChrom(growing, {99, 100}));
    QVERIFY(setModified(growing, now - 300));
    QVERIFY(!step(*f.card));
    now += 2500;
    QVERIFY(step(*f.card));
    QCOMPARE(f.card->SourceData.SubGroupCount, 11);
    QCOMPARE(f.card->SourceData.Data[11].Source[1], 99.0);
}
