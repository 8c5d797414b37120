// The card overview: read-only (nothing deleted, the card file unchanged), a refresh reads only
// what changed, the cards of a folder tree, the states and their order.

#include "card/card_overview.h"
#include "card/date_time.h"
#include "card/folder_changes.h"
#include "fixtures/overview_cards.h"
#include "test_common.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TOverviewState)

namespace {

QByteArray fileBytes(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderNames(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::Files, QDir::Name);
}

// Every folder of the tree settled an hour ago, so that a walk may keep its listing.
void ageFolders(const QString &ARoot)
{
    QStringList folders{ARoot};
    QDirIterator it(ARoot, QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    for (const QString &folder : folders)
        ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), old, 0);
}

bool touch(const QString &APath)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile f(APath);
    return f.open(QIODevice::WriteOnly);
}

QStringList relativeTo(const QString &ARoot, const QStringList &APaths)
{
    QStringList names;
    for (const QString &path : APaths)
        names << QDir(ARoot).relativeFilePath(path);
    return names;
}

using fixtures::ageFile;
using fixtures::ageFiles;
using fixtures::noticeInstances;

} // namespace

class TestCardOverview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void autoDeleteCardIsOnlyRead();
    void autoDeleteCardShowsItsLatestValues();
    void refreshReadsOnlyWhatChanged();
    void cardsOfAFolderTreeWorstFirst();
    void cardFilesFollowSettledFolders();
    void latestPointDecides_data();
    void latestPointDecides();
    void changedCardFileIsLoadedAgain();
    void cardNotFollowingItsFolderIsComputedAsSaved();
    void missingFolderOfAFollowingCardIsAnError();
    void latestPointStateDecides_data();
    void latestPointStateDecides();
    void earlierActionPointInTheCalculationIsNamed_data();
    void earlierActionPointInTheCalculationIsNamed();
    void whatACardFileIsNotIsSaid_data();
    void whatACardFileIsNotIsSaid();
    void cardsSharingAFolderBothSeeANewFile();
    void manyCardsShareOneNoticeInstance();
    void folderMadeAgainIsWatchedAgain();

private:
    QTemporaryDir m_dir;
};

void TestCardOverview::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestCardOverview::autoDeleteCardIsOnlyRead()
{
    const QString folder = m_dir.filePath(QStringLiteral("autodelete/chroms"));
    // 3 subgroups of 2 keep 6 chromatograms; the folder holds 10.
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(10)));
    ageFiles(folder);
    const QString cardFile = m_dir.filePath(QStringLiteral("autodelete/card.crd2"));
    QVERIFY(fixtures::writeOverviewAutoDeleteCard(cardFile, folder, 3));
    const QByteArray before = fileBytes(cardFile);
    const QStringList namesBefore = folderNames(folder);
    QCOMPARE(namesBefore.size(), 10);

    TCardOverview overview;
    overview.SetSources({cardFile});
    const std::vector<TOverviewRow> rows = overview.Refresh();
    QCOMPARE(rows.size(), std::size_t(1));
    QVERIFY2(rows.front().State != TOverviewState::Error, qPrintable(rows.front().Reason));
    QCOMPARE(rows.front().SubGroupCount, 3);
    QVERIFY(overview.ChromFileReads() >= 10);

    QCOMPARE(folderNames(folder), namesBefore);
    QCOMPARE(fileBytes(cardFile), before);
    // Nothing else appeared beside the card (no settings, no copy).
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("autodelete"))).entryList(QDir::Files),
             QStringList{QStringLiteral("card.crd2")});
}

// A card that deletes its surplus chromatograms shows its latest values when it is opened: the
// overview judges it by them too, reading only (the older surplus runs stay in the folder).
void TestCardOverview::autoDeleteCardShowsItsLatestValues()
{
    const QString folder = m_dir.filePath(QStringLiteral("latestkept/chroms"));
    // Twelve runs; the card keeps six, and the latest is beyond the action limit.
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(11) << 13.5));
    ageFiles(folder);
    const QString cardFile = m_dir.filePath(QStringLiteral("latestkept/card.crd2"));
    {
        auto card = fixtures::overviewModule();
        card->SourceData.CardType = TCardType::cardttypeXGas;
        card->SourceData.MeasureCount = 1;
        card->SourceData.SubGroupCount = 6;
        card->SourceData.SubGroupCountUser = 6;
        card->SourceData.StandartYes = true;
        card->SourceData.Standart_X = 10;
        card->SourceData.Standart_S = 1;
        card->PaspData.CompName = fixtures::kOverviewComp;
        card->PaspData.ChromDir = folder;
        card->PaspData.DataInputType = TDataInputType::Folder;
        card->PaspData.AutoAddChroms = true;
        card->PaspData.AutoDeleteChroms = true;
        QVERIFY(card->SaveXMLFile(cardFile));
    }

    TCardOverview overview;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QVERIFY2(row.State == TOverviewState::Action,
             qPrintable(OverviewStateText(row.State) + ": " + row.Reason));
    QCOMPARE(row.SubGroupCount, 6);
    QCOMPARE(row.LastValue, 13.5);
    QCOMPARE(row.LastDateTime, fixtures::overviewChromDays(12));
    QCOMPARE(int(row.Recent.size()), 6);
    QCOMPARE(row.Recent.front(), 9.7); // run 7
    QCOMPARE(folderNames(folder).size(), 12);
}

void TestCardOverview::refreshReadsOnlyWhatChanged()
{
    const QString folder = m_dir.filePath(QStringLiteral("reads/chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(8)));
    ageFiles(folder);
    const QString cardFile = m_dir.filePath(QStringLiteral("reads/card.crd2"));
    QVERIFY(fixtures::writeOverviewGasCard(cardFile, folder, 10, 1));

    TCardOverview overview;
    overview.SetSources({cardFile});
    QCOMPARE(overview.Refresh().front().SubGroupCount, 8);
    const int first = overview.ChromFileReads();
    QCOMPARE(first, 8);

    // An unchanged folder: nothing read.
    QCOMPARE(overview.Refresh().front().SubGroupCount, 8);
    QCOMPARE(overview.ChromFileReads(), first);

    // One new chromatogram: that file alone is read, and it is the newest value.
    const QString added = QDir(folder).filePath(QStringLiteral("c9.chr"));
    QVERIFY(fixtures::writeOverviewChrom(added, 10.1, 9));
    ageFile(added);
    const TOverviewRow row = overview.Refresh().front();
    QCOMPARE(row.SubGroupCount, 9);
    QCOMPARE(overview.ChromFileReads(), first + 1);
    QCOMPARE(row.LastValue, 10.1);
    QCOMPARE(cardtime::ToDateTime(row.LastDateTime),
             cardtime::ToDateTime(fixtures::overviewChromDays(9)));
}

void TestCardOverview::cardsOfAFolderTreeWorstFirst()
{
    const QString root = m_dir.filePath(QStringLiteral("tree"));
    const QString okFolder = root + QStringLiteral("/a/chroms_ok");
    const QString outFolder = root + QStringLiteral("/b/deep/chroms_out");
    QVERIFY(fixtures::writeOverviewFolder(okFolder, fixtures::steadyOverviewValues(6)));
    QVERIFY(fixtures::writeOverviewFolder(outFolder, fixtures::steadyOverviewValues(6) << 15.0));
    QVERIFY(fixtures::writeOverviewGasCard(root + QStringLiteral("/a/ok.crd2"), okFolder, 10, 1,
                                           QStringLiteral("А")));
    QVERIFY(fixtures::writeOverviewGasCard(root + QStringLiteral("/b/deep/out.crd2"), outFolder, 10,
                                           1, QStringLiteral("Б")));
    QFile bad(root + QStringLiteral("/b/bad.crd2"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a card");
    bad.close();
    QFile other(root + QStringLiteral("/a/notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    TCardOverview overview;
    overview.SetSources({root});
    QCOMPARE(overview.CardFiles().size(), 3);
    const std::vector<TOverviewRow> rows = overview.Refresh();
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[0].State, TOverviewState::Error);
    QVERIFY(rows[0].CardFile.endsWith(QStringLiteral("bad.crd2")));
    QVERIFY(!rows[0].Reason.isEmpty());
    QCOMPARE(rows[1].State, TOverviewState::Action);
    QCOMPARE(rows[1].Parametr, QStringLiteral("Б"));
    QCOMPARE(rows[2].State, TOverviewState::Normal);
    QCOMPARE(rows[2].Laboratory, QStringLiteral("Лаборатория 1"));
    QCOMPARE(rows[2].CompName, fixtures::kOverviewComp);
    QVERIFY(std::is_sorted(rows.begin(), rows.end(), OverviewRowBefore));

    // A source that is gone shows as an error row, not as nothing.
    overview.SetSources({root + QStringLiteral("/gone.crd2")});
    const std::vector<TOverviewRow> gone = overview.Refresh();
    QCOMPARE(gone.size(), std::size_t(1));
    QCOMPARE(gone.front().State, TOverviewState::Error);
}

// The walk for card files keeps the listing of folders that did not change; every change below
// is made to folders settled long ago, whose listing the walk before kept.
void TestCardOverview::cardFilesFollowSettledFolders()
{
    const QString root = m_dir.filePath(QStringLiteral("walk"));
    QVERIFY(touch(root + QStringLiteral("/a/one.crd2")));
    QVERIFY(touch(root + QStringLiteral("/b/c/two.CRD2")));
    QVERIFY(touch(root + QStringLiteral("/chroms/x.chr")));
    QVERIFY(touch(root + QStringLiteral("/.hidden/three.crd2")));
    ageFolders(root);
    TCardOverview overview;
    overview.SetSources({root});
    QCOMPARE(relativeTo(root, overview.CardFiles()),
             QStringList({".hidden/three.crd2", "a/one.crd2", "b/c/two.CRD2"}));

    QVERIFY(touch(root + QStringLiteral("/b/c/four.crd2")));
    QVERIFY(QFile::remove(root + QStringLiteral("/a/one.crd2")));
    QCOMPARE(relativeTo(root, overview.CardFiles()),
             QStringList({".hidden/three.crd2", "b/c/four.crd2", "b/c/two.CRD2"}));

    ageFolders(root);
    QVERIFY(overview.CardFiles().size() == 3);
    QVERIFY(touch(root + QStringLiteral("/d/e/five.crd2")));
    QVERIFY(QDir(root).rename(QStringLiteral("b"), QStringLiteral("bb")));
    QCOMPARE(
        relativeTo(root, overview.CardFiles()),
        QStringList({".hidden/three.crd2", "bb/c/four.crd2", "bb/c/two.CRD2", "d/e/five.crd2"}));

    // A link back up the tree neither loops nor repeats a card.
    ageFolders(root);
    QVERIFY(overview.CardFiles().size() == 4);
    QVERIFY(QFile::link(root, root + QStringLiteral("/d/up")));
    QCOMPARE(overview.CardFiles().size(), 4);

    // A folder renamed inside a settled folder: the old path is no longer listed.
    ageFolders(root);
    QVERIFY(overview.CardFiles().size() == 4);
    QVERIFY(QDir(root + QStringLiteral("/d")).rename(QStringLiteral("e"), QStringLiteral("f")));
    QVERIFY(relativeTo(root, overview.CardFiles()).contains(QStringLiteral("d/f/five.crd2")));
    QVERIFY(!relativeTo(root, overview.CardFiles()).contains(QStringLiteral("d/e/five.crd2")));
}

void TestCardOverview::latestPointDecides_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("criteria");
    QTest::addColumn<TOverviewState>("state");
    QTest::addColumn<int>("recent");

    QTest::newRow("steady") << fixtures::steadyOverviewValues(12) << true << TOverviewState::Normal
                            << 12;
    // An earlier point beyond an action limit that still takes part in the calculation keeps
    // the card from "В норме"; the latest point alone makes a card "Вне границ".
    QTest::newRow("earlier point out") << (QList<double>{15.0} << fixtures::steadyOverviewValues(8))
                                       << false << TOverviewState::Warning << 9;
    QTest::newRow("warning") << (fixtures::steadyOverviewValues(10) << 12.5) << false
                             << TOverviewState::Warning << 11;
    QTest::newRow("action above") << (fixtures::steadyOverviewValues(10) << 13.5) << false
                                  << TOverviewState::Action << 11;
    QTest::newRow("action below") << (fixtures::steadyOverviewValues(10) << 6.5) << false
                                  << TOverviewState::Action << 11;
    // Nine in a row above the centre line, ending at the latest point.
    const QList<double> run = fixtures::steadyOverviewValues(6) << QList<double>(9, 10.4);
    QTest::newRow("run, checked") << run << true << TOverviewState::SpecialCauses << 15;
    QTest::newRow("run, not checked") << run << false << TOverviewState::Normal << 15;
    QTest::newRow("too few chromatograms")
        << QList<double>{10.0, 10.1} << false << TOverviewState::FewData << 0;
    QList<double> many = fixtures::steadyOverviewValues(40);
    QTest::newRow("last 30 for the small chart") << many << false << TOverviewState::Normal << 30;
}

void TestCardOverview::latestPointDecides()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, criteria);
    QFETCH(TOverviewState, state);
    QFETCH(int, recent);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString folder = m_dir.filePath(QStringLiteral("latest/") + name);
    QVERIFY(fixtures::writeOverviewFolder(folder, values));
    const QString cardFile = folder + QStringLiteral(".crd2");
    QVERIFY(fixtures::writeOverviewGasCard(cardFile, folder, 10, 1));

    TCardOverview overview;
    overview.Settings.CheckSpecialCauses = criteria;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QVERIFY2(row.State == state, qPrintable(OverviewStateText(row.State) + ": " + row.Reason));
    QCOMPARE(int(row.Recent.size()), recent);
    QCOMPARE(row.State == TOverviewState::Normal, row.Reason.isEmpty());
    if (recent > 0) {
        QCOMPARE(row.LastValue, values.last());
        QCOMPARE(row.Recent.back(), values.last());
        QVERIFY(row.UCL > row.CL && row.CL > row.LCL);
    }
}

void TestCardOverview::changedCardFileIsLoadedAgain()
{
    const QString folder = m_dir.filePath(QStringLiteral("changed/chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(6) << 12.5));
    const QString cardFile = m_dir.filePath(QStringLiteral("changed/card.crd2"));
    QVERIFY(fixtures::writeOverviewGasCard(cardFile, folder, 10, 1));
    TCardOverview overview;
    overview.SetSources({cardFile});
    QCOMPARE(overview.Refresh().front().State, TOverviewState::Warning);
    // A wider σ0 saved into the card: the same point is now within the limits.
    QVERIFY(fixtures::writeOverviewGasCard(cardFile, folder, 10, 2));
    QFile f(cardFile);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                          QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(overview.Refresh().front().State, TOverviewState::Normal);
}

namespace {

// A gas card of single values typed by hand (it follows no folder), σ0 = 1 about X0 = 10: the
// action limits are 7 and 13. AExcluded: the subgroups switched off.
bool writeHandGasCard(const QString &APath, const QList<double> &AValues,
                      const QList<int> &AExcluded = {})
{
    auto card = fixtures::overviewModule();
    TMeasure &s = card->SourceData;
    s.CardType = TCardType::cardttypeXGas;
    s.MeasureCount = 1;
    s.SubGroupCount = int(AValues.size());
    s.SubGroupCountUser = int(AValues.size());
    s.StandartYes = true;
    s.Standart_X = 10;
    s.Standart_S = 1;
    for (qsizetype k = 0; k < AValues.size(); ++k) {
        TSubGroupData &sub = s.Data[int(k) + 1];
        sub.Source[1] = AValues.at(k);
        sub.SourceDateTime[1] = fixtures::overviewChromDays(int(k) + 1);
        sub.Exclude = AExcluded.contains(int(k) + 1);
    }
    card->PaspData.CompName = fixtures::kOverviewComp;
    card->PaspData.PaspParametr = QStringLiteral("Вручную");
    card->PaspData.DataInputType = TDataInputType::ByHand;
    return card->SaveXMLFile(APath);
}

} // namespace

// The example gas card names a folder of another machine and does not follow it: the overview
// computes the 30 values it holds, as the window and `calc` do.
void TestCardOverview::cardNotFollowingItsFolderIsComputedAsSaved()
{
    const QString cardFile = QStringLiteral(SHEWHART_SOURCE_DIR "/examples/gas.crd2");
    TCardOverview overview;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QVERIFY2(row.State != TOverviewState::Error, qPrintable(row.Reason));
    QCOMPARE(row.SubGroupCount, 30);
    QVERIFY(std::isfinite(row.LastValue));
    QCOMPARE(overview.ChromFileReads(), 0);

    // The same card told to follow its folder: now the missing folder is its error.
    const QString copy = m_dir.filePath(QStringLiteral("gas_follows.crd2"));
    auto card = fixtures::overviewModule();
    QVERIFY(card->LoadXMLFile(cardFile));
    card->PaspData.AutoAddChroms = true;
    QVERIFY(card->SaveXMLFile(copy));
    overview.SetSources({copy});
    const TOverviewRow follows = overview.Refresh().front();
    QCOMPARE(follows.State, TOverviewState::Error);
    QVERIFY2(follows.Reason.startsWith(QStringLiteral("Папка хроматограмм не найдена")),
             qPrintable(follows.Reason));
}

void TestCardOverview::missingFolderOfAFollowingCardIsAnError()
{
    const QString cardFile = m_dir.filePath(QStringLiteral("lost.crd2"));
    QVERIFY(
        fixtures::writeOverviewGasCard(cardFile, m_dir.filePath(QStringLiteral("gone")), 10, 1));
    TCardOverview overview;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QCOMPARE(row.State, TOverviewState::Error);
    QCOMPARE(row.Reason, QStringLiteral("Папка хроматограмм не найдена: %1")
                             .arg(m_dir.filePath(QStringLiteral("gone"))));
}

// The state of the card is that of its latest point (σ0 given: action limits 7 and 13, warning
// limits 8 and 12); the reason names the point with the words of its state.
void TestCardOverview::latestPointStateDecides_data()
{
    QTest::addColumn<double>("latest");
    QTest::addColumn<int>("pointState");
    QTest::addColumn<TOverviewState>("state");
    QTest::newRow("inside") << 10.3 << int(TPointState::Inside) << TOverviewState::Normal;
    QTest::newRow("warning above")
        << 12.5 << int(TPointState::WarningAbove) << TOverviewState::Warning;
    QTest::newRow("warning below")
        << 7.5 << int(TPointState::WarningBelow) << TOverviewState::Warning;
    QTest::newRow("action above") << 13.5 << int(TPointState::ActionAbove)
                                  << TOverviewState::Action;
    QTest::newRow("action below") << 6.5 << int(TPointState::ActionBelow) << TOverviewState::Action;
}

void TestCardOverview::latestPointStateDecides()
{
    QFETCH(double, latest);
    QFETCH(int, pointState);
    QFETCH(TOverviewState, state);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString cardFile = m_dir.filePath(QStringLiteral("latest_%1.crd2").arg(name));
    QVERIFY(writeHandGasCard(cardFile, fixtures::steadyOverviewValues(8) << latest));
    TCardOverview overview;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QVERIFY2(row.State == state, qPrintable(OverviewStateText(row.State) + ": " + row.Reason));
    const QString words = TCardDataModule::PointStateText(TPointState(pointState));
    QCOMPARE(row.Reason, words.isEmpty() ? QString() : QStringLiteral("Подгруппа 9: ") + words);
}

void TestCardOverview::earlierActionPointInTheCalculationIsNamed_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<TOverviewState>("state");
    QTest::addColumn<QString>("reason"); // a part of it; empty: no reason

    const QList<double> steady = fixtures::steadyOverviewValues(8);
    // clang-format off
    QTest::newRow("above, third of eleven")
        << (steady.mid(0, 2) << 14.0 << steady) << QList<int>{} << TOverviewState::Warning
        << QStringLiteral("Подгруппа 3 (01.03.2024 03:00): выше предела действия");
    QTest::newRow("below, first of nine")
        << (QList<double>{5.0} << steady) << QList<int>{} << TOverviewState::Warning
        << QStringLiteral("Подгруппа 1 (01.03.2024 01:00): ниже предела действия");
    QTest::newRow("switched off")
        << (steady.mid(0, 2) << 14.0 << steady) << QList<int>{3} << TOverviewState::Normal
        << QString();
    QTest::newRow("the latest still decides")
        << (QList<double>{14.0} << steady << 13.5) << QList<int>{} << TOverviewState::Action
        << QStringLiteral("Подгруппа 10: Выше предела действия");
    // clang-format on
}

// A point beyond an action limit that is not switched off still takes part in the limits: the
// card is not "В норме" while it stands, and the row names the subgroup and its date.
void TestCardOverview::earlierActionPointInTheCalculationIsNamed()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, excluded);
    QFETCH(TOverviewState, state);
    QFETCH(QString, reason);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString cardFile = m_dir.filePath(QStringLiteral("earlier_%1.crd2").arg(name));
    QVERIFY(writeHandGasCard(cardFile, values, excluded));
    TCardOverview overview;
    overview.SetSources({cardFile});
    const TOverviewRow row = overview.Refresh().front();
    QVERIFY2(row.State == state, qPrintable(OverviewStateText(row.State) + ": " + row.Reason));
    if (reason.isEmpty())
        QCOMPARE(row.Reason, QString());
    else
        QVERIFY2(row.Reason.contains(reason), qPrintable(row.Reason));
}

void TestCardOverview::whatACardFileIsNotIsSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing")
                             << QStringLiteral("Файл карты не найден: %1");
    QTest::newRow("named pipe") << QStringLiteral("fifo")
                                << QStringLiteral(
                                       "Файл карты %1: это именованный канал (FIFO), а не файл");
    QTest::newRow("link to nothing")
        << QStringLiteral("dangling")
        << QStringLiteral("Файл карты %1: символическая ссылка ведёт на несуществующий файл ");
}

// A card named that is no card file says what it is, and the overview never waits on a pipe.
void TestCardOverview::whatACardFileIsNotIsSaid()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("not_a_card_%1.crd2").arg(kind));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere.crd2")), path));
    TCardOverview overview;
    overview.SetSources({path});
    const std::vector<TOverviewRow> rows = overview.Refresh();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows.front().State, TOverviewState::Error);
    QVERIFY2(rows.front().Reason.startsWith(reason.arg(path)), qPrintable(rows.front().Reason));
}

// Two cards over one folder: one watch serves both, and a new chromatogram reaches each.
void TestCardOverview::cardsSharingAFolderBothSeeANewFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("shared/chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(8)));
    ageFiles(folder);
    if (QString kind; IsPolledFolder(folder, &kind))
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(kind)));
    const QString first = m_dir.filePath(QStringLiteral("shared/first.crd2"));
    const QString second = m_dir.filePath(QStringLiteral("shared/second.crd2"));
    QVERIFY(fixtures::writeOverviewGasCard(first, folder, 10, 1));
    QVERIFY(fixtures::writeOverviewGasCard(second, folder, 10, 1));

    TCardOverview overview;
    overview.SetSources({first, second});
    for (const TOverviewRow &row : overview.Refresh())
        QCOMPARE(row.SubGroupCount, 8);
    QCOMPARE(overview.WatchedCards(), 2);
    QCOMPARE(overview.WatchedFolders(), 1);
    const int reads = overview.ChromFileReads();
    QCOMPARE(reads, 16);
    overview.Refresh();
    QCOMPARE(overview.ChromFileReads(), reads);

    const QString added = QDir(folder).filePath(QStringLiteral("c9.chr"));
    QVERIFY(fixtures::writeOverviewChrom(added, 10.1, 9));
    ageFile(added);
    const std::vector<TOverviewRow> rows = overview.Refresh();
    QCOMPARE(rows.size(), std::size_t(2));
    for (const TOverviewRow &row : rows) {
        QCOMPARE(row.SubGroupCount, 9);
        QCOMPARE(row.LastValue, 10.1);
    }
    QCOMPARE(overview.ChromFileReads(), reads + 2); // each card's module reads it once
    overview.Refresh();
    QCOMPARE(overview.ChromFileReads(), reads + 2);

    // One card leaves the overview: the folder stays watched for the other.
    overview.SetSources({second});
    overview.Refresh();
    QCOMPARE(overview.WatchedFolders(), 1);
    QVERIFY(
        fixtures::writeOverviewChrom(QDir(folder).filePath(QStringLiteral("c10.chr")), 9.9, 10));
    ageFile(QDir(folder).filePath(QStringLiteral("c10.chr")));
    QCOMPARE(overview.Refresh().front().SubGroupCount, 10);
}

// More cards, each over a folder of its own, than the system gives a user instances of its
// notices (128 by default on Linux): the overview holds one instance, and every card is watched
// by it rather than looked at file by file.
void TestCardOverview::manyCardsShareOneNoticeInstance()
{
    constexpr int cards = 140;
    const QString root = m_dir.filePath(QStringLiteral("many"));
    QStringList cardFiles;
    for (int c = 1; c <= cards; ++c) {
        const QString folder = QDir(root).filePath(QStringLiteral("chroms%1").arg(c));
        QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(3)));
        ageFiles(folder);
        cardFiles << QDir(root).filePath(QStringLiteral("card%1.crd2").arg(c));
        QVERIFY(fixtures::writeOverviewGasCard(cardFiles.back(), folder, 10, 1));
    }
    if (QString kind; IsPolledFolder(root, &kind))
        QSKIP(qPrintable(QStringLiteral("the test folder is on %1, which is polled").arg(kind)));

    const int before = noticeInstances();
    TCardOverview overview;
    overview.SetSources(cardFiles);
    const std::vector<TOverviewRow> rows = overview.Refresh();
    QCOMPARE(int(rows.size()), cards);
    QCOMPARE(noticeInstances(), before + 1);
    QCOMPARE(overview.WatchedCards(), cards);
    QCOMPARE(overview.WatchedFolders(), cards);
    const int reads = overview.ChromFileReads();
    QCOMPARE(reads, 3 * cards);

    // A new file in the last folder: that file alone is read, and its card shows it.
    const QString added = QDir(root).filePath(QStringLiteral("chroms%1/c4.chr").arg(cards));
    QVERIFY(fixtures::writeOverviewChrom(added, 10.1, 4));
    ageFile(added);
    const TOverviewRow row = overview.RefreshCard(cardFiles.back());
    QCOMPARE(row.SubGroupCount, 4);
    QCOMPARE(overview.ChromFileReads(), reads + 1);
    overview.Refresh();
    QCOMPARE(overview.ChromFileReads(), reads + 1);

    // Cards forgotten leave no watch behind.
    overview.Forget({});
    QCOMPARE(overview.WatchedFolders(), 0);
}

// A card's folder removed (its watch goes with it) and made again: the card shows the error,
// then the folder's chromatograms again, and later changes still reach it.
void TestCardOverview::folderMadeAgainIsWatchedAgain()
{
    const QString folder = m_dir.filePath(QStringLiteral("again/chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(6)));
    ageFiles(folder);
    const QString cardFile = m_dir.filePath(QStringLiteral("again/card.crd2"));
    QVERIFY(fixtures::writeOverviewGasCard(cardFile, folder, 10, 1));
    TCardOverview overview;
    overview.SetSources({cardFile});
    QCOMPARE(overview.Refresh().front().SubGroupCount, 6);

    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(overview.Refresh().front().State, TOverviewState::Error);
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(7)));
    ageFiles(folder);
    TOverviewRow row = overview.Refresh().front();
    QCOMPARE(row.State, TOverviewState::Normal);
    QCOMPARE(row.SubGroupCount, 7);

    const QString added = QDir(folder).filePath(QStringLiteral("c8.chr"));
    QVERIFY(fixtures::writeOverviewChrom(added, 10.1, 8));
    ageFile(added);
    row = overview.Refresh().front();
    QCOMPARE(row.SubGroupCount, 8);
    QCOMPARE(row.LastValue, 10.1);
}

QTEST_GUILESS_MAIN(TestCardOverview)
#include "tst_card_overview.moc"
