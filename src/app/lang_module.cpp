/*
 * Reads an integer language code from a user store, falling back to a machine store, and keeps it
 * as LangCode; the code is 1 when neither store gives a valid integer. ReloadLanguage installs
 * Qt's Russian translation for code 1 and none for code 2, removing any translator it installed
 * before. The destructor removes the translator only while an application object still exists.
 */
#include "app/lang_module.h"

#include "card/settings_store.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString LangKey = QStringLiteral("Software\\Orvenda\\VantelorWin");

// "Lang" from one store, when it holds an integer.
bool readLang(SettingsStore *store, int *code)
{
    // A missing store, a key that will not open or an absent value gives false, so the caller
    // tries the next store.
    if (!store || !store->OpenKey(false) || !store->ValueExists(QStringLiteral("Lang")))
        return false;
    bool ok = false;
    const int value = store->ReadInteger(QStringLiteral("Lang"), &ok);
    store->CloseKey();
    if (!ok)
        return false; // a value that is no integer counts as an error: Russian
    *code = value;
    return true;
}

} // namespace

TLangModule::TLangModule(std::unique_ptr<SettingsStore> userStore,
                         std::unique_ptr<SettingsStore> machineStore)
    : m_user(std::move(userStore)), m_machine(std::move(machineStore))
{
    if (!m_user)
        m_user = std::make_unique<SettingsStore>(LangKey);
    if (!m_machine)
        m_machine =
            std::make_unique<SettingsStore>(LangKey, QString(), SettingsStore::Scope::Machine);
    // ReadFromReg must run before ReloadLanguage, which acts on the code it leaves.
    LangCode = 1;
    ReadFromReg();
    ReloadLanguage();
}

TLangModule::~TLangModule()
{
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
}

void TLangModule::ReadFromReg()
{
    int code = 1;
    if (readLang(m_user.get(), &code) || readLang(m_machine.get(), &code))
        LangCode = code;
    else
        LangCode = 1;
}

void TLangModule::ReloadLanguage()
{
    // Any other code, such as 0 or 3, is treated as 1.
    if (LangCode != 1 && LangCode != 2)
        LangCode = 1;
    // Without an application object no translator can be installed, so only the code is
    // normalised.
    if (!QCoreApplication::instance())
        return;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // Qt's own windows speak English unless given their Russian texts.
    if (LangCode == 1) {
        auto translator = std::make_unique<QTranslator>();
        // If the file cannot be loaded, no translator is kept and Qt's windows stay in English.
        if (translator->load(QStringLiteral("qtbase_ru"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
}
