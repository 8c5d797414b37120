#include "card/settings_store.h"

#include <QSettings>
#include <QStringList>

namespace {

// "Software\Orvenda\VantelorControlCard" -> ("Orvenda", "VantelorControlCard");
// "Software\Tallyrix" -> ("Tallyrix", "Tallyrix").
std::pair<QString, QString> orgAndApp(const QString &keyPath)
{
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() &&
        parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return {QStringLiteral("Tallyrix"), QStringLiteral("Tallyrix")};
    const QString org = parts.first();
    const QString app = parts.size() > 1 ? parts.mid(1).join(QLatin1Char('_')) : org;
    return {org, app};
}

// The Windows registry keeps the type of each value; INI files keep text only.
bool keepsValueTypes(const QString &iniFile)
{
#ifdef Q_OS_WIN
    return iniFile.isEmpty();
#else
    Q_UNUSED(iniFile);
    return false;
#endif
}

} // namespace

SettingsStore::SettingsStore(const QString &keyPath, const QString &iniFile, Scope scope)
    : m_keyPath(keyPath), m_iniFile(iniFile), m_scope(scope)
{}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::OpenKey(bool canCreate)
{
    Q_UNUSED(canCreate); // QSettings creates the key on first write
    if (m_settings)
        return true;
    if (!m_iniFile.isEmpty()) {
        m_settings = std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    } else {
#ifdef Q_OS_WIN
        const QString root = m_scope == Scope::Machine ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                                       : QStringLiteral("HKEY_CURRENT_USER\\");
        m_settings = std::make_unique<QSettings>(root + m_keyPath, QSettings::NativeFormat);
#else
        const auto [org, app] = orgAndApp(m_keyPath);
        m_settings = std::make_unique<QSettings>(
            QSettings::IniFormat,
            m_scope == Scope::Machine ? QSettings::SystemScope : QSettings::UserScope, org, app);
#endif
    }
    if (m_settings->status() == QSettings::AccessError) {
        m_settings.reset();
        return false;
    }
    return true;
}

void SettingsStore::CloseKey()
{
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
}

bool SettingsStore::ValueExists(const QString &name) const
{
    return m_settings && m_settings->contains(name);
}

int SettingsStore::ReadInteger(const QString &name, bool *ok) const
{
    bool good = false;
    int result = 0;
    if (m_settings) {
        const QVariant v = m_settings->value(name);
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt ||
            v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong) {
            const qlonglong wide = v.toLongLong(&good);
            good = good && wide >= std::numeric_limits<int>::min() &&
                   wide <= std::numeric_limits<unsigned int>::max();
            result = static_cast<int>(static_cast<unsigned int>(wide));
        } else if (v.typeId() == QMetaType::QString && !keepsValueTypes(m_iniFile)) {
            // INI files keep no types: an integer value is text that parses as one. In the
            // registry a string is a string, whatever it holds.
            result = v.toString().trimmed().toInt(&good);
        }
    }
    if (ok)
        *ok = good;
    return good ? result : 0;
}

bool SettingsStore::ReadBool(const QString &name, bool *ok) const
{
    return ReadInteger(name, ok) != 0;
}

QString SettingsStore::ReadString(const QString &name, bool *ok) const
{
    bool good = false;
    QString result;
    if (m_settings) {
        const QVariant v = m_settings->value(name);
        if (v.typeId() == QMetaType::QString) {
            good = true;
            result = v.toString();
        } else if (v.typeId() == QMetaType::QStringList) {
            // QSettings reads an INI value with a bare comma as a list; it is still text.
            good = true;
            result = v.toStringList().join(QLatin1Char(','));
        }
    }
    if (ok)
        *ok = good;
    return result;
}

void SettingsStore::WriteInteger(const QString &name, int value)
{
    if (m_settings) {
        m_settings->setValue(name, value);
        m_settings->sync(); // no lazy writing: each write reaches the store at once
    }
}

void SettingsStore::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void SettingsStore::WriteString(const QString &name, const QString &value)
{
    if (m_settings) {
        m_settings->setValue(name, value);
        m_settings->sync();
    }
}

QVariant SettingsStore::ReadValue(const QString &name) const
{
    return m_settings ? m_settings->value(name) : QVariant();
}

void SettingsStore::WriteValue(const QString &name, const QVariant &value)
{
    if (m_settings) {
        m_settings->setValue(name, value);
        m_settings->sync();
    }
}

QString SettingsStore::defaultLocation(const QString &keyPath)
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
#else
    const auto [org, app] = orgAndApp(keyPath);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, org, app).fileName();
#endif
}
