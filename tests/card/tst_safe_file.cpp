// Whole-or-nothing writes: a failure at any byte, on a real full disk, through a link, with
// leftovers of killed runs beside the target.

#include "card/card_data_module.h"
#include "card/safe_file.h"
#include "card/settings_store.h"
#include "fixtures/ordinary_user.h"
#include "fixtures/tiny_disk.h"
#include "test_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A card of that many subgroups of six values, about 0.3 KB a subgroup.
std::unique_ptr<TCardDataModule> cardOf(const QString &settingsFile, int subgroups)
{
    auto card = std::make_unique<TCardDataModule>(
        std::make_unique<SettingsStore>(QStringLiteral("Software\\Test"), settingsFile));
    TMeasure &s = card->SourceData;
    s.SubGroupCount = subgroups;
    s.SubGroupCountUser = subgroups;
    s.MeasureCount = 6;
    for (int i = 1; i <= subgroups; ++i) {
        for (int j = 1; j <= 6; ++j) {
            s.Data[i].Source[j] = 10.0 + 0.001 * i + 0.1 * j;
            s.Data[i].SourceFileNames[j] =
                QStringLiteral("/data/chroms/run %1-%2.chr").arg(i).arg(j);
        }
    }
    return card;
}

} // namespace

class TstSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { safefile::InjectWriteFailure(-1, 0); }

    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void writeReplacesKeepingPermissions();
    void writeFollowsALink();
    void leftoversOfKilledRunsAreRemoved();
    void fullDiskCardSave_data();
    void fullDiskCardSave();
    void readOnlyFolder();
    void fileTheUserMayNotWriteIsRefused_data();
    void fileTheUserMayNotWriteIsRefused();
    void ownerAndGroupAreKept();
    void ordinaryUserKeepsTheGroup();
    void targetThatIsNotARegularFileIsRefused();
    void hardLinksAreNotKept();
};

void TstSafeFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("oldExists");
    QTest::addColumn<qint64>("failAfter");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    const QString noSpace = QStringLiteral("на диске нет места");
    QTest::newRow("no space at the first byte") << true << qint64(0) << ENOSPC << noSpace;
    QTest::newRow("no space after 4 KiB") << true << qint64(4096) << ENOSPC << noSpace;
    QTest::newRow("no space at the last byte") << true << qint64(19999) << ENOSPC << noSpace;
    QTest::newRow("input/output error half-way")
        << true << qint64(10000) << EIO << QStringLiteral("ошибка ввода-вывода");
    QTest::newRow("no old file, no space") << false << qint64(4096) << ENOSPC << noSpace;
}

void TstSafeFile::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, oldExists);
    QFETCH(qint64, failAfter);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    const QByteArray old("<old card/>\n");
    if (oldExists)
        QVERIFY(testutil::writeFile(target, old));
    const QStringList before = folderEntries(dir.path());

    safefile::InjectWriteFailure(failAfter, code);
    QString error;
    QVERIFY(!safefile::WriteAtomically(target, QByteArray(20000, 'n'), &error));
    QCOMPARE(error, reason); // the reason in Russian, never the system's English text
    QCOMPARE(QFileInfo::exists(target), oldExists);
    if (oldExists)
        QCOMPARE(testutil::readFile(target), old);
    QCOMPARE(folderEntries(dir.path()), before); // no temporary file left

    safefile::InjectWriteFailure(-1, 0);
    QVERIFY(safefile::WriteAtomically(target, "new", &error));
    QCOMPARE(testutil::readFile(target), QByteArray("new"));
}

void TstSafeFile::writeReplacesKeepingPermissions()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r.html"));
    QVERIFY(testutil::writeFile(target, "old"));
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(target, perms));
    QVERIFY(safefile::WriteAtomically(target, "new", nullptr));
    QCOMPARE(testutil::readFile(target), QByteArray("new"));
    QCOMPARE(QFile::permissions(target) & QFileDevice::Permissions(0xf0ff), perms);
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("r.html")});
}

void TstSafeFile::writeFollowsALink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("cards")));
    const QString real = dir.filePath(QStringLiteral("cards/x.crd2"));
    const QString link = dir.filePath(QStringLiteral("x.crd2"));
    QVERIFY(testutil::writeFile(real, "old"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(safefile::WriteAtomically(link, "new", nullptr));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(testutil::readFile(real), QByteArray("new"));
}

void TstSafeFile::leftoversOfKilledRunsAreRemoved()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    // A process number beyond the kernel's limit is never running; our own is.
    const QString dead = dir.filePath(QStringLiteral(".card.crd2.99999999-0.part"));
    const QString alive =
        dir.filePath(QStringLiteral(".card.crd2.%1-7.part").arg(qint64(::getpid())));
    const QString other = dir.filePath(QStringLiteral(".other.crd2.99999999-0.part"));
    for (const QString &f : {dead, alive, other})
        QVERIFY(testutil::writeFile(f, "cut"));
    QVERIFY(safefile::WriteAtomically(target, "card", nullptr));
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(alive)); // a write of a running program is left alone
    QVERIFY(QFileInfo::exists(other)); // another card's
#else
    QSKIP("process numbers are checked on Unix only");
#endif
}

void TstSafeFile::fullDiskCardSave_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::newRow("0 bytes free") << qint64(0);
    QTest::newRow("4 KiB free") << qint64(4096);
    QTest::newRow("16 KiB free") << qint64(16384);
}

// The card is saved onto a real full disk: the save says so with the system's reason and the
// card on the disk stays the old one, byte for byte.
void TstSafeFile::fullDiskCardSave()
{
    QFETCH(qint64, freeBytes);
    TinyDisk disk(256 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    QTemporaryDir settings;
    const QString target = disk.filePath(QStringLiteral("card.crd2"));
    auto oldCard = cardOf(settings.filePath(QStringLiteral("s.ini")), 10);
    QString error;
    QVERIFY2(oldCard->SaveXMLFile(target, &error), qPrintable(error));
    const QByteArray old = testutil::readFile(target);
    QVERIFY(disk.fillLeaving(freeBytes));

    auto bigCard = cardOf(settings.filePath(QStringLiteral("s.ini")), 200);
    QVERIFY(bigCard->SaveXMLToBytes().size() > 40000);
    QVERIFY(!bigCard->SaveXMLFile(target, &error));
    QVERIFY2(error.contains(target), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("на диске нет места")), qPrintable(error));
    QCOMPARE(testutil::readFile(target), old);
    QCOMPARE(folderEntries(disk.path()),
             (QStringList{QStringLiteral("card.crd2"), QStringLiteral("filler")}));
}

void TstSafeFile::readOnlyFolder()
{
#ifdef Q_OS_UNIX
    // Root writes into read-only folders: the write is made as an ordinary user.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
    const fixtures::OrdinaryUserRun run = fixtures::runAsOrdinaryUser(
        [&](QString *text) { return safefile::WriteAtomically(target, "new", text); });
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(run.ran);
    QVERIFY(!run.ok);
    QCOMPARE(run.text, QStringLiteral("нет права на запись в папку %1").arg(dir.path()));
    QCOMPARE(testutil::readFile(target), QByteArray("old"));
#else
    QSKIP("folder modes are tested on Unix only");
#endif
}

void TstSafeFile::fileTheUserMayNotWriteIsRefused_data()
{
    QTest::addColumn<bool>("ownFile"); // the user's own file, else root's
    QTest::addColumn<int>("mode");
    QTest::newRow("own file of mode 0444") << true << 0444;
    QTest::newRow("own file of mode 0400") << true << 0400;
    QTest::newRow("another user's file of mode 0644") << false << 0644;
}

// The rename that replaces a file needs only the right to write into its folder: a file the
// user may not write is refused by an explicit test, with the reason, and stays as it was.
void TstSafeFile::fileTheUserMayNotWriteIsRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, ownFile);
    QFETCH(int, mode);
    if (!ownFile && ::geteuid() != 0)
        QSKIP("another user's file needs a test run by root");
    QTemporaryDir dir;
    QVERIFY(fixtures::openFolderToAll(dir.path()));
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    if (ownFile)
        QVERIFY(fixtures::giveToOrdinaryUser(target, unsigned(mode)));
    else
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6444)));
    const fixtures::OrdinaryUserRun run = fixtures::runAsOrdinaryUser(
        [&](QString *text) { return safefile::WriteAtomically(target, "new", text); });
    QVERIFY(run.ran);
    QVERIFY2(!run.ok, "a file the user may not write was replaced");
    QCOMPARE(run.text, QStringLiteral("файл защищён от записи (нет права на запись в него)"));
    QCOMPARE(testutil::readFile(target), QByteArray("old"));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("card.crd2")});
#else
    QSKIP("file modes are tested on Unix only");
#endif
}

// A save by root keeps the owner, group and mode of another user's card: its owner can still
// read and write it.
void TstSafeFile::ownerAndGroupAreKept()
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    QVERIFY(fixtures::giveToOrdinaryUser(target, 0640));
    QString error;
    QVERIFY2(safefile::WriteAtomically(target, "new", &error), qPrintable(error));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(unsigned(st.st_uid), fixtures::kNobodyId);
    QCOMPARE(unsigned(st.st_gid), fixtures::kNobodyId);
    QCOMPARE(unsigned(st.st_mode & 07777), 0640u);
    QCOMPARE(testutil::readFile(target), QByteArray("new"));
#else
    QSKIP("owners are tested on Unix only");
#endif
}

// An ordinary user who may write a file of another owner through its group cannot give the new
// file that owner, but keeps the group (one of the user's own) and the mode.
void TstSafeFile::ordinaryUserKeepsTheGroup()
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        QSKIP("a file of another owner needs a test run by root");
    QTemporaryDir dir;
    QVERIFY(fixtures::openFolderToAll(dir.path()));
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    const QByteArray path = QFile::encodeName(target);
    QCOMPARE(::chown(path.constData(), 0, fixtures::kNobodyId), 0);
    QCOMPARE(::chmod(path.constData(), 0664), 0);
    const fixtures::OrdinaryUserRun run = fixtures::runAsOrdinaryUser(
        [&](QString *text) { return safefile::WriteAtomically(target, "new", text); });
    QVERIFY(run.ran);
    QVERIFY2(run.ok, qPrintable(run.text));
    struct stat st = {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(unsigned(st.st_uid), fixtures::kNobodyId); // the writer's: the system allows no other
    QCOMPARE(unsigned(st.st_gid), fixtures::kNobodyId);
    QCOMPARE(unsigned(st.st_mode & 07777), 0664u);
    QCOMPARE(testutil::readFile(target), QByteArray("new"));
#else
    QSKIP("owners are tested on Unix only");
#endif
}

// A named pipe (or another file that is not a regular file) is never replaced by a report.
void TstSafeFile::targetThatIsNotARegularFileIsRefused()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("report.pdf"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QString error;
    QVERIFY(!safefile::WriteAtomically(fifo, "new", &error));
    QCOMPARE(error, QStringLiteral("это именованный канал (FIFO), а не файл"));
    struct stat st = {};
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
#else
    QSKIP("named pipes are tested on Unix only");
#endif
}

// The whole-or-nothing rename gives the name written a new file: another hard link of the old
// file keeps the earlier contents (the behaviour the documents describe).
void TstSafeFile::hardLinksAreNotKept()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    const QString other = dir.filePath(QStringLiteral("copy.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()),
             0);
    QString error;
    QVERIFY2(safefile::WriteAtomically(target, "new", &error), qPrintable(error));
    QCOMPARE(testutil::readFile(target), QByteArray("new"));
    QCOMPARE(testutil::readFile(other), QByteArray("old"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(int(st.st_nlink), 1);
#else
    QSKIP("hard links are tested on Unix only");
#endif
}

QTEST_GUILESS_MAIN(TstSafeFile)
#include "tst_safe_file.moc"
