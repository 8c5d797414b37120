// libFuzzer target: any bytes as a card file. Loading must fail cleanly or give a card that
// saves and loads again.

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
    if (!card.LoadXMLFromBytes(card.SaveXMLToBytes(), QStringLiteral("again.crd2"), &error))
        std::abort(); // what was loaded must save into a file that loads
    return 0;
}
