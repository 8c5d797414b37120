#include "card/settings_store.h"

#include <QByteArrayView>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <cstring>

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

// An INI file larger than this is no settings file of ours; it is not opened.
constexpr qint64 kMaxIniBytes = 1 << 20;

int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Whether Qt may decode a value of the INI text through QDataStream. Qt does so for a value (or
// a list item) that reads "@Variant(…)" or "@DateTime(…)", and QDataStream of Qt 6.4 sizes a
// list from the count it reads: a damaged file could ask for gigabytes and stop the program.
// The program never writes such values (numbers and texts, byte arrays as "@ByteArray(…)"), so
// the test errs on the safe side: a "@" at the start of a value or item that is not one of the
// plain forms counts, looked for through quotes and blanks, and an escape that may stand for
// "@" counts too (Qt drops unknown escapes and reads hex and octal ones of any length).
bool mayHoldSerializedValue(QByteArrayView AText)
{
    static constexpr QByteArrayView plain[] = {"@",     "ByteArray(", "String(",  "Rect(",
                                               "Size(", "Point(",     "Invalid()"};
    const qsizetype n = AText.size();
    bool atStart = true; // at the start of a line, a value or a list item
    qsizetype i = 0;
    while (i < n) {
        const char c = AText[i];
        if (c == '\n' || c == '\r' || c == '=' || c == ',') {
            atStart = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '"') {
            ++i;
        } else if (c == '\\') {
            const char e = i + 1 < n ? AText[i + 1] : '\0';
            const int base = (e == 'x' || e == 'X') ? 16 : (e >= '0' && e <= '7') ? 8 : 0;
            if (base == 0) {
                // One character that is no "@" (the value no longer starts here), or a line
                // continuation or an unknown escape, which Qt drops.
                if (e != '\0' && std::strchr("abfnrtv\"'?\\", e))
                    atStart = false;
                i += 2;
                continue;
            }
            const qsizetype first = base == 16 ? i + 2 : i + 1;
            qsizetype j = first;
            unsigned value = 0;
            for (; j < n && digitValue(AText[j], base) >= 0; ++j) {
                if (value <= 0xFFFF)
                    value = value * unsigned(base) + unsigned(digitValue(AText[j], base));
                if (atStart && value == '@')
                    return true;
            }
            // An escaped character other than "@" starts the value: a "@" after it is text.
            if (j > first)
                atStart = false;
            i = j;
        } else if (c == '@' && atStart) {
            const QByteArrayView rest = AText.sliced(i + 1);
            qsizetype skip = -1;
            for (const QByteArrayView form : plain) {
                if (rest.startsWith(form)) {
                    skip = form.size();
                    break;
                }
            }
            if (skip < 0)
                return true;
            i += 1 + skip;
            atStart = false;
        } else {
            atStart = false;
            ++i;
        }
    }
    return false;
}

// Whether the INI file may be given to QSettings: missing, or of a settings file's size and
// holding no value that Qt decodes through QDataStream.
bool iniFileIsSafe(const QString &APath)
{
    QFile f(APath);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return true; // QSettings cannot read it either
    if (f.size() > kMaxIniBytes)
        return false;
    return !mayHoldSerializedValue(f.read(kMaxIniBytes + 1));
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
    // QSettings reads the file now but decodes its values only when they are asked for, so a
    // damaged file is still refused here: the settings keep their defaults and the file stays
    // as it is.
    if (m_settings->format() == QSettings::IniFormat && !iniFileIsSafe(m_settings->fileName())) {
        m_settings.reset();
        return false;
    }
    return true;
}

// Writes reach the store when the key is closed, all at once: each write of the file is a safe
// save of the whole file, and the program writes its settings a dozen at a time.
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
