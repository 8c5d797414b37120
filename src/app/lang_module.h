#pragma once
// The language module: reads the language the chromatography data system keeps ("Lang" under
// Software\Orvenda\VantelorWin: 1 Russian, 2 English) once at start and switches the texts of
// Qt's own windows (print, preview, file dialogs) to it. The program's own windows stay Russian.

#include <QString>

#include <memory>

class QTranslator;
class SettingsStore;

class TLangModule
{
public:
    // userStore/machineStore: where "Lang" is looked for, the user's first; null: the user's
    // own and the machine's settings of the key.
    explicit TLangModule(std::unique_ptr<SettingsStore> userStore = nullptr,
                         std::unique_ptr<SettingsStore> machineStore = nullptr);
    ~TLangModule();
    TLangModule(const TLangModule &) = delete;
    TLangModule &operator=(const TLangModule &) = delete;

    void ReadFromReg();
    void ReloadLanguage();

    int LangCode = 1;

private:
    std::unique_ptr<SettingsStore> m_user;
    std::unique_ptr<SettingsStore> m_machine;
    std::unique_ptr<QTranslator> m_translator;
};
