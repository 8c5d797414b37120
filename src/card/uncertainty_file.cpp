// The UNCERTAINTY element of the card file (uncertainty_file.h).

#include "card/uncertainty_file.h"

#include "card/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace uncertainty {

namespace {

// Entries kept per table; more than an analyst ever types, and a bound on damaged files.
constexpr std::size_t kMaxEntries = 1000;
constexpr int kMaxCount = 1000000;

// Text as one line that XML 1.0 carries unchanged: control characters (line breaks too), lone
// surrogates and the two non-characters are left out.
QString cleanLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || u < 0x20 || u == 0x7F || u == 0xFFFE || u == 0xFFFF) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

QString numberText(double value, const QString &separator)
{
    return std::isfinite(value) ? GeneralNumberText(value, separator) : QString();
}

// A number written by any separator; NoValue for an empty or unreadable text.
double readNumber(const QString &raw, const QString &separator)
{
    QString text = raw.trimmed();
    if (separator.size() == 1 && separator != QLatin1String(".") && separator != QLatin1String(","))
        text.replace(separator, QStringLiteral("."));
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    if (text.isEmpty() || !re.match(text).hasMatch())
        return NoValue;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok); // locale-independent
    return ok && std::isfinite(value) ? value : NoValue;
}

int readCount(const QString &raw, int fallback)
{
    bool ok = false;
    const qlonglong value = raw.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return static_cast<int>(std::clamp<qlonglong>(value, 0, kMaxCount));
}

bool readBool(const QString &raw, bool fallback)
{
    const QString text = raw.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("0"))
        return false;
    return fallback;
}

class Writer
{
public:
    Writer(QXmlStreamWriter &xml, const QString &separator) : m_xml(xml), m_separator(separator) {}
    void text(const QString &name, const QString &value)
    {
        m_xml.writeTextElement(name, cleanLine(value));
    }
    void number(const QString &name, double value)
    {
        m_xml.writeTextElement(name, numberText(value, m_separator));
    }
    void integer(const QString &name, int value)
    {
        m_xml.writeTextElement(name, QString::number(value));
    }
    void boolean(const QString &name, bool value)
    {
        m_xml.writeTextElement(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }

private:
    QXmlStreamWriter &m_xml;
    const QString &m_separator;
};

QString modeName(TMode mode)
{
    return mode == TMode::Absolute ? QStringLiteral("absolute") : QStringLiteral("relative");
}

QString periodName(TPeriodKind kind)
{
    switch (kind) {
    case TPeriodKind::Dates:
        return QStringLiteral("dates");
    case TPeriodKind::SubGroups:
        return QStringLiteral("subgroups");
    case TPeriodKind::All:
        break;
    }
    return QStringLiteral("all");
}

QString repeatName(TRepeatSource source)
{
    switch (source) {
    case TRepeatSource::PairCard:
        return QStringLiteral("card");
    case TRepeatSource::Typed:
        return QStringLiteral("typed");
    case TRepeatSource::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

void WriteElement(QXmlStreamWriter &xml, const TUncertaintyInput &input, const QString &separator)
{
    if (input.IsDefault())
        return;
    Writer w(xml, separator);
    xml.writeStartElement(ElementName());
    w.integer(QStringLiteral("Version"), 1);
    w.text(QStringLiteral("Mode"), modeName(input.Mode));
    w.number(QStringLiteral("Coverage"), input.Coverage);
    w.text(QStringLiteral("Period"), periodName(input.Period));
    w.number(QStringLiteral("DateFrom"), input.DateFrom);
    w.number(QStringLiteral("DateTo"), input.DateTo);
    w.integer(QStringLiteral("SubGroupFrom"), input.SubGroupFrom);
    w.integer(QStringLiteral("SubGroupTo"), input.SubGroupTo);
    w.boolean(QStringLiteral("WholeProcedure"), input.WholeProcedure);
    w.text(QStringLiteral("RepeatSource"), repeatName(input.RepeatSource));
    w.text(QStringLiteral("PairCard"), input.PairCard);
    w.number(QStringLiteral("RepeatValue"), input.RepeatValue);
    w.integer(QStringLiteral("RepeatCount"), input.RepeatCount);
    w.boolean(QStringLiteral("ReportPage"), input.ReportPage);
    for (const TReferenceMaterial &m : input.RefMaterials) {
        xml.writeStartElement(QStringLiteral("RefMaterial"));
        w.text(QStringLiteral("Name"), m.Name);
        w.number(QStringLiteral("Certified"), m.Certified);
        w.number(QStringLiteral("Expanded"), m.Expanded);
        w.number(QStringLiteral("K"), m.K);
        w.number(QStringLiteral("LabMean"), m.LabMean);
        w.number(QStringLiteral("LabSD"), m.LabSD);
        w.integer(QStringLiteral("Count"), m.Count);
        w.boolean(QStringLiteral("Used"), m.Used);
        xml.writeEndElement();
    }
    for (const TProficiencyRound &p : input.Rounds) {
        xml.writeStartElement(QStringLiteral("Round"));
        w.text(QStringLiteral("Name"), p.Name);
        w.number(QStringLiteral("LabResult"), p.LabResult);
        w.number(QStringLiteral("Assigned"), p.Assigned);
        w.number(QStringLiteral("Spread"), p.Spread);
        w.text(QStringLiteral("SpreadKind"),
               p.SpreadIsSD ? QStringLiteral("sd") : QStringLiteral("uncertainty"));
        w.integer(QStringLiteral("Participants"), p.Participants);
        w.boolean(QStringLiteral("Used"), p.Used);
        xml.writeEndElement();
    }
    for (const TRecovery &r : input.Recoveries) {
        xml.writeStartElement(QStringLiteral("Recovery"));
        w.text(QStringLiteral("Name"), r.Name);
        w.number(QStringLiteral("Unspiked"), r.Unspiked);
        w.number(QStringLiteral("Spiked"), r.Spiked);
        w.number(QStringLiteral("Added"), r.Added);
        w.number(QStringLiteral("AddedUncertainty"), r.AddedUncertainty);
        w.boolean(QStringLiteral("Used"), r.Used);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

TUncertaintyInput ReadElement(const TXmlNode &element, const QString &separator)
{
    TUncertaintyInput in;
    const auto number = [&](const TXmlNode &node, QStringView name) {
        return readNumber(textOf(node, name), separator);
    };
    const QString mode = textOf(element, u"Mode").trimmed();
    in.Mode = mode == QLatin1String("absolute") ? TMode::Absolute : TMode::Relative;
    const double coverage = number(element, u"Coverage");
    if (std::isfinite(coverage) && coverage > 0)
        in.Coverage = coverage;
    const QString period = textOf(element, u"Period").trimmed();
    in.Period = period == QLatin1String("dates")       ? TPeriodKind::Dates
                : period == QLatin1String("subgroups") ? TPeriodKind::SubGroups
                                                       : TPeriodKind::All;
    const double from = number(element, u"DateFrom");
    const double to = number(element, u"DateTo");
    in.DateFrom = std::isfinite(from) ? from : 0;
    in.DateTo = std::isfinite(to) ? to : 0;
    in.SubGroupFrom = readCount(textOf(element, u"SubGroupFrom"), 0);
    in.SubGroupTo = readCount(textOf(element, u"SubGroupTo"), 0);
    in.WholeProcedure = readBool(textOf(element, u"WholeProcedure"), true);
    const QString repeat = textOf(element, u"RepeatSource").trimmed();
    in.RepeatSource = repeat == QLatin1String("card")    ? TRepeatSource::PairCard
                      : repeat == QLatin1String("typed") ? TRepeatSource::Typed
                                                         : TRepeatSource::None;
    in.PairCard = cleanLine(textOf(element, u"PairCard"));
    in.RepeatValue = number(element, u"RepeatValue");
    in.RepeatCount = readCount(textOf(element, u"RepeatCount"), 0);
    in.ReportPage = readBool(textOf(element, u"ReportPage"), false);

    for (const TXmlNode &node : element.Children) {
        if (node.Name == QLatin1String("RefMaterial") && in.RefMaterials.size() < kMaxEntries) {
            TReferenceMaterial m;
            m.Name = cleanLine(textOf(node, u"Name"));
            m.Certified = number(node, u"Certified");
            m.Expanded = number(node, u"Expanded");
            m.K = number(node, u"K");
            m.LabMean = number(node, u"LabMean");
            m.LabSD = number(node, u"LabSD");
            m.Count = readCount(textOf(node, u"Count"), 0);
            m.Used = readBool(textOf(node, u"Used"), true);
            in.RefMaterials.push_back(m);
        } else if (node.Name == QLatin1String("Round") && in.Rounds.size() < kMaxEntries) {
            TProficiencyRound p;
            p.Name = cleanLine(textOf(node, u"Name"));
            p.LabResult = number(node, u"LabResult");
            p.Assigned = number(node, u"Assigned");
            p.Spread = number(node, u"Spread");
            p.SpreadIsSD = textOf(node, u"SpreadKind").trimmed() != QLatin1String("uncertainty");
            p.Participants = readCount(textOf(node, u"Participants"), 0);
            p.Used = readBool(textOf(node, u"Used"), true);
            in.Rounds.push_back(p);
        } else if (node.Name == QLatin1String("Recovery") && in.Recoveries.size() < kMaxEntries) {
            TRecovery r;
            r.Name = cleanLine(textOf(node, u"Name"));
            r.Unspiked = number(node, u"Unspiked");
            r.Spiked = number(node, u"Spiked");
            r.Added = number(node, u"Added");
            r.AddedUncertainty = number(node, u"AddedUncertainty");
            r.Used = readBool(textOf(node, u"Used"), true);
            in.Recoveries.push_back(r);
        }
    }
    return in;
}

} // namespace uncertainty
