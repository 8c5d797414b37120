// libFuzzer target: any bytes as the INI file of the program settings. Reading must end with the
// values or a type message, never crash, keep every text within what the file holds, and what
// the module writes back must read back unchanged. The values read are then used as the program
// uses them (number text, special-cause mask).

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "card/special_causes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir &folder()
{
    // A memory-backed folder where there is one: each input is written and read as a file.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz-settings-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz-settings-XXXXXX"));
    return dir;
}

} // namespace

#define check(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz_settings: %s (line %d)\n", #cond, __LINE__);                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace {

// What the module writes reads back as it was.
void checkRoundTrip(TCardDataModule &card)
{
    const int floatFormat = card.Settings.FloatFormat;
    const int startAction = card.Settings.StartAction;
    const QString lastCard = card.Settings.LastCardFileName;
    const bool autoReload = card.Settings.AutoReload;
    const bool autoCalc = card.Settings.AutoCalc;
    const bool checkCauses = card.Settings.CheckSpecialCauses;
    const int mask = card.Settings.SpecialCauseMask;
    const QStringList recent = card.Settings.RecentCards;
    card.WriteProgramSettings();
    card.Settings.FloatFormat = ~floatFormat;
    card.Settings.StartAction = ~startAction;
    card.Settings.LastCardFileName = QStringLiteral("?");
    card.Settings.AutoReload = !autoReload;
    card.Settings.AutoCalc = !autoCalc;
    card.Settings.CheckSpecialCauses = !checkCauses;
    card.Settings.SpecialCauseMask = ~mask;
    card.Settings.RecentCards = QStringList{QStringLiteral("?")};
    const QString again = card.ReadProgramSettings();
    // The two values the module reads but does not write may still be of the wrong type.
    check(again.isEmpty() || again == QStringLiteral("Invalid data type for 'LastChromFileName'") ||
          again == QStringLiteral("Invalid data type for 'LastChromDir'"));
    if (again.isEmpty()) {
        check(card.Settings.FloatFormat == floatFormat && card.Settings.StartAction == startAction);
        check(card.Settings.LastCardFileName == lastCard && card.Settings.AutoReload == autoReload);
        check(card.Settings.AutoCalc == autoCalc &&
              card.Settings.CheckSpecialCauses == checkCauses);
        check(card.Settings.SpecialCauseMask == mask);
        check(card.Settings.RecentCards == recent);
    } else {
        // The reading stopped before the last five values.
        check(card.Settings.FloatFormat == floatFormat && card.Settings.StartAction == startAction);
        check(card.Settings.LastCardFileName == lastCard);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // QSettings keeps parsed files in a cache keyed by name, size and modification time: one
    // name for every input (so that the cache does not grow) with a time of its own (so that
    // each input is parsed afresh).
    static qint64 counter = 0;
    const QString path = folder().filePath(QStringLiteral("s.ini"));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
        check(f.setFileTime(QDateTime::fromSecsSinceEpoch(++counter, Qt::UTC),
                            QFileDevice::FileModificationTime));
    }
    bool refused = false;
    {
        // The constructor reads the settings (ReadProgramSettings) and adds missing values; the
        // destructor writes them back.
        TCardDataModule card(
            std::make_unique<SettingsStore>(QStringLiteral("Software\\Tallyrix"), path));
        const auto bounded = [size](const QString &text) {
            return std::size_t(text.size()) <= size;
        };
        check(card.SettingsReadError.isEmpty() ||
              card.SettingsReadError.startsWith(QStringLiteral("Invalid data type for '")));
        check(bounded(card.Settings.LastCardFileName) && bounded(card.Settings.LastChromFileName) &&
              bounded(card.Settings.LastChromDir));
        check(card.Settings.RecentCards.size() <= TProgramSettings::MaxRecentCards);
        for (const QString &name : card.Settings.RecentCards)
            check(bounded(name) && !name.isEmpty() && !name.contains(QLatin1Char('\n')));

        // Whatever was read is used: number text in every format, the criteria mask.
        // A code outside -1 … 10 gives empty texts, as the number format table has it.
        const bool known = card.Settings.FloatFormat >= -1 && card.Settings.FloatFormat <= 10;
        for (const double v : {0.0, -1.5, 1234.5678, 1e300, -3e-300})
            check(card.FormatValue(v).isEmpty() != known);
        card.SourceData.CardType = TCardType::cardttypeX;
        card.SourceData.SubGroupCount = 3;
        card.SourceData.MeasureCount = 2;
        card.Calc();
        (void)FindSpecialCauses(card, static_cast<unsigned>(card.Settings.SpecialCauseMask));

        // A file the store refuses (one that may hold values Qt decodes through QDataStream)
        // is neither read nor written: the defaults stay and the file is left as it is.
        SettingsStore *store = card.settingsStore();
        const bool opened = store->OpenKey();
        store->CloseKey();
        if (!opened) {
            check(card.Settings.FloatFormat == 2 && card.Settings.StartAction == 1 &&
                  card.Settings.LastCardFileName.isEmpty());
            refused = true;
        } else {
            checkRoundTrip(card);
        }
    }
    if (refused) {
        QFile f(path);
        check(f.open(QIODevice::ReadOnly));
        check(f.readAll() ==
              QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    }
    QFile::remove(path);
    return 0;
}
