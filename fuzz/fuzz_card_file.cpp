// libFuzzer target: any bytes as a card file. Loading must fail cleanly or give a card that
// saves, loads again and saves into the same file.

#include "card/card_data_module.h"
#include "card/settings_store.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

TCardDataModule &module()
{
    static QTemporaryDir dir;
    static TCardDataModule card(std::make_unique<SettingsStore>(
        QStringLiteral("Software\\Tallyrix"), dir.filePath(QStringLiteral("s.ini"))));
    return card;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TCardDataModule &card = module();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    if (!card.LoadXMLFromBytes(bytes, QStringLiteral("fuzz.crd2"), &error)) {
        if (!error.startsWith(QStringLiteral("Ошибка при загрузке файла карты fuzz.crd2\n")))
            std::abort();
        return 0;
    }
    const QByteArray saved = card.SaveXMLToBytes();
    if (!card.LoadXMLFromBytes(saved, QStringLiteral("again.crd2"), &error))
        std::abort(); // what was loaded must save into a file that loads
    // ... and that file holds all of it: saved again, it is the same file (exclusion notes too).
    if (card.SaveXMLToBytes() != saved)
        std::abort();
    return 0;
}
