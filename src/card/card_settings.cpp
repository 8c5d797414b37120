// Reading and writing the program settings in the settings store.

#include "card/card_data_module.h"
#include "card/settings_store.h"

namespace {

enum class Kind { Integer, Boolean, Text };

// Reads one value into its field, or writes the field's current value when it is missing.
// False when the stored value has the wrong type.
bool readOrCreate(SettingsStore &reg, const QString &name, Kind kind, void *field)
{
    if (!reg.ValueExists(name)) {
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
        // Added later than the seven above, so read after them: a store of an older version
        // reads as before and gains the two values with their defaults.
        {"CheckSpecialCauses", Kind::Boolean, &CheckSpecialCauses},
        {"SpecialCauseCriteria", Kind::Integer, &SpecialCauseMask},
    };
    QString error;
    for (const Item &item : items) {
        const QString name = QString::fromLatin1(item.name);
        if (!readOrCreate(*Reg, name, item.kind, item.field)) {
            // The reading stops here: the values after it keep their defaults for this run.
            error = QStringLiteral("Invalid data type for '%1'").arg(name);
            break;
        }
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
    Reg->WriteBool(QStringLiteral("AutoReload"), AutoReload);
    Reg->WriteBool(QStringLiteral("AutoCalc"), AutoCalc);
    Reg->WriteBool(QStringLiteral("CheckSpecialCauses"), CheckSpecialCauses);
    Reg->WriteInteger(QStringLiteral("SpecialCauseCriteria"), SpecialCauseMask);
    Reg->CloseKey();
}
