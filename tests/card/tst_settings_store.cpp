// The settings store on a damaged INI file: a file that may hold a value Qt decodes through
// QDataStream ("@Variant(…)", "@DateTime(…)", however spelt) is not opened, so that a count in
// it can never make Qt allocate gigabytes; the files the program writes open as before.

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "test_common.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kKey = QStringLiteral("Software\\Tallyrix");

// A QVariantList of 0x6e000000 items: Qt 6.4 reserves room for them all before reading one.
const QByteArray kHugeList = QByteArrayLiteral("(\\0\\0\\0\\tn\\0\\0\\0)");

// Builds an INI file whose [General] section holds FloatFormat=5 followed by the given lines,
// ending in a newline; general("A=1") gives "[General]\nFloatFormat=5\nA=1\n", and an empty
// argument leaves just the FloatFormat line.
QByteArray general(const QByteArray &ALines)
{
    return QByteArrayLiteral("[General]\nFloatFormat=5\n") + ALines + '\n';
}

} // namespace

using testutil::readFile;
using testutil::writeFile;

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileRefused_data();
    void damagedFileRefused();
    void programsOwnFormsOpen_data();
    void programsOwnFormsOpen();
    void oversizedFileRefused();
    void fuzzRegression();
};

void TestSettingsStore::damagedFileRefused_data()
{
    // Every row carries the same payload after a different spelling (quotes, blanks, escapes, a
    // list item, a line continuation, another section), so the store must refuse the file whatever
    // form the value takes.
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("variant")                 << general("A=@Variant" + kHugeList);
    QTest::newRow("date-time")               << general("A=@DateTime" + kHugeList);
    QTest::newRow("quoted")                  << general("A=\"@Variant" + kHugeList + '"');
    QTest::newRow("quotes inside the word")  << general("A=@\"Var\"iant" + kHugeList);
    QTest::newRow("blank before")            << general("A=  @Variant" + kHugeList);
    QTest::newRow("list item")               << general("A=x, @Variant" + kHugeList);
    QTest::newRow("hex escape")              << general("A=\\x40Variant" + kHugeList);
    QTest::newRow("long hex escape")         << general("A=\\x0040Variant" + kHugeList);
    QTest::newRow("octal escape")            << general("A=\\100Variant" + kHugeList);
    QTest::newRow("escaped letter")          << general("A=@V\\x61riant" + kHugeList);
    QTest::newRow("dropped escape")          << general("A=@\\qVariant" + kHugeList);
    QTest::newRow("dropped escape before")   << general("A=\\q@Variant" + kHugeList);
    QTest::newRow("line continuation")       << general("A=@Vari\\\nant" + kHugeList);
    QTest::newRow("another section")         << general("[Other]\nB=@Variant" + kHugeList);
    // clang-format on
}

// Refusal is checked twice: once on the bare store, and once through the card module, which must
// neither read the file nor write it back.
void TestSettingsStore::damagedFileRefused()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeFile(path, bytes));
    {
        SettingsStore store(kKey, path);
        // FloatFormat=5 is present in the file, so a failed OpenKey here means the whole file is
        // refused, not just the payload key.
        QVERIFY(!store.OpenKey());
        QVERIFY(!store.isOpen());
        // ok starts true so that the check below shows ReadInteger itself cleared it.
        bool ok = true;
        QCOMPARE(store.ReadInteger(QStringLiteral("FloatFormat"), &ok), 0);
        QVERIFY(!ok);
    }
    {
        // The module keeps its defaults and writes nothing at exit.
        TCardDataModule card(std::make_unique<SettingsStore>(kKey, path));
        QCOMPARE(card.Settings.FloatFormat, 2);
        QCOMPARE(card.SettingsReadError, QString());
        // With a setting changed, any write at destruction would alter the file; the byte
        // comparison after the block shows none happened.
        card.Settings.FloatFormat = 4;
    }
    QCOMPARE(readFile(path), bytes);
}

void TestSettingsStore::programsOwnFormsOpen_data()
{
    // Each row gives the file bytes, the key to read and the value Qt should decode for it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // clang-format off
    QTest::newRow("text starting with @")    << general("A=@@Variant(x)")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("@Variant(x)"));
    QTest::newRow("@ inside a path")         << general("A=/home/lab@example.org/a.crd2")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("/home/lab@example.org/a.crd2"));
    // The escapes decode to eight bytes, among them a zero byte and an "@", which must not be
    // mistaken for a refused value.
    QTest::newRow("byte array with escapes") << general("A=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3@Q)")
                                             << QStringLiteral("A") << QVariant(QByteArray("\x01\xd9\xd0\xcb\x00\x03@Q", 8));
    QTest::newRow("rectangle")               << general("A=@Rect(1 2 3 4)")
                                             << QStringLiteral("A") << QVariant(QRect(1, 2, 3, 4));
    QTest::newRow("escaped control char")    << general("A=a\\x1b")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("a\x1b"));
    // Qt writes control characters as escapes; a "@" after them is text, not a Qt value.
    QTest::newRow("escapes before @")        << general("A=\\x1\\x3\\x63@")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("\x01\x03" "c@"));
    // The escaped tab makes the "@" the second character of the text, so it does not start a Qt
    // value.
    QTest::newRow("tab escape before @")     << general("A=\\t@Variant(x)")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("\t@Variant(x)"));
    QTest::newRow("line break escapes")      << general("A=/a.crd2\\n/b.crd2")
                                             << QStringLiteral("A") << QVariant(QStringLiteral("/a.crd2\n/b.crd2"));
    // With no extra lines, the row reads FloatFormat itself through ReadValue, which yields the
    // text "5" rather than a number.
    QTest::newRow("number")                  << general(QByteArray())
                                             << QStringLiteral("FloatFormat") << QVariant(QStringLiteral("5"));
    // clang-format on
}

// Beyond the row's key, reading FloatFormat as an integer shows the rest of the file was parsed
// too.
void TestSettingsStore::programsOwnFormsOpen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeFile(path, bytes));
    SettingsStore store(kKey, path);
    QVERIFY(store.OpenKey());
    QCOMPARE(store.ReadValue(name), value);
    // ok starts false so that the check below shows ReadInteger set it.
    bool ok = false;
    QCOMPARE(store.ReadInteger(QStringLiteral("FloatFormat"), &ok), 5);
    QVERIFY(ok);
}

void TestSettingsStore::oversizedFileRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    // One comment line of 1 << 20 'x' characters plus "; " and a newline; the rest is the plain
    // form accepted above, so only the length can make OpenKey fail.
    const QByteArray comment = "; " + QByteArray(1 << 20, 'x') + '\n';
    QVERIFY(writeFile(path, general(QByteArray()) + comment));
    SettingsStore store(kKey, path);
    QVERIFY(!store.OpenKey());
}

// The input with which fuzzing found the allocation: a list count in a mutated seed.
void TestSettingsStore::fuzzRegression()
{
    // The path is built from the test's source directory, and a missing input file fails the open
    // check below instead of passing silently.
    QFile input(
        QStringLiteral(QT_TESTCASE_SOURCEDIR "/../fuzz/regressions/settings/variant_list_count"));
    QVERIFY(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeFile(path, bytes));
    {
        // Defaults (FloatFormat 2, no last card file) show the module read nothing from the fuzzed
        // file; the byte comparison after the block shows it wrote nothing either.
        TCardDataModule card(std::make_unique<SettingsStore>(kKey, path));
        QCOMPARE(card.Settings.FloatFormat, 2);
        QCOMPARE(card.Settings.LastCardFileName, QString());
    }
    QCOMPARE(readFile(path), bytes);
}

// The appless main creates no application object, so these tests run without one.
QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
