// Reading and writing the program settings in the settings store.

#include "card/program_settings.h"
#include "card/settings_store.h"

namespace {

enum class Kind
{
    Integer,
    Boolean,
    Text
};

// Reads one value into its field, or writes the field's current value when it is missing.
// False when the stored value has the wrong type.
bool readOrCreate(SettingsStore &reg, const QString &name, Kind kind, void *field, bool *created)
{
    *created = !reg.ValueExists(name);
    if (*created) {
        switch (kind) {
        case Kind::Integer:
            reg.WriteInteger(name, *static_cast<int *>(field));
            break;
        case Kind::Boolean:
            reg.WriteBool(name, *static_cast<bool *>(field));
            break;
        case Kind::Text:
            reg.WriteString(name, *static_cast<QString *>(field));
            break;
        }
        return true;
    }
    bool ok = false;
    switch (kind) {
    case Kind::Integer: {
        const int v = reg.ReadInteger(name, &ok);
        if (ok)
            *static_cast<int *>(field) = v;
        break;
    }
    case Kind::Boolean: {
        const bool v = reg.ReadBool(name, &ok);
        if (ok)
            *static_cast<bool *>(field) = v;
        break;
    }
    case Kind::Text: {
        const QString v = reg.ReadString(name, &ok);
        if (ok)
            *static_cast<QString *>(field) = v;
        break;
    }
    }
    return ok;
}

} // namespace

QString TProgramSettings::Read(SettingsStore &AStore)
{
    if (!AStore.OpenKey(true))
        return {};
    struct Item
    {
        const char *name;
        Kind kind;
        void *field;
    };
    const Item items[] = {
        {"FloatFormat", Kind::Integer, &FloatFormat},
        {"StartAction", Kind::Integer, &StartAction},
        {"LastCardFileName", Kind::Text, &LastCardFileName},
        {"LastChromFileName", Kind::Text, &LastChromFileName},
        {"LastChromDir", Kind::Text, &LastChromDir},
        {"AutoReload", Kind::Boolean, &AutoReload},
        {"AutoCalc", Kind::Boolean, &AutoCalc},
        // The analyst's name of the change history (the latest addition), then the two added
        // later than the seven above: a store of an older version reads as before and gains
        // the values it lacks with their defaults.
        {"AnalystName", Kind::Text, &AnalystName},
        {"CheckSpecialCauses", Kind::Boolean, &CheckSpecialCauses},
        {"SpecialCauseCriteria", Kind::Integer, &SpecialCauseMask},
    };
    QStringList errors;
    bool first = true;
    for (const Item &item : items) {
        const QString name = QString::fromLatin1(item.name);
        bool created = false;
        bool read = readOrCreate(AStore, name, item.kind, item.field, &created);
        // A number format the program does not know would blank every number shown.
        if (read && item.field == &FloatFormat && (FloatFormat < -1 || FloatFormat > 10)) {
            FloatFormat = 2;
            read = false;
        }
        // A store without the very first value has never been written by the program.
        if (first)
            FirstStart = created;
        first = false;
        // A value of the wrong type keeps its default for this run (and is written over at the
        // end of it); the values after it are read as usual.
        if (!read)
            errors << QStringLiteral("Invalid data type for '%1'").arg(name);
    }
    const QString error = errors.join(QLatin1Char('\n'));
    // The recent cards come after the program's own values and never stop their reading.
    if (AStore.ValueExists(QStringLiteral("RecentCards"))) {
        bool ok = false;
        const QString text = AStore.ReadString(QStringLiteral("RecentCards"), &ok);
        RecentCards.clear();
        if (ok) {
            for (const QString &name : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (!RecentCards.contains(name) && RecentCards.size() < MaxRecentCards)
                    RecentCards.append(name);
            }
        }
    }
    // Later additions of the same kind: read when present, a value of the wrong type keeps the
    // default and stops nothing.
    if (AStore.ValueExists(QStringLiteral("AskExcludeReason"))) {
        bool ok = false;
        const bool ask = AStore.ReadBool(QStringLiteral("AskExcludeReason"), &ok);
        if (ok)
            AskExcludeReason = ask;
    }
    if (AStore.ValueExists(QStringLiteral("OverviewSources"))) {
        bool ok = false;
        const QString text = AStore.ReadString(QStringLiteral("OverviewSources"), &ok);
        if (ok)
            OverviewSources = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    if (AStore.ValueExists(QStringLiteral("OverviewAtStart"))) {
        bool ok = false;
        const bool atStart = AStore.ReadBool(QStringLiteral("OverviewAtStart"), &ok);
        if (ok)
            OverviewAtStart = atStart;
    }
    AStore.CloseKey();
    return error;
}

void TProgramSettings::Write(SettingsStore &AStore) const
{
    if (!AStore.OpenKey(true))
        return;
    AStore.WriteInteger(QStringLiteral("FloatFormat"), FloatFormat);
    AStore.WriteInteger(QStringLiteral("StartAction"), StartAction);
    AStore.WriteString(QStringLiteral("LastCardFileName"), LastCardFileName);
    // The folder and file of the last chromatogram chosen, so the next run starts there.
    AStore.WriteString(QStringLiteral("LastChromFileName"), LastChromFileName);
    AStore.WriteString(QStringLiteral("LastChromDir"), LastChromDir);
    AStore.WriteBool(QStringLiteral("AutoReload"), AutoReload);
    AStore.WriteBool(QStringLiteral("AutoCalc"), AutoCalc);
    AStore.WriteString(QStringLiteral("AnalystName"), AnalystName);
    AStore.WriteBool(QStringLiteral("CheckSpecialCauses"), CheckSpecialCauses);
    AStore.WriteInteger(QStringLiteral("SpecialCauseCriteria"), SpecialCauseMask);
    AStore.WriteString(QStringLiteral("RecentCards"), RecentCards.join(QLatin1Char('\n')));
    AStore.WriteBool(QStringLiteral("AskExcludeReason"), AskExcludeReason);
    AStore.WriteString(QStringLiteral("OverviewSources"), OverviewSources.join(QLatin1Char('\n')));
    AStore.WriteBool(QStringLiteral("OverviewAtStart"), OverviewAtStart);
    AStore.CloseKey();
}

void TProgramSettings::AddRecentCard(const QString &AFileName)
{
    // A name with a line break could not be kept in the one-per-line value.
    if (AFileName.isEmpty() || AFileName.contains(QLatin1Char('\n')))
        return;
    RecentCards.removeAll(AFileName);
    RecentCards.prepend(AFileName);
    while (RecentCards.size() > MaxRecentCards)
        RecentCards.removeLast();
}
