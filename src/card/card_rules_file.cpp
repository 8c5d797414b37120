// The stages and rules elements of the card file.

#include "card/card_rules_file.h"

#include "card/number_text.h"

#include <algorithm>
#include <cmath>

namespace cardrulesfile {

namespace {

using uncertainty::child;
using uncertainty::textOf;
using uncertainty::TXmlNode;

// Text XML 1.0 can carry, on one line for names and reasons alike.
QString clean(const QString &text)
{
    // Keeps surrogate pairs whole, turns line breaks and tabs into spaces, and drops lone
    // surrogates, other characters below U+0020, U+FFFE and U+FFFF; "a\tb\x01c" becomes "a bc".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c == u'\n' || c == u'\r' || c == u'\t') {
            out += QLatin1Char(' ');
        } else if (!c.isSurrogate() && c.unicode() >= 0x20 && c.unicode() != 0xFFFE &&
                   c.unicode() != 0xFFFF) {
            out += c;
        }
    }
    return out;
}

// Both the card's one-character separator and a comma become a dot, so "1,5" reads as 1.5; on
// empty, unparsable or infinite text *out is left untouched and the caller's default stays.
bool readNumber(const QString &raw, const QString &separator, double *out)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    if (separator.size() == 1)
        text.replace(separator, QStringLiteral("."));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

bool readInteger(const QString &raw, int *out)
{
    bool ok = false;
    // *out is left untouched on failure, so a missing element keeps the caller's value.
    const int value = raw.trimmed().toInt(&ok);
    if (!ok)
        return false;
    *out = value;
    return true;
}

bool readBoolean(const QString &raw, bool *out)
{
    // Accepts true/false in any case or 1/0; anything else returns false and leaves *out as it
    // was.
    const QString text = raw.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == u"1") {
        *out = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == u"0") {
        *out = false;
        return true;
    }
    return false;
}

// One table pairs each element name with its limit member, so writing and reading go through the
// same list in the same order.
struct TLimitField
{
    const char16_t *Name;
    double stages::TLimitSet::*Field;
};
constexpr TLimitField kLimitFields[] = {
    {u"CL", &stages::TLimitSet::CL},         {u"UCL", &stages::TLimitSet::UCL},
    {u"LCL", &stages::TLimitSet::LCL},       {u"UCL_P", &stages::TLimitSet::UCL_P},
    {u"LCL_P", &stages::TLimitSet::LCL_P},   {u"A1Zone", &stages::TLimitSet::A1Zone},
    {u"B1Zone", &stages::TLimitSet::B1Zone}, {u"C1Zone", &stages::TLimitSet::C1Zone},
    {u"A2Zone", &stages::TLimitSet::A2Zone}, {u"B2Zone", &stages::TLimitSet::B2Zone},
    {u"C2Zone", &stages::TLimitSet::C2Zone}, {u"Sigma", &stages::TLimitSet::Sigma},
};

// Patterns, and any value not named above, are written as "patterns"; ReadRules leaves the default
// kind for that text.
QString setName(westgard::TRuleSetKind kind)
{
    switch (kind) {
    case westgard::TRuleSetKind::Westgard:
        return QStringLiteral("westgard");
    case westgard::TRuleSetKind::Custom:
        return QStringLiteral("custom");
    case westgard::TRuleSetKind::Patterns:
        break;
    }
    return QStringLiteral("patterns");
}

} // namespace

void WriteStages(QXmlStreamWriter &xml, const stages::TCardStages &AStages,
                 const QString &ASeparator)
{
    // No stages means no element at all.
    if (AStages.empty())
        return;
    const auto number = [&](const QString &name, double value) {
        // A non-finite number is written as "0" because readNumber rejects infinities, and a
        // fixing with one unreadable limit would be dropped whole on reading.
        xml.writeTextElement(name, std::isfinite(value) ? GeneralNumberText(value, ASeparator)
                                                        : QStringLiteral("0"));
    };
    const auto integer = [&](const QString &name, int value) {
        xml.writeTextElement(name, QString::number(value));
    };
    const auto text = [&](const QString &name, const QString &value) {
        xml.writeTextElement(name, clean(value));
    };
    xml.writeStartElement(StagesElementName());
    for (const stages::TCardStage &stage : AStages.Items) {
        xml.writeStartElement(QStringLiteral("Stage"));
        integer(QStringLiteral("Start"), stage.Start);
        // Optional fields are omitted when empty or 0; reading then leaves their defaults.
        if (!stage.StartReason.isEmpty())
            text(QStringLiteral("StartReason"), stage.StartReason);
        if (stage.StartedAt != 0)
            number(QStringLiteral("StartedAt"), stage.StartedAt);
        if (!stage.StartedBy.isEmpty())
            text(QStringLiteral("StartedBy"), stage.StartedBy);
        for (const stages::TFixing &f : stage.Fixings) {
            xml.writeStartElement(QStringLiteral("Fixing"));
            number(QStringLiteral("At"), f.At);
            text(QStringLiteral("User"), f.User);
            text(QStringLiteral("Reason"), f.Reason);
            integer(QStringLiteral("RefFirst"), f.RefFirst);
            integer(QStringLiteral("RefLast"), f.RefLast);
            number(QStringLiteral("RefDateFrom"), f.RefDateFrom);
            number(QStringLiteral("RefDateTo"), f.RefDateTo);
            // Written as an integer; ReadStages keeps a fixing only for values 0–6.
            integer(QStringLiteral("CardType"), static_cast<int>(f.Limits.CardType));
            integer(QStringLiteral("MeasureCount"), f.Limits.MeasureCount);
            xml.writeTextElement(QStringLiteral("RInPercent"), f.Limits.RInPercent
                                                                   ? QStringLiteral("true")
                                                                   : QStringLiteral("false"));
            // Every limit is written, because ReadStages drops a fixing that lacks any one of
            // them.
            for (const TLimitField &field : kLimitFields)
                number(QString::fromUtf16(field.Name), f.Limits.*field.Field);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void WriteRules(QXmlStreamWriter &xml, const westgard::TCardRules &ARules)
{
    // Rules equal to the defaults write no element.
    if (ARules == westgard::TCardRules{})
        return;
    xml.writeStartElement(RulesElementName());
    xml.writeTextElement(QStringLiteral("Set"), setName(ARules.Kind));
    // The custom mask is written whatever the set, so switching back to custom keeps it.
    xml.writeTextElement(QStringLiteral("Rules"), westgard::MaskCodes(ARules.Custom));
    xml.writeTextElement(QStringLiteral("WarningGate"),
                         ARules.CustomGate ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("RunMatch"), ARules.RunMatch == westgard::TRunMatch::Minutes
                                                         ? QStringLiteral("minutes")
                                                         : QStringLiteral("number"));
    xml.writeTextElement(QStringLiteral("RunMinutes"), QString::number(ARules.RunMinutes));
    for (const QString &level : ARules.Levels)
        xml.writeTextElement(QStringLiteral("Level"), clean(level));
    xml.writeEndElement();
}

stages::TCardStages ReadStages(const TXmlNode &AElement, const QString &ASeparator)
{
    stages::TCardStages out;
    for (const TXmlNode &node : AElement.Children) {
        if (node.Name != u"Stage")
            continue;
        stages::TCardStage stage;
        int start = 0;
        // A stage whose start is unreadable or outside 1..MaxSubGroups is skipped.
        if (!readInteger(textOf(node, u"Start"), &start) || start < 1 || start > MaxSubGroups)
            continue;
        // Stages follow each other; the first starts at the first subgroup.
        if (out.Items.empty())
            start = 1;
        else if (start <= out.Items.back().Start)
            continue;
        stage.Start = start;
        stage.StartReason = textOf(node, u"StartReason");
        readNumber(textOf(node, u"StartedAt"), ASeparator, &stage.StartedAt);
        stage.StartedBy = textOf(node, u"StartedBy");
        for (const TXmlNode &f : node.Children) {
            if (f.Name != u"Fixing")
                continue;
            stages::TFixing fixing;
            readNumber(textOf(f, u"At"), ASeparator, &fixing.At);
            fixing.User = textOf(f, u"User");
            fixing.Reason = textOf(f, u"Reason");
            // A fixing is kept only when its reference period is readable, starts at or after the
            // stage, is not reversed and ends within MaxSubGroups.
            if (!readInteger(textOf(f, u"RefFirst"), &fixing.RefFirst) ||
                !readInteger(textOf(f, u"RefLast"), &fixing.RefLast) || fixing.RefFirst < start ||
                fixing.RefLast < fixing.RefFirst || fixing.RefLast > MaxSubGroups)
                continue;
            readNumber(textOf(f, u"RefDateFrom"), ASeparator, &fixing.RefDateFrom);
            readNumber(textOf(f, u"RefDateTo"), ASeparator, &fixing.RefDateTo);
            int type = 0;
            if (!readInteger(textOf(f, u"CardType"), &type) || type < 0 || type > 6)
                continue;
            fixing.Limits.CardType = static_cast<TCardType>(type);
            if (!readInteger(textOf(f, u"MeasureCount"), &fixing.Limits.MeasureCount) ||
                fixing.Limits.MeasureCount < 1 || fixing.Limits.MeasureCount > MaxMeasures)
                continue;
            // RInPercent is optional: unreadable text keeps the default.
            readBoolean(textOf(f, u"RInPercent"), &fixing.Limits.RInPercent);
            // readNumber stands before && so every field is still read after one fails, while one
            // failure leaves all false.
            bool all = true;
            for (const TLimitField &field : kLimitFields)
                all = readNumber(textOf(f, QStringView(field.Name)), ASeparator,
                                 &(fixing.Limits.*field.Field)) &&
                      all;
            // Held limits that cannot be read whole are no limits at all.
            if (!all)
                continue;
            // Valid is set only here, after every check has passed.
            fixing.Limits.Valid = true;
            stage.Fixings.push_back(fixing);
        }
        out.Items.push_back(stage);
    }
    // A period of an earlier stage reaching into the next one: that fixing is not kept.
    for (std::size_t s = 0; s + 1 < out.Items.size(); ++s) {
        const int next = out.Items[s + 1].Start;
        std::erase_if(out.Items[s].Fixings,
                      [next](const stages::TFixing &f) { return f.RefLast >= next; });
    }
    return out;
}

westgard::TCardRules ReadRules(const TXmlNode &AElement)
{
    westgard::TCardRules rules;
    // An unknown or missing set keeps the default kind.
    const QString set = textOf(AElement, u"Set").trimmed();
    if (set == u"westgard")
        rules.Kind = westgard::TRuleSetKind::Westgard;
    else if (set == u"custom")
        rules.Kind = westgard::TRuleSetKind::Custom;
    // The custom mask is replaced only when the Rules element exists.
    if (child(AElement, u"Rules"))
        rules.Custom = westgard::MaskFromCodes(textOf(AElement, u"Rules"));
    readBoolean(textOf(AElement, u"WarningGate"), &rules.CustomGate);
    // Anything but "minutes" keeps the default run match.
    if (textOf(AElement, u"RunMatch").trimmed() == u"minutes")
        rules.RunMatch = westgard::TRunMatch::Minutes;
    int minutes = 0;
    // Minutes are clamped to 0..MaxRunMinutes; unreadable text keeps the default.
    if (readInteger(textOf(AElement, u"RunMinutes"), &minutes))
        rules.RunMinutes = std::clamp(minutes, 0, westgard::MaxRunMinutes);
    for (const TXmlNode &node : AElement.Children) {
        // Levels are trimmed, blank ones skipped, and any beyond MaxLinkedLevels dropped without a
        // message.
        if (node.Name == u"Level" && !node.Text.trimmed().isEmpty() &&
            rules.Levels.size() < westgard::MaxLinkedLevels)
            rules.Levels << node.Text.trimmed();
    }
    return rules;
}

} // namespace cardrulesfile
