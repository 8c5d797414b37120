/*
 * Decides the language of Qt's own texts and installs the matching Qt base translation. The
 * constructor supplies default stores when none are given and runs DataModuleCreate. That starts
 * from Russian, reads the stored code and then calls ReloadLanguage. The module owns the installed
 * translator and removes it from the application before replacing or destroying it.
 */
#include "reports/lang_module.h"

#include "card/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString LangKey = QStringLiteral("Software\\Orvenda\\VantelorWin");
const QString LangValue = QStringLiteral("Lang");

// Looks for "Lang" in one store: true when found (the code is then in *code). A value that
// cannot be read as an integer counts as Russian and the search goes on.
bool readLang(SettingsStore &store, int *code)
{
    // A key that cannot be opened counts as not found and leaves *code as it was.
    if (!store.OpenKey(false))
        return false;
    bool found = false;
    if (store.ValueExists(LangValue)) {
        bool ok = false;
        const int value = store.ReadInteger(LangValue, &ok);
        // An unreadable value sets Russian but still reports not found, so the machine store is
        // read next and a valid value there wins.
        if (ok) {
            *code = value;
            found = true;
        } else {
            *code = TLangModule::Russian;
        }
    }
    store.CloseKey();
    return found;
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
    DataModuleCreate();
}

TLangModule::~TLangModule()
{
    // Removal comes first because the unique_ptr deletes the translator right after this body.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void TLangModule::DataModuleCreate()
{
    LangCode = Russian;
    ReadFromReg();
    ReloadLanguage();
}

void TLangModule::ReadFromReg()
{
    int code = LangCode;
    // The machine store is read only when the user store has no readable value.
    if (readLang(*m_user, &code) || readLang(*m_machine, &code)) {
        LangCode = code;
        return;
    }
    // code is the value held before the search, or Russian when a stored value could not be read.
    LangCode = code; // Russian again if a value could not be read
}

QString TLangModule::LanguageName() const
{
    return LangCode == English ? QStringLiteral("Eng") : QStringLiteral("Rus");
}

QString TLangModule::QtTranslationFile(int langCode)
{
    const QString name =
        langCode == English ? QStringLiteral("qtbase_en.qm") : QStringLiteral("qtbase_ru.qm");
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(name);
}

void TLangModule::ReloadLanguage()
{
    // Codes other than 1 and 2 fall back to Russian, so LanguageName and the file chosen agree; 3,
    // for example, becomes 1.
    if (LangCode != Russian && LangCode != English)
        LangCode = Russian;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_translationFile.clear();
    auto translator = std::make_unique<QTranslator>();
    const QString file = QtTranslationFile(LangCode);
    // When the file does not load, no translator is installed, the old one is already removed and
    // TranslationFile reports empty.
    if (!translator->load(file))
        return; // Qt's own English texts stay
    m_translationFile = file;
    // Without an application object the translator is kept but not installed, while
    // TranslationFile still names the file.
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
}
