// The program settings: reading at creation, writing at exit, in the settings store.

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "test_common.h"

#include <QSettings>

namespace {

// Registry-style key passed to every SettingsStore built here, together with the per-test INI file
// path, so each store works on that temporary file.
const QString kKey = QStringLiteral("Software\\Tallyrix");

// The settings store with every access written to a log, so that the order shows.
class RecordingStore : public SettingsStore
{
public:
    // The log is borrowed, not owned. It points at the fixture's m_log, which outlives every
    // module and store a test makes.
    RecordingStore(const QString &iniFile, QStringList *log)
        : SettingsStore(kKey, iniFile), m_log(log)
    {}

    // Each override adds its entry before calling the base class, so the entry shows up even when
    // the base call fails or returns false.
    bool OpenKey(bool canCreate) override
    {
        m_log->append(QStringLiteral("open"));
        return SettingsStore::OpenKey(canCreate);
    }
    void CloseKey() override
    {
        m_log->append(QStringLiteral("close"));
        SettingsStore::CloseKey();
    }
    bool ValueExists(const QString &name) const override
    {
        m_log->append(QStringLiteral("exists ") + name);
        return SettingsStore::ValueExists(name);
    }
    // Integer and string reads both log "read <name>", so a test can check the order of reads but
    // not their type.
    int ReadInteger(const QString &name, bool *ok) const override
    {
        m_log->append(QStringLiteral("read ") + name);
        return SettingsStore::ReadInteger(name, ok);
    }
    QString ReadString(const QString &name, bool *ok) const override
    {
        m_log->append(QStringLiteral("read ") + name);
        return SettingsStore::ReadString(name, ok);
    }
    void WriteInteger(const QString &name, int value) override
    {
        m_log->append(QStringLiteral("write %1=%2").arg(name).arg(value));
        SettingsStore::WriteInteger(name, value);
    }
    // String writes put the value in quotes, so an empty string shows as "" and is not confused
    // with a missing value.
    void WriteString(const QString &name, const QString &value) override
    {
        m_log->append(QStringLiteral("write %1=\"%2\"").arg(name, value));
        SettingsStore::WriteString(name, value);
    }

private:
    // A pointer rather than a reference, so the const read methods can still append to the list it
    // points at.
    QStringList *m_log;
};

} // namespace

// Each test function and each data row starts from an empty INI file in a new temporary directory,
// so a module made there goes through the first-start path.
class TestCardSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstStartCreatesDefaults();
    void reading_data();
    void reading();
    void wrongTypeStopsReading();
    void writingAtExit();
    void restartReadsWhatExitWrote();
    void floatFormatFromSettings();
    void specialCauseSettings_data();
    void specialCauseSettings();
    void askExcludeReason_data();
    void askExcludeReason();

private:
    // Each call gives the module a new RecordingStore on the same INI file. Destroying the
    // returned module writes the settings back, as the reset() calls below rely on.
    std::unique_ptr<TCardDataModule> makeModule()
    {
        return std::make_unique<TCardDataModule>(std::make_unique<RecordingStore>(m_ini, &m_log));
    }
    // What the store holds, read past the program's own accessors.
    QVariant stored(const QString &name) const
    {
        return QSettings(m_ini, QSettings::IniFormat).value(name);
    }
    bool exists(const QString &name) const
    {
        return QSettings(m_ini, QSettings::IniFormat).contains(name);
    }

    // Replacing this in init() destroys the previous QTemporaryDir, and with it the previous run's
    // INI file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
    QStringList m_log;
};

void TestCardSettings::init()
{
    // A fresh temporary directory means no INI file exists yet. A test that needs stored values
    // writes them itself before calling makeModule().
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(QStringLiteral("Tallyrix.ini"));
    m_log.clear();
}

// Building the module is enough to trigger reading. Nothing else is called before the log is
// checked.
void TestCardSettings::firstStartCreatesDefaults()
{
    auto m = makeModule();
    // Each value is looked for in order and, missing, created with its default.
    const QStringList expected{
        QStringLiteral("open"),
        QStringLiteral("exists FloatFormat"),
        QStringLiteral("write FloatFormat=2"),
        QStringLiteral("exists StartAction"),
        QStringLiteral("write StartAction=1"),
        QStringLiteral("exists LastCardFileName"),
        QStringLiteral("write LastCardFileName=\"\""),
        QStringLiteral("exists LastChromFileName"),
        QStringLiteral("write LastChromFileName=\"\""),
        QStringLiteral("exists LastChromDir"),
        QStringLiteral("write LastChromDir=\"\""),
        QStringLiteral("exists AutoReload"),
        QStringLiteral("write AutoReload=0"),
        QStringLiteral("exists AutoCalc"),
        QStringLiteral("write AutoCalc=0"),
    };
    // Settings added later are read after these seven.
    QCOMPARE(m_log.mid(0, expected.size()), expected);
    // The store is closed only after every setting, including ones read after the seven, has been
    // looked up.
    QCOMPARE(m_log.last(), QStringLiteral("close"));
    QVERIFY(m->SettingsReadError.isEmpty());

    // INI files keep no types, so the integers written come back as strings. That is why the
    // checks below compare strings.
    QSettings ini(m_ini, QSettings::IniFormat);
    for (const char *name : {"FloatFormat", "StartAction", "LastCardFileName", "LastChromFileName",
                             "LastChromDir", "AutoReload", "AutoCalc"})
        QVERIFY2(ini.contains(QString::fromLatin1(name)), name);
    QCOMPARE(ini.value(QStringLiteral("FloatFormat")).toString(), QStringLiteral("2"));
    QCOMPARE(ini.value(QStringLiteral("StartAction")).toString(), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("LastCardFileName")).toString(), QString());
    QCOMPARE(ini.value(QStringLiteral("LastChromFileName")).toString(), QString());
    QCOMPARE(ini.value(QStringLiteral("LastChromDir")).toString(), QString());
    QCOMPARE(ini.value(QStringLiteral("AutoReload")).toString(), QStringLiteral("0"));
    QCOMPARE(ini.value(QStringLiteral("AutoCalc")).toString(), QStringLiteral("0"));

    QCOMPARE(m->Settings.FloatFormat, 2);
    QCOMPARE(m->Settings.StartAction, 1);
    QVERIFY(m->Settings.LastCardFileName.isEmpty());
    QVERIFY(m->Settings.LastChromFileName.isEmpty());
    QVERIFY(m->Settings.LastChromDir.isEmpty());
    QCOMPARE(m->Settings.AutoReload, false);
    QCOMPARE(m->Settings.AutoCalc, false);
}

// Each row seeds the store and lists the values the module must show afterwards, with the error
// text expected from reading.
void TestCardSettings::reading_data()
{
    QTest::addColumn<QVariantMap>("store"); // values put into the store before the start
    QTest::addColumn<int>("floatFormat");
    QTest::addColumn<int>("startAction");
    QTest::addColumn<QString>("lastCard");
    QTest::addColumn<QString>("lastChromDir");
    QTest::addColumn<bool>("autoReload");
    QTest::addColumn<bool>("autoCalc");
    QTest::addColumn<QString>("error");

    // A valid value for every setting. The two paths contain non-ASCII letters and a comma, to
    // check that such strings come back as a single unchanged string.
    const QVariantMap all{
        {QStringLiteral("FloatFormat"), 8},
        {QStringLiteral("StartAction"), 3},
        {QStringLiteral("LastCardFileName"), QStringLiteral("/home/лаборант/Карта 1.crd2")},
        {QStringLiteral("LastChromFileName"), QStringLiteral("/data/1.chr")},
        {QStringLiteral("LastChromDir"), QStringLiteral("/data, 2")},
        {QStringLiteral("AutoReload"), 1},
        {QStringLiteral("AutoCalc"), 1},
    };
    // Copies the full set and replaces one entry. Each wrong-type row therefore differs from "all
    // stored" only in that key.
    const auto with = [&](const QString &name, const QVariant &value) {
        QVariantMap changed = all;
        changed.insert(name, value);
        return changed;
    };
    const QString card = all.value(QStringLiteral("LastCardFileName")).toString();
    const QString dir = all.value(QStringLiteral("LastChromDir")).toString();

    // clang-format off
    QTest::newRow("nothing stored")        << QVariantMap() << 2 << 1 << QString() << QString() << false << false << QString();
    QTest::newRow("all stored")            << all << 8 << 3 << card << dir << true << true << QString();
    // Any non-zero integer counts as true. Here 5 gives AutoReload == true, and the -1 row below
    // does the same for AutoCalc.
    QTest::newRow("non-zero is true")      << with(QStringLiteral("AutoReload"), 5) << 8 << 3 << card << dir << true << true << QString();
    QTest::newRow("negative is true")      << with(QStringLiteral("AutoCalc"), -1) << 8 << 3 << card << dir << true << true << QString();
    // -1 is kept as stored. The rows below show that -2 and 11 are rejected, so -1 and 8 are both
    // accepted while values just outside fall back to 2.
    QTest::newRow("FloatFormat -1")        << with(QStringLiteral("FloatFormat"), -1) << -1 << 3 << card << dir << true << true << QString();
    // A value of the wrong type keeps its default; the others are read as usual.
    QTest::newRow("FloatFormat as text")   << with(QStringLiteral("FloatFormat"), QStringLiteral("0.000"))
        << 2 << 3 << card << dir << true << true << "Invalid data type for 'FloatFormat'";
    // An integer out of range gets the same "Invalid data type" message as text does, and
    // FloatFormat keeps its default of 2.
    QTest::newRow("FloatFormat 11")        << with(QStringLiteral("FloatFormat"), 11)
        << 2 << 3 << card << dir << true << true << "Invalid data type for 'FloatFormat'";
    QTest::newRow("FloatFormat -2")        << with(QStringLiteral("FloatFormat"), -2)
        << 2 << 3 << card << dir << true << true << "Invalid data type for 'FloatFormat'";
    QTest::newRow("StartAction as text")   << with(QStringLiteral("StartAction"), QStringLiteral("два"))
        << 8 << 1 << card << dir << true << true << "Invalid data type for 'StartAction'";
    // QSettings stores a QByteArray and a QSize in their own tagged form, so they read back as
    // something other than a plain string. The string setting then keeps its empty default.
    QTest::newRow("LastCardFileName bytes") << with(QStringLiteral("LastCardFileName"), QByteArray("\x01\x02"))
        << 8 << 3 << QString() << dir << true << true << "Invalid data type for 'LastCardFileName'";
    QTest::newRow("LastChromDir number")   << with(QStringLiteral("LastChromDir"), QVariant::fromValue(QSize(1, 2)))
        << 8 << 3 << card << QString() << true << true << "Invalid data type for 'LastChromDir'";
    QTest::newRow("AutoReload as text")    << with(QStringLiteral("AutoReload"), QStringLiteral("true"))
        << 8 << 3 << card << dir << false << true << "Invalid data type for 'AutoReload'";
    QTest::newRow("AutoCalc as fraction")  << with(QStringLiteral("AutoCalc"), 0.5)
        << 8 << 3 << card << dir << true << false << "Invalid data type for 'AutoCalc'";
    {
        // Two bad values in one store. Both messages appear, joined by a newline, in reading
        // order: StartAction before AutoCalc.
        QVariantMap two = with(QStringLiteral("StartAction"), QStringLiteral("два"));
        two.insert(QStringLiteral("AutoCalc"), 0.5);
        QTest::newRow("two wrong, both said") << two << 8 << 1 << card << dir << true << false
            << "Invalid data type for 'StartAction'\nInvalid data type for 'AutoCalc'";
    }
    // clang-format on
}

void TestCardSettings::reading()
{
    QFETCH(QVariantMap, store);
    QFETCH(int, floatFormat);
    QFETCH(int, startAction);
    QFETCH(QString, lastCard);
    QFETCH(QString, lastChromDir);
    QFETCH(bool, autoReload);
    QFETCH(bool, autoCalc);
    QFETCH(QString, error);
    {
        // The inner scope destroys this QSettings before the module opens the file, so the seeded
        // values are written to disk first.
        QSettings ini(m_ini, QSettings::IniFormat);
        for (auto it = store.cbegin(); it != store.cend(); ++it)
            ini.setValue(it.key(), it.value());
    }
    // The module is made only after seeding, so its constructor reads the seeded file.
    auto m = makeModule();
    QCOMPARE(m->SettingsReadError, error);
    QCOMPARE(m->Settings.FloatFormat, floatFormat);
    QCOMPARE(m->Settings.StartAction, startAction);
    QCOMPARE(m->Settings.LastCardFileName, lastCard);
    QCOMPARE(m->Settings.LastChromDir, lastChromDir);
    QCOMPARE(m->Settings.AutoReload, autoReload);
    QCOMPARE(m->Settings.AutoCalc, autoCalc);
}

void TestCardSettings::wrongTypeStopsReading()
{
    {
        QSettings ini(m_ini, QSettings::IniFormat);
        // Text where an integer is expected.
        ini.setValue(QStringLiteral("FloatFormat"), QStringLiteral("abc"));
    }
    auto m = makeModule();
    QCOMPARE(m->SettingsReadError, QStringLiteral("Invalid data type for 'FloatFormat'"));
    // The first three entries show FloatFormat found and then read. Entries after these are left
    // unchecked.
    QCOMPARE(m_log.mid(0, 3),
             (QStringList{QStringLiteral("open"), QStringLiteral("exists FloatFormat"),
                          QStringLiteral("read FloatFormat")}));
    // The reading went on: the values after it were read (or created with their defaults).
    QVERIFY(exists(QStringLiteral("StartAction")));
    QVERIFY(exists(QStringLiteral("AutoCalc")));
    // The bad value is replaced by its default, 2, in memory.
    QCOMPARE(m->Settings.FloatFormat, 2);

    // Destroying the module writes every setting back. That overwrites the text "abc" with 2.
    m.reset();
    // At exit the values are stored with their proper types, the wrong one overwritten, so the
    // message comes once.
    QCOMPARE(stored(QStringLiteral("FloatFormat")).toString(), QStringLiteral("2"));
    QCOMPARE(stored(QStringLiteral("StartAction")).toString(), QStringLiteral("1"));
    QCOMPARE(stored(QStringLiteral("LastCardFileName")).toString(), QString());
    QCOMPARE(stored(QStringLiteral("AutoReload")).toString(), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("AutoCalc")).toString(), QStringLiteral("0"));

    m_log.clear();
    // Clearing the log and making a second module on the same file checks that the rewritten value
    // now reads back cleanly.
    auto again = makeModule();
    QVERIFY(again->SettingsReadError.isEmpty());
    QCOMPARE(again->Settings.FloatFormat, 2);
}

void TestCardSettings::writingAtExit()
{
    auto m = makeModule();
    // Every one of the seven values is changed, so the exit log below can show each of them
    // written.
    m->Settings.FloatFormat = 5;
    m->Settings.StartAction = 0;
    m->Settings.LastCardFileName = QStringLiteral("/a/Карта.crd2");
    m->Settings.LastChromFileName = QStringLiteral("/c/1.chr");
    m->Settings.LastChromDir = QStringLiteral("/c");
    m->Settings.AutoReload = true;
    m->Settings.AutoCalc = true;
    // Clearing here keeps only what destruction writes.
    m_log.clear();
    m.reset();

    // At exit nothing is looked up first: the store is opened and each value is written in the
    // same order used for reading.
    const QStringList expected{
        QStringLiteral("open"),
        QStringLiteral("write FloatFormat=5"),
        QStringLiteral("write StartAction=0"),
        QStringLiteral("write LastCardFileName=\"/a/Карта.crd2\""),
        QStringLiteral("write LastChromFileName=\"/c/1.chr\""),
        QStringLiteral("write LastChromDir=\"/c\""),
        QStringLiteral("write AutoReload=1"),
        QStringLiteral("write AutoCalc=1"),
    };
    // Settings added later are written after these.
    QCOMPARE(m_log.mid(0, expected.size()), expected);
    // As with reading, the store is closed only after the later settings have also been written.
    QCOMPARE(m_log.last(), QStringLiteral("close"));
    QCOMPARE(stored(QStringLiteral("FloatFormat")).toString(), QStringLiteral("5"));
    QCOMPARE(stored(QStringLiteral("LastCardFileName")).toString(),
             QStringLiteral("/a/Карта.crd2"));
    QCOMPARE(stored(QStringLiteral("AutoCalc")).toString(), QStringLiteral("1"));
    // The last chromatogram's folder and file are remembered for the next run.
    QCOMPARE(stored(QStringLiteral("LastChromFileName")).toString(), QStringLiteral("/c/1.chr"));
    QCOMPARE(stored(QStringLiteral("LastChromDir")).toString(), QStringLiteral("/c"));
}

void TestCardSettings::restartReadsWhatExitWrote()
{
    // The second module can only see these values through the file the first one writes as it is
    // destroyed.
    auto m = makeModule();
    m->Settings.FloatFormat = 0;
    m->Settings.StartAction = 2;
    m->Settings.LastCardFileName = QStringLiteral("C:\\Карты\\a.crd2");
    m->Settings.LastChromDir = QStringLiteral("/chosen/in/the/dialog");
    m->Settings.AutoCalc = true;
    // This reset must come before next is made, otherwise the file would still hold the defaults
    // written at creation.
    m.reset();

    auto next = makeModule();
    QCOMPARE(next->Settings.FloatFormat, 0);
    QCOMPARE(next->Settings.StartAction, 2);
    QCOMPARE(next->Settings.LastCardFileName, QStringLiteral("C:\\Карты\\a.crd2"));
    // AutoReload was never set, so the value carried over is its default of false.
    QCOMPARE(next->Settings.AutoReload, false);
    QCOMPARE(next->Settings.AutoCalc, true);
    // A folder chosen in the card dialog is remembered after a restart.
    QCOMPARE(next->Settings.LastChromDir, QStringLiteral("/chosen/in/the/dialog"));
}

void TestCardSettings::floatFormatFromSettings()
{
    {
        QSettings ini(m_ini, QSettings::IniFormat);
        ini.setValue(QStringLiteral("FloatFormat"), 8);
    }
    auto m = makeModule();
    // The C locale makes the decimal separator a point, so the expected text does not depend on
    // the system locale.
    m->FormatLocale = QLocale::c();
    QCOMPARE(m->Settings.FloatFormat, 8);
    // With FloatFormat 8, the value 1.23456 is shown in exponent form with four decimals: it
    // rounds to 1.2346 and has an exponent of +00.
    QCOMPARE(m->FormatValue(1.23456), QStringLiteral("1.2346E+00"));
}

void TestCardSettings::specialCauseSettings_data()
{
    QTest::addColumn<QVariantMap>("store");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("error");

    // 0x15 has three bits set (1, 4 and 16). The default mask, 0xFF, has all eight set.
    const QVariantMap on{{QStringLiteral("CheckSpecialCauses"), 1},
                         {QStringLiteral("SpecialCauseCriteria"), 0x15}};
    const auto with = [&](const QString &name, const QVariant &value) {
        QVariantMap changed = on;
        changed.insert(name, value);
        return changed;
    };
    // clang-format off
    QTest::newRow("nothing stored")      << QVariantMap() << false << 0xFF << QString();
    // Both values read as stored, with no error.
    QTest::newRow("on, three criteria")  << on << true << 0x15 << QString();
    // The switch keeps its default of false, but the criteria after it are still read.
    QTest::newRow("switch as text")      << with(QStringLiteral("CheckSpecialCauses"), QStringLiteral("да"))
        << false << 0x15 << "Invalid data type for 'CheckSpecialCauses'";
    // Only the criteria fall back to 0xFF. The switch is still read as on.
    QTest::newRow("criteria as text")    << with(QStringLiteral("SpecialCauseCriteria"), QStringLiteral("все"))
        << true << 0xFF << "Invalid data type for 'SpecialCauseCriteria'";
    // A wrong type among the seven earlier values keeps its default and stops nothing.
    QTest::newRow("earlier value wrong") << with(QStringLiteral("AutoCalc"), QStringLiteral("x"))
        << true << 0x15 << "Invalid data type for 'AutoCalc'";
    // clang-format on
}

// The special-cause switch and criteria: read after the seven, kept at exit.
void TestCardSettings::specialCauseSettings()
{
    QFETCH(QVariantMap, store);
    QFETCH(bool, check);
    QFETCH(int, mask);
    QFETCH(QString, error);
    {
        QSettings ini(m_ini, QSettings::IniFormat);
        for (auto it = store.cbegin(); it != store.cend(); ++it)
            ini.setValue(it.key(), it.value());
    }
    auto m = makeModule();
    QCOMPARE(m->SettingsReadError, error);
    QCOMPARE(m->Settings.CheckSpecialCauses, check);
    QCOMPARE(m->Settings.SpecialCauseMask, mask);
    // An empty store means a first start. Nine entries at the end of the log are expected here:
    // the special-cause values are created, but the four settings after them are only looked up,
    // not written.
    if (store.isEmpty()) {
        // Created at the first start after the seven, with their defaults.
        QCOMPARE(m_log.mid(m_log.size() - 9),
                 (QStringList{QStringLiteral("exists CheckSpecialCauses"),
                              QStringLiteral("write CheckSpecialCauses=0"),
                              QStringLiteral("exists SpecialCauseCriteria"),
                              QStringLiteral("write SpecialCauseCriteria=255"),
                              QStringLiteral("exists RecentCards"),
                              QStringLiteral("exists AskExcludeReason"),
                              QStringLiteral("exists OverviewSources"),
                              QStringLiteral("exists OverviewAtStart"), QStringLiteral("close")}));
    }

    // What the analyst chose is written at exit, after the five, and read at the next start.
    m->Settings.CheckSpecialCauses = !check;
    // 0x81 is written as decimal 129, as the next check expects.
    m->Settings.SpecialCauseMask = 0x81;
    m_log.clear();
    m.reset();
    // The last seven entries show the two special-cause values followed by the four later
    // settings, all written at exit whether or not they were created at start.
    QCOMPARE(m_log.mid(m_log.size() - 7),
             (QStringList{QStringLiteral("write CheckSpecialCauses=%1").arg(check ? 0 : 1),
                          QStringLiteral("write SpecialCauseCriteria=129"),
                          QStringLiteral("write RecentCards=\"\""),
                          QStringLiteral("write AskExcludeReason=1"),
                          QStringLiteral("write OverviewSources=\"\""),
                          QStringLiteral("write OverviewAtStart=0"), QStringLiteral("close")}));
    // Reading back gives the values written at exit, with no error.
    auto next = makeModule();
    QVERIFY(next->SettingsReadError.isEmpty());
    QCOMPARE(next->Settings.CheckSpecialCauses, !check);
    QCOMPARE(next->Settings.SpecialCauseMask, 0x81);
}

void TestCardSettings::askExcludeReason_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<bool>("ask");
    // An invalid QVariant means the row leaves the file empty, and the expected default is true.
    QTest::newRow("nothing stored") << QVariant() << true;
    QTest::newRow("off") << QVariant(0) << false;
    QTest::newRow("on") << QVariant(1) << true;
    // A value of the wrong type keeps the default and does not count as a reading error.
    QTest::newRow("text") << QVariant(QStringLiteral("нет")) << true;
}

// Whether a subgroup switched off asks for a reason: read when present, kept at exit.
void TestCardSettings::askExcludeReason()
{
    // This local variable hides the member function stored(), so that function is called as
    // this->stored below.
    QFETCH(QVariant, stored);
    QFETCH(bool, ask);
    // Only valid rows seed the file. The "nothing stored" row leaves it missing.
    if (stored.isValid()) {
        QSettings ini(m_ini, QSettings::IniFormat);
        ini.setValue(QStringLiteral("AskExcludeReason"), stored);
    }
    auto m = makeModule();
    // Even the text row must leave SettingsReadError empty, unlike the wrong types in the other
    // tests.
    QVERIFY(m->SettingsReadError.isEmpty());
    QCOMPARE(m->Settings.AskExcludeReason, ask);
    m->Settings.AskExcludeReason = !ask;
    m.reset();
    // The flipped value is stored as 0 or 1 in the file.
    QCOMPARE(this->stored(QStringLiteral("AskExcludeReason")).toString(),
             QString::number(ask ? 0 : 1));
    // The temporary module is read here and destroyed at the end of this statement, which writes
    // the settings once more.
    QCOMPARE(makeModule()->Settings.AskExcludeReason, !ask);
}

// Creates no application object. The settings tests run with plain QObject test slots and file
// access only.
QTEST_APPLESS_MAIN(TestCardSettings)
#include "tst_card_settings.moc"
