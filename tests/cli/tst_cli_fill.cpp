// shewhart-cli fill: a card filled from a chromatogram folder, its messages and exit codes.

#include "card/card_data_module.h"
#include "cli/cli_runner.h"
#include "fixtures/card_module.h"
#include "fixtures/chrom_writer.h"
#include "fixtures/tiny_disk.h"
#include "test_common.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#endif

using clitest::CliResult;

namespace {

const QString kComp = QStringLiteral("Метан");

bool writeChrom(const QString &APath, double AConc, double AHours, const QString &AComp = kComp)
{
    fixtures::ChromFileWriter w;
    w.AddIdentified(AComp, AConc, 0, 1, 1, 1);
    w.SetDateTime(45352.0 + AHours / 24.0);
    QFile f(APath);
    const QByteArray bytes = w.Build();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

namespace {

// The card file without its change history element; a file cut inside the history is kept
// whole, so that it matches no complete card.
QByteArray withoutHistory(const QByteArray &bytes)
{
    const qsizetype from = bytes.indexOf("<HISTORY");
    const qsizetype to = bytes.indexOf("</HISTORY>");
    if (from < 0 || to < from)
        return bytes;
    return bytes.left(from) + bytes.mid(to + 10);
}

} // namespace

class TestCliFill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fillsFromTheCardsFolder();
    void fillsFromAnotherFolder();
    void tooFewChromatograms();
    void switchedOffSubgroupSurvivesRefills();
    void wrongCalls_data();
    void wrongCalls();
    void fullDiskKeepsTheOldCard_data();
    void fullDiskKeepsTheOldCard();
    void killedFillLeavesTheOldOrTheNewCard();
    void skippedEntriesAreNamed();
    void tooFewWithTheComponentIsNotFilled();
    void runsWithoutTheComponentKeepTheirPlaces();
    void typedValuesBeyondTheRunsAreKept();

private:
    CliResult run(const QStringList &AArgs);
    clitest::CliOptions options() const;
    // A card of M = 2, 3 subgroups, following AFolder; written to a file, whose path it returns.
    QString makeCard(const QString &AName, const QString &AFolder);
    QString chromFolder(const QString &AName, int ACount);

    QTemporaryDir m_dir;
};

void TestCliFill::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

clitest::CliOptions TestCliFill::options() const
{
    // The tool reads the user's number format; here the user is a folder of our own, and so is
    // the temporary folder, to see that the tool leaves nothing there.
    clitest::CliOptions options;
    options.home = m_dir.path();
    QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    options.env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    return options;
}

CliResult TestCliFill::run(const QStringList &AArgs)
{
    return clitest::runCli(AArgs, options());
}

QString TestCliFill::makeCard(const QString &AName, const QString &AFolder)
{
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    card->SourceData.CardType = TCardType::cardttypeX;
    card->SourceData.MeasureCount = 2;
    card->SourceData.SubGroupCount = 3;
    card->SourceData.SubGroupCountUser = 3;
    card->PaspData.CompName = kComp;
    card->PaspData.ChromDir = AFolder;
    card->PaspData.DataInputType = TDataInputType::Folder;
    const QString path = m_dir.filePath(AName);
    QString error;
    if (!card->SaveXMLFile(path, &error))
        qWarning() << error;
    return path;
}

QString TestCliFill::chromFolder(const QString &AName, int ACount)
{
    const QString folder = m_dir.filePath(AName);
    QDir().mkpath(folder);
    for (int k = 1; k <= ACount; ++k) {
        // Names against date order: the card must follow the dates.
        if (!writeChrom(QDir(folder).filePath(QStringLiteral("c%1.chr").arg(ACount + 1 - k)),
                        k * 1.5, k))
            return {};
    }
    return folder;
}

void TestCliFill::fillsFromTheCardsFolder()
{
    const QString folder = chromFolder(QStringLiteral("own"), 7);
    const QString cardPath = makeCard(QStringLiteral("own.crd2"), folder);
    const QString out = m_dir.filePath(QStringLiteral("own-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.errText(), QString());
    QVERIFY(r.outText().contains(QStringLiteral("хроматограмм 7")));
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QString error;
    QVERIFY2(card->LoadXMLFile(out, &error), qPrintable(error));
    QCOMPARE(card->SourceData.SubGroupCount, 3);
    QCOMPARE(card->SourceData.Data[1].Source[1], 1.5);
    QCOMPARE(card->SourceData.Data[3].Source[2], 9.0);
    QCOMPARE(card->SourceData.Data[1].SourceFileNames[1],
             QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("c7.chr"))));
    QCOMPARE(card->PaspData.ChromDir, folder);
}

// Fill, switch a subgroup off, fill again, a newer file arrives, fill again: the subgroup stays
// off with its note while its chromatograms are the same.
void TestCliFill::switchedOffSubgroupSurvivesRefills()
{
    const QString folder = chromFolder(QStringLiteral("refills"), 6);
    const QString cardPath = makeCard(QStringLiteral("refills.crd2"), folder);
    const QString first = m_dir.filePath(QStringLiteral("refills-1.crd2"));
    QCOMPARE(run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), first}).exitCode, 0);
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QString error;
    QVERIFY2(card->LoadXMLFile(first, &error), qPrintable(error));
    card->SourceData.Data[2].Exclude = true;
    card->SourceData.Data[2].ExcludeReason = QStringLiteral("сбой ввода пробы");
    card->PaspData.SubGroupCountOnChroms = true;
    QVERIFY2(card->SaveXMLFile(first, &error), qPrintable(error));

    const QString second = m_dir.filePath(QStringLiteral("refills-2.crd2"));
    QCOMPARE(run({QStringLiteral("fill"), first, QStringLiteral("-o"), second}).exitCode, 0);
    QVERIFY(writeChrom(QDir(folder).filePath(QStringLiteral("n1.chr")), 20, 50));
    QVERIFY(writeChrom(QDir(folder).filePath(QStringLiteral("n2.chr")), 21, 51));
    const QString third = m_dir.filePath(QStringLiteral("refills-3.crd2"));
    QCOMPARE(run({QStringLiteral("fill"), second, QStringLiteral("-o"), third}).exitCode, 0);

    for (const QString &file : {second, third}) {
        QVERIFY2(card->LoadXMLFile(file, &error), qPrintable(error));
        QVERIFY2(card->SourceData.Data[2].Exclude, qPrintable(file));
        QCOMPARE(card->SourceData.Data[2].ExcludeReason, QStringLiteral("сбой ввода пробы"));
        QVERIFY(!card->SourceData.Data[1].Exclude);
        QVERIFY(!card->SourceData.Data[3].Exclude);
    }
    QCOMPARE(card->SourceData.SubGroupCount, 4);
    QCOMPARE(card->SourceData.Data[4].Source[1], 20.0);
}

void TestCliFill::fillsFromAnotherFolder()
{
    const QString other = chromFolder(QStringLiteral("other"), 6);
    const QString cardPath =
        makeCard(QStringLiteral("other.crd2"), m_dir.filePath(QStringLiteral("nowhere")));
    const QString out = m_dir.filePath(QStringLiteral("other-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("--dir"), other,
                             QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 0);
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QVERIFY(card->LoadXMLFile(out));
    QCOMPARE(card->SourceData.Data[3].Source[2], 9.0);
    // The card keeps the folder it names.
    QCOMPARE(card->PaspData.ChromDir, m_dir.filePath(QStringLiteral("nowhere")));
}

void TestCliFill::tooFewChromatograms()
{
    const QString folder = chromFolder(QStringLiteral("few"), 5);
    const QString cardPath = makeCard(QStringLiteral("few.crd2"), folder);
    const QString out = m_dir.filePath(QStringLiteral("few-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    // 5 of 3 × 2: the card is filled as far as they go and saved, and the status says so.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.errText(),
             QStringLiteral("Недостаточное количество хроматограмм для заполнения карты в "
                            "выбранной папке удовлетворяющих заданным условиям\n"));
    QVERIFY2(r.outText().contains(QStringLiteral(" не полностью и сохранена в ")),
             r.out.constData());
    QVERIFY2(r.outText().contains(QStringLiteral("подгрупп ждут хроматограмм 1.")),
             r.out.constData());
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QVERIFY(card->LoadXMLFile(out));
    QCOMPARE(card->SourceData.Data[3].Source[1], 7.5);
}

void TestCliFill::wrongCalls_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    const QString card = QStringLiteral("@card");
    QTest::newRow("no output") << QStringList{QStringLiteral("fill"), card} << 1;
    QTest::newRow("no card") << QStringList{QStringLiteral("fill"), QStringLiteral("-o"),
                                            QStringLiteral("@out")}
                             << 1;
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("fill"), card, QStringLiteral("--deep"), QStringLiteral("-o"),
                       QStringLiteral("@out")}
        << 1;
    QTest::newRow("card file missing")
        << QStringList{QStringLiteral("fill"), QStringLiteral("@missing.crd2"),
                       QStringLiteral("-o"), QStringLiteral("@out")}
        << 2;
    QTest::newRow("folder missing")
        << QStringList{QStringLiteral("fill"),  card,
                       QStringLiteral("--dir"), QStringLiteral("@nothing"),
                       QStringLiteral("-o"),    QStringLiteral("@out")}
        << 2;
    QTest::newRow("output not writable")
        << QStringList{QStringLiteral("fill"), card, QStringLiteral("-o"),
                       QStringLiteral("@no/such/folder/out.crd2")}
        << 2;
}

void TestCliFill::wrongCalls()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const QString folder = chromFolder(QStringLiteral("wrong"), 7);
    const QString cardPath = makeCard(QStringLiteral("wrong.crd2"), folder);
    for (QString &a : args) {
        if (a == QLatin1String("@card"))
            a = cardPath;
        else if (a.startsWith(QLatin1Char('@')))
            a = m_dir.filePath(a.mid(1));
    }
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, status);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out"))));
}

void TestCliFill::fullDiskKeepsTheOldCard_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::newRow("0 bytes free") << qint64(0);
    QTest::newRow("4 KiB free") << qint64(4096);
}

// The filled card is bigger than the room left: exit 2 with the system's reason, the old card
// byte for byte, nothing else on the disk.
void TestCliFill::fullDiskKeepsTheOldCard()
{
    QFETCH(qint64, freeBytes);
    TinyDisk disk(200 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    const QString folder = chromFolder(QStringLiteral("disk"), 40);
    const QString cardPath = makeCard(QStringLiteral("disk.crd2"), folder);
    const QString out = disk.filePath(QStringLiteral("card.crd2"));
    QFile::remove(out);
    QVERIFY(QFile::copy(cardPath, out));
    const QByteArray old = testutil::readFile(out);
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QVERIFY(card->LoadXMLFile(cardPath));
    card->PaspData.SubGroupCountOnChroms = true;
    QVERIFY(card->SaveXMLFile(cardPath));
    QVERIFY(disk.fillLeaving(freeBytes));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errText().contains(QStringLiteral("на диске нет места")), r.err.constData());
    QVERIFY2(!r.outText().contains(QStringLiteral("сохранена")), r.out.constData());
    QCOMPARE(testutil::readFile(out), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("card.crd2"), QStringLiteral("filler")}));
}

// A big card (1000 subgroups of 6) written again and again by runs killed at random moments:
// the card on the disk is always a whole card, the old or the new one, and no temporary files
// pile up (SHEWHART_KILLS sets the number of runs, 30 by default).
void TestCliFill::killedFillLeavesTheOldOrTheNewCard()
{
#ifdef Q_OS_UNIX
    const int kills = qEnvironmentVariableIntValue("SHEWHART_KILLS") > 0
                          ? qEnvironmentVariableIntValue("SHEWHART_KILLS")
                          : 30;
    QStringList folders;
    for (int f = 0; f < 2; ++f) {
        const QString folder = m_dir.filePath(QStringLiteral("kill%1").arg(f));
        QVERIFY(QDir().mkpath(folder));
        for (int k = 1; k <= 6000; ++k)
            QVERIFY(writeChrom(QDir(folder).filePath(QStringLiteral("c%1.chr").arg(k)),
                               f * 100 + k * 0.001, k / 60.0));
        folders << folder;
    }
    const QString cardPath = makeCard(QStringLiteral("kill.crd2"), folders.first());
    {
        QTemporaryDir settings;
        auto card = fixtures::cardModuleIn(settings);
        QVERIFY(card->LoadXMLFile(cardPath));
        card->SourceData.MeasureCount = 6;
        card->PaspData.SubGroupCountOnChroms = true;
        QVERIFY(card->SaveXMLFile(cardPath));
    }
    const QString outDir = m_dir.filePath(QStringLiteral("killout"));
    QVERIFY(QDir().mkpath(outDir));
    const QString out = QDir(outDir).filePath(QStringLiteral("card.crd2"));
    QList<QByteArray> whole;
    QElapsedTimer clock;
    clock.start();
    for (const QString &folder : folders) {
        const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("--dir"), folder,
                                 QStringLiteral("-o"), out});
        QCOMPARE(r.exitCode, 0);
        whole << testutil::readFile(out);
    }
    const qint64 runMs = std::max<qint64>(clock.elapsed() / 2, 50);
    QVERIFY(whole.at(0).size() > 300000);
    QVERIFY(whole.at(0) != whole.at(1));

    QRandomGenerator random(20261213);
    int killedMidway = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess p;
        const clitest::CliOptions opts = options();
        p.setProcessEnvironment(clitest::cliEnvironment(opts));
        p.start(opts.program, {QStringLiteral("fill"), cardPath, QStringLiteral("--dir"),
                               folders.at(i % 2), QStringLiteral("-o"), out});
        QVERIFY(p.waitForStarted());
        QThread::msleep(random.bounded(quint32(runMs * 12 / 10)));
        ::kill(pid_t(p.processId()), SIGKILL); // a run already done is not hurt
        QVERIFY(p.waitForFinished(60000));
        if (p.exitStatus() == QProcess::CrashExit)
            ++killedMidway;
        // Each save records its time in the card's history: the card apart from the history
        // is one of the two whole cards, and the history is whole too.
        const QByteArray now = withoutHistory(testutil::readFile(out));
        QVERIFY2(now == withoutHistory(whole.at(0)) || now == withoutHistory(whole.at(1)),
                 qPrintable(QStringLiteral("run %1: %2 bytes").arg(i).arg(now.size())));
        // At most the one file of the run just killed lies beside the card.
        QVERIFY(QDir(outDir).entryList(QDir::Files | QDir::Hidden).size() <= 2);
    }
    QVERIFY(killedMidway > 0);
    QCOMPARE(run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out}).exitCode, 0);
    QCOMPARE(QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList{"card.crd2"});
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("tmp")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    qInfo("%d runs, %d killed while running", kills, killedMidway);
#else
    QSKIP("kills with SIGKILL");
#endif
}

// A folder holding, besides good chromatograms, one still being written (cut short), a damaged
// one, a folder and a pipe: the card takes the good ones only (never a 0 for the others), each
// other entry is named on standard error, and the status is 2; the card is still written.
void TestCliFill::skippedEntriesAreNamed()
{
    const QString folder = chromFolder(QStringLiteral("skipped"), 7);
    fixtures::ChromFileWriter w;
    w.AddIdentified(kComp, 99, 0, 1, 1, 1);
    w.SetDateTime(45352.0);
    const QByteArray whole = w.Build();
    const QString cut = QDir(folder).filePath(QStringLiteral("a-cut.chr"));
    QVERIFY(testutil::writeFile(cut, whole.left(whole.size() / 2)));
    const QString damaged = QDir(folder).filePath(QStringLiteral("b-damaged.chr"));
    QVERIFY(testutil::writeFile(damaged, QByteArray(40, '\x7f')));
    QVERIFY(QDir(folder).mkdir(QStringLiteral("c-folder.chr")));
    QStringList named{cut, damaged, QDir(folder).filePath(QStringLiteral("c-folder.chr"))};
#ifdef Q_OS_UNIX
    const QString pipe = QDir(folder).filePath(QStringLiteral("d-pipe.chr"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    named << pipe;
#endif
    const QString cardPath = makeCard(QStringLiteral("skipped.crd2"), folder);
    const QString out = m_dir.filePath(QStringLiteral("skipped-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 2);
    for (const QString &path : named)
        QVERIFY2(r.errText().contains(QStringLiteral("Файл в папке хроматограмм не использован: ") +
                                      path),
                 r.err.constData());
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    QVERIFY(card->LoadXMLFile(out));
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 2; ++j) {
            QVERIFY(card->SourceData.Data[i].Source[j] > 0);
            QVERIFY(card->SourceData.Data[i].Source[j] != 99);
        }
    }
}

// Thirty chromatograms, three of them with the card's component: too few to fill a card of
// pairs. The tool says the card was not filled (and why), and exits with 2.
void TestCliFill::tooFewWithTheComponentIsNotFilled()
{
    const QString folder = m_dir.filePath(QStringLiteral("fewcomp"));
    QVERIFY(QDir().mkpath(folder));
    for (int k = 1; k <= 30; ++k)
        QVERIFY(writeChrom(QDir(folder).filePath(QStringLiteral("c%1.chr").arg(k)), k, k,
                           k % 10 == 0 ? kComp : QStringLiteral("Этан")));
    const QString cardPath = makeCard(QStringLiteral("fewcomp.crd2"), folder);
    const QString out = m_dir.filePath(QStringLiteral("fewcomp-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 2);
    QVERIFY2(!r.outText().contains(QStringLiteral("заполнена из папки")), r.out.constData());
    QVERIFY2(r.outText().contains(QStringLiteral("не заполнена")), r.out.constData());
    QVERIFY2(r.outText().contains(QStringLiteral("с компонентом «Метан» 3 из 30")),
             r.out.constData());
    QVERIFY(r.errText().contains(QStringLiteral("Недостаточное количество хроматограмм")));
}

// Pairs of a spirit card over runs of which some lack the component: each run keeps its place
// (an empty cell), the pairs keep their own samples, the pairs missing a value are named, and
// the tool does not report a clean success.
void TestCliFill::runsWithoutTheComponentKeepTheirPlaces()
{
    const QString folder = m_dir.filePath(QStringLiteral("spirit"));
    QVERIFY(QDir().mkpath(folder));
    const QList<int> without{5, 6, 7, 8, 10, 12};
    for (int k = 1; k <= 14; ++k)
        QVERIFY(writeChrom(
            QDir(folder).filePath(QStringLiteral("r%1.chr").arg(k, 2, 10, QLatin1Char('0'))), k, k,
            without.contains(k) ? QStringLiteral("Этан") : kComp));
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    card->SourceData.CardType = TCardType::cardttypeRSpirt;
    card->SourceData.MeasureCount = 2;
    card->PaspData.CompName = kComp;
    card->PaspData.ChromDir = folder;
    card->PaspData.DataInputType = TDataInputType::Folder;
    card->PaspData.SubGroupCountOnChroms = true;
    const QString cardPath = m_dir.filePath(QStringLiteral("spirit.crd2"));
    QVERIFY(card->SaveXMLFile(cardPath));
    const QString out = m_dir.filePath(QStringLiteral("spirit-out.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), out});

    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errText().contains(QStringLiteral("не участвуют в расчёте: 3–6")),
             r.err.constData());
    QVERIFY2(r.outText().contains(QStringLiteral("без значения 4")), r.out.constData());
    QVERIFY(card->LoadXMLFile(out));
    QCOMPARE(card->SourceData.SubGroupCount, 7);
    for (int k = 1; k <= 14; ++k) {
        const TSubGroupData &d = card->SourceData.Data[(k + 1) / 2];
        const int j = 2 - k % 2;
        QCOMPARE(QFileInfo(d.SourceFileNames[j]).fileName(),
                 QStringLiteral("r%1.chr").arg(k, 2, 10, QLatin1Char('0')));
        if (without.contains(k))
            QVERIFY(IsNoValue(d.Source[j]));
        else
            QCOMPARE(d.Source[j], double(k));
    }
}

// Values typed into the cells of a fixed-size card that no chromatogram reaches stay through
// fill after fill.
void TestCliFill::typedValuesBeyondTheRunsAreKept()
{
    const QString folder = chromFolder(QStringLiteral("typed"), 6);
    QTemporaryDir settings;
    auto card = fixtures::cardModuleIn(settings);
    card->SourceData.CardType = TCardType::cardttypeX;
    card->SourceData.MeasureCount = 2;
    card->SourceData.SubGroupCount = 6;
    card->SourceData.SubGroupCountUser = 6;
    card->PaspData.CompName = kComp;
    card->PaspData.ChromDir = folder;
    card->PaspData.DataInputType = TDataInputType::Folder;
    for (int i = 4; i <= 6; ++i) {
        for (int j = 1; j <= 2; ++j) {
            card->SourceData.Data[i].Source[j] = 100 + 10 * i + j;
            card->SourceData.Data[i].SourceByHand[j] = true; // typed in the window
        }
    }
    const QString cardPath = m_dir.filePath(QStringLiteral("typed.crd2"));
    QVERIFY(card->SaveXMLFile(cardPath));
    const QString once = m_dir.filePath(QStringLiteral("typed-1.crd2"));
    const QString twice = m_dir.filePath(QStringLiteral("typed-2.crd2"));

    const CliResult r = run({QStringLiteral("fill"), cardPath, QStringLiteral("-o"), once});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(run({QStringLiteral("fill"), once, QStringLiteral("-o"), twice}).exitCode, 0);

    for (const QString &file : {once, twice}) {
        QVERIFY(card->LoadXMLFile(file));
        QCOMPARE(card->SourceData.Data[3].Source[2], 9.0);
        for (int i = 4; i <= 6; ++i)
            for (int j = 1; j <= 2; ++j)
                QCOMPARE(card->SourceData.Data[i].Source[j], double(100 + 10 * i + j));
    }
}

QTEST_APPLESS_MAIN(TestCliFill)
#include "tst_cli_fill.moc"
