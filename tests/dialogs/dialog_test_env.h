#pragma once
// A card data module on a throw-away settings file, with its own chromatogram module, for the
// dialog tests.

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

struct TDialogTestEnv
{
    QTemporaryDir dir;
    TChromModule chrom;
    std::unique_ptr<TCardDataModule> card;

    TDialogTestEnv()
    {
        chrom.AllowErrorMessages = false;
        card = std::make_unique<TCardDataModule>(
            std::make_unique<SettingsStore>(QStringLiteral("Software\\Tallyrix"), iniFile()));
        card->setChromModule(&chrom);
        // Number texts of the tests are written with a point; tests of the comma set their own.
        card->FormatLocale = QLocale::c();
    }
    QString iniFile() const { return dir.filePath(QStringLiteral("s.ini")); }
};

// A named child widget; fails the test when there is none.
template <typename T> T *child(const QWidget &AParent, const char *AName)
{
    T *w = AParent.findChild<T *>(QString::fromLatin1(AName));
    if (!w)
        qFatal("no widget %s", AName);
    return w;
}
