// libFuzzer target: any bytes as an old binary card. The import must refuse cleanly or give a
// card that saves into a card file that loads.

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
    if (!card.ImportOldCardFromBytes(bytes, &error)) {
        if (!error.startsWith(QStringLiteral("Ошибка при импорте файла карты\n")))
            std::abort();
        return 0;
    }
    if (!card.LoadXMLFromBytes(card.SaveXMLToBytes(), QStringLiteral("imported.crd2"), &error))
        std::abort();
    return 0;
}
