#pragma once
// The language module: reads the language of the chromatography data system ("Lang" under
// Software\Orvenda\VantelorWin, the user's key first, then the machine's) and switches the texts
// of Qt's own windows (print, preview, file dialogs) to Russian or English. The program's own
// windows and report forms stay Russian.

#include <QString>

#include <memory>

class QTranslator;
class SettingsStore;

class TLangModule
{
public:
    static constexpr int Russian = 1;
    static constexpr int English = 2;

    // Runs DataModuleCreate. Without stores the chromatography system's key is read from the
    // user's and the machine's settings; tests pass stores of their own.
    explicit TLangModule(std::unique_ptr<SettingsStore> userStore = nullptr,
                         std::unique_ptr<SettingsStore> machineStore = nullptr);
    ~TLangModule();
    TLangModule(const TLangModule &) = delete;
    TLangModule &operator=(const TLangModule &) = delete;

    void ReadFromReg();
    void ReloadLanguage();

    int LangCode = Russian;
    // The dispatcher's language: "Rus" or "Eng".
    QString LanguageName() const;
    // The Qt translation file installed by the last ReloadLanguage, empty when none could be.
    QString TranslationFile() const { return m_translationFile; }

    static QString QtTranslationFile(int langCode);

private:
    void DataModuleCreate();

    std::unique_ptr<SettingsStore> m_user;
    std::unique_ptr<SettingsStore> m_machine;
    std::unique_ptr<QTranslator> m_translator;
    QString m_translationFile;
};
