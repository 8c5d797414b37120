// The language of Qt's own windows, read from the chromatography system's "Lang" setting.

#include "app/lang_module.h"
#include "card/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A store whose every read fails, like a registry key that cannot be read.
class BrokenStore : public SettingsStore
{
public:
    using SettingsStore::SettingsStore;
    // The store reports that the value exists, so the reader goes on to ReadInteger instead of
    // treating the key as absent; each integer read then fails through ok.
    bool ValueExists(const QString &) const override { return true; }
    int ReadInteger(const QString &, bool *ok) const override
    {
        *ok = false;
        return 0;
    }
};

// Lang is written only for a valid QVariant, so an invalid one leaves the key missing. The
// QSettings object is destroyed at the end of its block, which writes the file before the
// SettingsStore reads it.
std::unique_ptr<SettingsStore> store(const QString &file, const QVariant &lang)
{
    if (lang.isValid()) {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("Lang"), lang);
    }
    return std::make_unique<SettingsStore>(QStringLiteral("Software\\Orvenda\\VantelorWin"), file);
}

} // namespace

class TestReportLanguage : public QObject
{
    Q_OBJECT

private slots:
    void langCode_data();
    void langCode();
    void unreadableUserValueFallsBackToMachine();
    void neverWritesLang();
    void qtDialogsFollowTheLanguage();
};

void TestReportLanguage::langCode_data()
{
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<QVariant>("machine");
    QTest::addColumn<int>("expected");

    // An invalid QVariant makes store() write nothing, so these rows model a missing setting
    // rather than an empty one.
    const QVariant none;
    // clang-format off
    QTest::newRow("nothing anywhere")         << none              << none          << 1;
    QTest::newRow("user English")             << QVariant(2)       << none          << 2;
    QTest::newRow("user Russian")             << QVariant(1)       << QVariant(2)   << 1;
    QTest::newRow("machine English")          << none              << QVariant(2)   << 2;
    QTest::newRow("user wins over machine")   << QVariant(2)       << QVariant(1)   << 2;
    // Code 7 is not taken as given: with no machine value the result falls back to 1.
    QTest::newRow("other code")               << QVariant(7)       << none          << 1;
    QTest::newRow("not a number")             << QVariant(QStringLiteral("en")) << none << 1;
    // A value that is not a number is skipped, and the machine value 2 is used, unlike the row
    // above, where the fallback is 1.
    QTest::newRow("not a number, machine 2")  << QVariant(QStringLiteral("en")) << QVariant(2) << 2;
    // clang-format on
}

void TestReportLanguage::langCode()
{
    QFETCH(QVariant, user);
    QFETCH(QVariant, machine);
    QFETCH(int, expected);

    // Each data row gets its own temporary directory, so no row sees another row's INI files.
    QTemporaryDir dir;
    TLangModule lang(store(dir.filePath(QStringLiteral("user.ini")), user),
                     store(dir.filePath(QStringLiteral("machine.ini")), machine));
    QCOMPARE(lang.LangCode, expected);
}

void TestReportLanguage::unreadableUserValueFallsBackToMachine()
{
    QTemporaryDir dir;
    TLangModule lang(std::make_unique<BrokenStore>(QStringLiteral("Software\\Orvenda\\VantelorWin"),
                                                   dir.filePath(QStringLiteral("u.ini"))),
                     store(dir.filePath(QStringLiteral("m.ini")), QVariant(2)));
    // Only the user store is broken here, so the machine value 2 decides; with both stores broken
    // the code falls back to 1.
    QCOMPARE(lang.LangCode, 2);
    TLangModule broken(
        std::make_unique<BrokenStore>(QStringLiteral("Software\\Orvenda\\VantelorWin"),
                                      dir.filePath(QStringLiteral("u2.ini"))),
        std::make_unique<BrokenStore>(QStringLiteral("Software\\Orvenda\\VantelorWin"),
                                      dir.filePath(QStringLiteral("m2.ini"))));
    QCOMPARE(broken.LangCode, 1);
}

void TestReportLanguage::neverWritesLang()
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user.ini"));
    {
        TLangModule lang(store(user, QVariant()),
                         store(dir.filePath(QStringLiteral("m.ini")), QVariant()));
        QCOMPARE(lang.LangCode, 1);
    }
    // Reading and falling back must leave the user file without a Lang key, even after the module
    // has been destroyed.
    QVERIFY(!QSettings(user, QSettings::IniFormat).contains(QStringLiteral("Lang")));
}

void TestReportLanguage::qtDialogsFollowTheLanguage()
{
    // The check depends on Qt's installed translation files, so it is skipped where the Russian
    // one is absent.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_ru.qm")))
        QSKIP("Qt's Russian translations are not installed");
    QTemporaryDir dir;
    const QString source = QStringLiteral("Print Preview");
    {
        TLangModule russian(store(dir.filePath(QStringLiteral("r.ini")), QVariant(1)),
                            store(dir.filePath(QStringLiteral("rm.ini")), QVariant()));
        const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print Preview");
        QVERIFY2(text != source, qPrintable(text));
        // Differing from the source text is not enough: the text must also contain Cyrillic
        // letters, which shows that code 1 loaded the Russian translation.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))));
    }
    {
        TLangModule english(store(dir.filePath(QStringLiteral("e.ini")), QVariant(2)),
                            store(dir.filePath(QStringLiteral("em.ini")), QVariant()));
        // With code 2 the lookup returns the source text unchanged.
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), source);
    }
    // The module removes its translation when it goes.
    QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), source);
}

// The tests need only QCoreApplication, which translate and the settings use, and no GUI.
QTEST_GUILESS_MAIN(TestReportLanguage)
#include "tst_report_language.moc"
