#pragma once
// Registry-like settings access on QSettings: a key path such as "Software\Tallyrix" is the
// native registry key on Windows and an INI file elsewhere (organisation and application taken
// from the key path). Values keep the names and meanings the program has always used.

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The key of the program's own settings ("Software\\Tallyrix": the registry key on Windows,
// the INI file's organisation elsewhere).
inline QString ProgramSettingsKey()
{
    return QStringLiteral("Software\\Tallyrix");
}

class SettingsStore
{
public:
    // The current user's key (HKEY_CURRENT_USER) or the machine's (HKEY_LOCAL_MACHINE).
    enum class Scope
    {
        User,
        Machine
    };

    // keyPath: "Software\\Company[\\Application]". iniFile: when not empty, the settings live in
    // that INI file instead (tests, portable use).
    explicit SettingsStore(const QString &keyPath, const QString &iniFile = {},
                           Scope scope = Scope::User);
    virtual ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString keyPath() const { return m_keyPath; }
    QString iniFile() const { return m_iniFile; }

    // The accessors are virtual so that tests can watch the order of reads and writes.
    // Opens the key, creating it when allowed; false when it cannot be opened.
    virtual bool OpenKey(bool canCreate = true);
    // Writes reach the store here (or when the store goes), all in one write of the store.
    virtual void CloseKey();
    bool isOpen() const { return m_settings != nullptr; }

    virtual bool ValueExists(const QString &name) const;
    // Reads fail (ok = false) when the stored value has the wrong type for the request.
    virtual int ReadInteger(const QString &name, bool *ok) const;
    virtual bool ReadBool(const QString &name, bool *ok) const; // an integer, non-zero is true
    virtual QString ReadString(const QString &name, bool *ok) const;
    virtual void WriteInteger(const QString &name, int value);
    virtual void WriteBool(const QString &name, bool value);
    virtual void WriteString(const QString &name, const QString &value);
    // Raw access for values that are not plain integers or strings (window placement).
    QVariant ReadValue(const QString &name) const;
    void WriteValue(const QString &name, const QVariant &value);

    // Where the user's settings of a key path live on this platform (for messages and tests).
    static QString defaultLocation(const QString &keyPath);

private:
    QString m_keyPath;
    QString m_iniFile;
    Scope m_scope = Scope::User;
    std::unique_ptr<QSettings> m_settings;
};
