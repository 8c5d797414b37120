// Reading and writing the program settings in the settings store.

#include "card/card_data_module.h"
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

QString TCardDataModule::ReadProgramSettings()
{
    if (!Reg || !Reg->OpenKey(true))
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
        bool read = readOrCreate(*Reg, name, item.kind, item.field, &created);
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
    if (Reg->ValueExists(QStringLiteral("RecentCards"))) {
        bool ok = false;
        const QString text = Reg->ReadString(QStringLiteral("RecentCards"), &ok);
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
    if (Reg->ValueExists(QStringLiteral("AskExcludeReason"))) {
        bool ok = false;
        const bool ask = Reg->ReadBool(QStringLiteral("AskExcludeReason"), &ok);
        if (ok)
            AskExcludeReason = ask;
    }
    if (Reg->ValueExists(QStringLiteral("OverviewSources"))) {
        bool ok = false;
        const QString text = Reg->ReadString(QStringLiteral("OverviewSources"), &ok);
        if (ok)
            OverviewSources = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    if (Reg->ValueExists(QStringLiteral("OverviewAtStart"))) {
        bool ok = false;
        const bool atStart = Reg->ReadBool(QStringLiteral("OverviewAtStart"), &ok);
        if (ok)
            OverviewAtStart = atStart;
    }
    Reg->CloseKey();
    return error;
}

void TCardDataModule::WriteProgramSettings()
{
    if (!Reg || !Reg->OpenKey(true))
        return;
    Reg->WriteInteger(QStringLiteral("FloatFormat"), FloatFormat);
    Reg->WriteInteger(QStringLiteral("StartAction"), StartAction);
    Reg->WriteString(QStringLiteral("LastCardFileName"), LastCardFileName);
    // The folder and file of the last chromatogram chosen, so the next run starts there.
    Reg->WriteString(QStringLiteral("LastChromFileName"), LastChromFileName);
    Reg->WriteString(QStringLiteral("LastChromDir"), LastChromDir);
    Reg->WriteBool(QStringLiteral("AutoReload"), AutoReload);
    Reg->WriteBool(QStringLiteral("AutoCalc"), AutoCalc);
    Reg->WriteString(QStringLiteral("AnalystName"), AnalystName);
    Reg->WriteBool(QStringLiteral("CheckSpecialCauses"), CheckSpecialCauses);
    Reg->WriteInteger(QStringLiteral("SpecialCauseCriteria"), SpecialCauseMask);
    Reg->WriteString(QStringLiteral("RecentCards"), RecentCards.join(QLatin1Char('\n')));
    Reg->WriteBool(QStringLiteral("AskExcludeReason"), AskExcludeReason);
    Reg->WriteString(QStringLiteral("OverviewSources"), OverviewSources.join(QLatin1Char('\n')));
    Reg->WriteBool(QStringLiteral("OverviewAtStart"), OverviewAtStart);
    Reg->CloseKey();
}

void TCardDataModule::AddRecentCard(const QString &AFileName)
{
    // A name with a line break could not be kept in the one-per-line value.
    if (AFileName.isEmpty() || AFileName.contains(QLatin1Char('\n')))
        return;
    RecentCards.removeAll(AFileName);
    RecentCards.prepend(AFileName);
    while (RecentCards.size() > MaxRecentCards)
        RecentCards.removeLast();
}
