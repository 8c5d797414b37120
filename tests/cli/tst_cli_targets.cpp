// The files the tool writes, as an ordinary user meets them: a file the user may not write is
// refused with the reason and exit code 2, whatever the command, and it stays as it was (the
// rename of a whole-or-nothing write would otherwise replace it, as it needs only the right to
// write into the folder).

#include "cli/cli_runner.h"
#include "fixtures/old_card_writer.h"
#include "fixtures/ordinary_user.h"
#include "fixtures/overview_cards.h"
#include "test_common.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using clitest::CliResult;

class TestCliTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readOnlyTargetIsRefused_data();
    void readOnlyTargetIsRefused();

private:
    QTemporaryDir m_dir;
    QString m_card;    // a gas card following m_folder
    QString m_oldCard; // a card of the old binary format
};

void TestCliTargets::initTestCase()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are tested on Unix only");
#endif
    // A non-empty reason means the machine cannot run commands as an ordinary user, and the whole
    // test is skipped with that reason.
    const QString whyNot = clitest::ordinaryUserWhyNot();
    if (!whyNot.isEmpty())
        QSKIP(qPrintable(whyNot));
    QVERIFY(m_dir.isValid());
    // The folder is opened to everyone so the ordinary user could write into it; a refusal then
    // has to come from the target's own mode, not from the folder.
    QVERIFY(fixtures::openFolderToAll(m_dir.path()));
    const QString folder = m_dir.filePath(QStringLiteral("chroms"));
    QVERIFY(fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(8)));
    m_card = m_dir.filePath(QStringLiteral("source.crd2"));
    QVERIFY(fixtures::writeOverviewGasCard(m_card, folder, 10, 1));
    fixtures::OldCard old;
    old.cardType = 0;
    old.subGroupCount = 5;
    old.measureCount = 2;
    // Five subgroups with two measures each: the first value grows by a tenth per subgroup and the
    // second is 1.1. For example, i = 3 gives {1.3, 1.1, 0, 0, 0, 0}.
    for (std::size_t i = 0; i < 5; ++i)
        old.values[i] = {1.0 + double(i) / 10, 1.1, 0, 0, 0, 0};
    m_oldCard = m_dir.filePath(QStringLiteral("old.crd"));
    QVERIFY(testutil::writeFile(m_oldCard, fixtures::writeOldCard(old)));
    // The runtime folder of the offscreen reports belongs to the user who runs them.
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // The runtime folder is handed to the ordinary user with mode 0700, owner only.
    QVERIFY(fixtures::giveToOrdinaryUser(runtime, 0700));
}

void TestCliTargets::readOnlyTargetIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target"); // under the temporary folder
    QTest::addColumn<int>("mode");
    // clang-format off
    QTest::newRow("fill into the card itself") << "fill"      << "source.crd2"   << 0444;
    QTest::newRow("fill into another card")    << "fill"      << "filled.crd2"   << 0444;
    QTest::newRow("import-v1")                 << "import-v1" << "new.crd2"      << 0444;
    QTest::newRow("report pdf")                << "report"    << "report.pdf"    << 0444;
    QTest::newRow("report xlsx")               << "report"    << "report.xlsx"   << 0444;
    QTest::newRow("report png, first page")    << "report"    << "page.png"      << 0444;
    // The only row with 0400, where even group and others lose the read bit.
    QTest::newRow("report html, mode 0400")    << "report"    << "report.html"   << 0400;
    QTest::newRow("status report")             << "status"    << "overview.pdf"  << 0444;
    // clang-format on
}

void TestCliTargets::readOnlyTargetIsRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(int, mode);
    const QString path = m_dir.filePath(target);
    const bool isSource = path == m_card;
    // Other targets get the bytes "old", so any overwrite, even a same-size one, shows in the
    // comparison after the run.
    const QByteArray old = isSource ? testutil::readFile(m_card) : QByteArray("old");
    if (!isSource)
        QVERIFY(testutil::writeFile(path, old));
    QVERIFY(fixtures::giveToOrdinaryUser(path, unsigned(mode)));
    // The listing includes hidden entries, so a temporary file left by a whole-or-nothing write
    // would change it.
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QStringList args{command};
    // import-v1 reads the old binary card; every other command reads the gas card.
    if (command == QLatin1String("import-v1"))
        args << m_oldCard;
    else
        args << m_card;
    args << QStringLiteral("-o") << path;
    clitest::CliOptions options;
    options.ordinaryUser = true;
    options.home = m_dir.path();
    options.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       m_dir.filePath(QStringLiteral("runtime")));
    options.env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Reports under the offscreen platform can be slow, hence two minutes.
    options.timeoutMs = 120000;
    const CliResult r = clitest::runCli(args, options);

    QVERIFY2(r.exitCode == 2,
             qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.errText())));
    QVERIFY2(r.errText().contains(path), r.err.constData());
    QVERIFY2(
        r.errText().contains(QStringLiteral("файл защищён от записи (нет права на запись в него)")),
        r.err.constData());
    // Both the content and the mode must be unchanged: a rename would keep the content of a new
    // file, but not this one's inode.
    QCOMPARE(testutil::readFile(path), old);
#ifdef Q_OS_UNIX
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // 07777 keeps the permission and special bits and drops the file-type bits of st_mode.
    QCOMPARE(int(st.st_mode & 07777), mode);
#endif
    // An unchanged listing means no temporary file was left and nothing was created beside the
    // target.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    // The source card gets 0644 back so later rows can read it; other targets are removed so each
    // row starts from its own file.
    if (isSource)
        QVERIFY(fixtures::giveToOrdinaryUser(path, 0644));
    else
        QVERIFY(QFile::remove(path));
}

QTEST_GUILESS_MAIN(TestCliTargets)
#include "tst_cli_targets.moc"
