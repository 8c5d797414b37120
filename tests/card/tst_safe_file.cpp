// Whole-or-nothing writes: a failure at any byte, on a real full disk, through a link, with
// leftovers of killed runs beside the target.

#include "card/card_data_module.h"
#include "card/safe_file.h"
#include "card/settings_store.h"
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
};

void TstSafeFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("oldExists");
    QTest::addColumn<qint64>("failAfter");
    QTest::addColumn<int>("code");
    QTest::newRow("no space at the first byte") << true << qint64(0) << ENOSPC;
    QTest::newRow("no space after 4 KiB") << true << qint64(4096) << ENOSPC;
    QTest::newRow("no space at the last byte") << true << qint64(19999) << ENOSPC;
    QTest::newRow("input/output error half-way") << true << qint64(10000) << EIO;
    QTest::newRow("no old file, no space") << false << qint64(4096) << ENOSPC;
}

void TstSafeFile::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, oldExists);
    QFETCH(qint64, failAfter);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    const QByteArray old("<old card/>\n");
    if (oldExists)
        QVERIFY(testutil::writeFile(target, old));
    const QStringList before = folderEntries(dir.path());

    safefile::InjectWriteFailure(failAfter, code);
    QString error;
    QVERIFY(!safefile::WriteAtomically(target, QByteArray(20000, 'n'), &error));
    QCOMPARE(error, qt_error_string(code));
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
    QVERIFY2(error.contains(qt_error_string(ENOSPC)), qPrintable(error));
    QCOMPARE(testutil::readFile(target), old);
    QCOMPARE(folderEntries(disk.path()),
             (QStringList{QStringLiteral("card.crd2"), QStringLiteral("filler")}));
}

void TstSafeFile::readOnlyFolder()
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders");
#endif
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(testutil::writeFile(target, "old"));
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    const bool written = safefile::WriteAtomically(target, "new", &error);
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);
    QCOMPARE(error, qt_error_string(EACCES));
    QCOMPARE(testutil::readFile(target), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TstSafeFile)
#include "tst_safe_file.moc"
