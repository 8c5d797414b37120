#pragma once
// Settings that live as long as their store: nothing is written anywhere, and a killed run
// leaves nothing behind. For card modules that must never touch the user's settings (the
// command-line tool, the card overview).

#include "card/settings_store.h"

#include <QVariantMap>

class MemorySettingsStore : public SettingsStore
{
public:
    MemorySettingsStore() : SettingsStore(ProgramSettingsKey()) {}
    bool OpenKey(bool) override { return true; }
    void CloseKey() override {}
    bool ValueExists(const QString &name) const override { return m_values.contains(name); }
    int ReadInteger(const QString &name, bool *ok) const override
    {
        const QVariant v = m_values.value(name);
        *ok = v.typeId() == QMetaType::Int;
        return *ok ? v.toInt() : 0;
    }
    bool ReadBool(const QString &name, bool *ok) const override
    {
        const int v = ReadInteger(name, ok);
        return *ok && v != 0;
    }
    QString ReadString(const QString &name, bool *ok) const override
    {
        const QVariant v = m_values.value(name);
        *ok = v.typeId() == QMetaType::QString;
        return *ok ? v.toString() : QString();
    }
    void WriteInteger(const QString &name, int value) override { m_values.insert(name, value); }
    void WriteBool(const QString &name, bool value) override
    {
        m_values.insert(name, value ? 1 : 0);
    }
    void WriteString(const QString &name, const QString &value) override
    {
        m_values.insert(name, value);
    }

private:
    QVariantMap m_values;
};
