// The XML card file (*.crd2). Writing builds the document from scratch; reading parses the
// whole document into a small element tree first and then takes the values by element name,
// so that element order and indentation do not matter and no count from the file indexes
// anything before it has been checked.

#include "card/card_data_module.h"
#include "card/card_file_io.h"
#include "card/card_history.h"
#include "card/card_rules_file.h"
#include "card/number_text.h"
#include "card/safe_file.h"
#include "card/uncertainty_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

const QString kRoot = QStringLiteral("VANTELORSHUHARDCARD");
const QString kHeader = QStringLiteral("HEADER");

// A full card (1000 subgroups of 6 values with long paths and texts) is a few megabytes.
constexpr qint64 kMaxCardFileSize = 64LL * 1024 * 1024;
// Elements kept in memory; a full card has about 27 000.
constexpr std::size_t kMaxElements = 200000;
// Depth of the card's own tree: root, HEADER, SubGroupN, ValueN, Concentration. Deeper
// elements are parsed for well-formedness but not kept.
constexpr int kTreeDepth = 5;

QString loadMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Ошибка при загрузке файла карты ") + fileName + QLatin1Char('\n') +
           reason;
}

// ---- the element tree ----

struct XmlTree
{
    struct Node
    {
        QString name;
        QString text; // character data directly inside the element
        int firstChild = -1;
        int lastChild = -1;
        int next = -1;
    };
    std::vector<Node> nodes;
    int root = -1;

    // The first child element of that name, or -1.
    int child(int parent, QStringView name) const
    {
        for (int c = nodes[static_cast<std::size_t>(parent)].firstChild; c >= 0;
             c = nodes[static_cast<std::size_t>(c)].next) {
            if (nodes[static_cast<std::size_t>(c)].name == name)
                return c;
        }
        return -1;
    }
    const Node &at(int index) const { return nodes[static_cast<std::size_t>(index)]; }
};

// Parses the whole document; an empty result means success. The history beside HEADER is read
// into *history (its records are many and small: not kept as tree elements).
std::optional<QString> parseTree(const QByteArray &bytes, XmlTree &tree,
                                 cardhistory::THistory *history, bool *hasHistory)
{
    QXmlStreamReader xml(bytes);
    std::vector<int> open; // kept elements from the root down
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Card files never carry one; refusing it keeps entity declarations out entirely.
            return QStringLiteral("Файл содержит объявление DTD; в файле карты его не бывает.");
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth == 2 && !*hasHistory && xml.qualifiedName() == cardhistory::ElementName()) {
                *hasHistory = true;
                cardhistory::ReadElement(xml, *history);
                --depth;
                break;
            }
            if (depth > kTreeDepth)
                break;
            if (tree.nodes.size() >= kMaxElements)
                return QStringLiteral("Файл содержит слишком много элементов для файла карты.");
            const int index = static_cast<int>(tree.nodes.size());
            tree.nodes.push_back({xml.qualifiedName().toString(), {}, -1, -1, -1});
            if (open.empty()) {
                tree.root = index;
            } else {
                XmlTree::Node &parent = tree.nodes[static_cast<std::size_t>(open.back())];
                if (parent.lastChild >= 0)
                    tree.nodes[static_cast<std::size_t>(parent.lastChild)].next = index;
                else
                    parent.firstChild = index;
                parent.lastChild = index;
            }
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth <= kTreeDepth)
                open.pop_back();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && depth == static_cast<int>(open.size()))
                tree.nodes[static_cast<std::size_t>(open.back())].text += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        // The parser's own words are English: the kind of fault is said here instead.
        QString what;
        switch (xml.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            what = QStringLiteral("документ обрывается раньше своего конца");
            break;
        case QXmlStreamReader::UnexpectedElementError:
            what = QStringLiteral("неожиданный элемент");
            break;
        case QXmlStreamReader::CustomError:
            what = xml.errorString();
            break;
        default:
            what = QStringLiteral("нарушена разметка XML");
            break;
        }
        return QStringLiteral("Файл не является правильным XML-документом: %1 (строка %2, "
                              "столбец %3).")
            .arg(what)
            .arg(xml.lineNumber())
            .arg(xml.columnNumber());
    }
    if (tree.root < 0)
        return QStringLiteral("Файл не содержит ни одного элемента XML.");
    return std::nullopt;
}

// The subtree of a kept element, for the readers of the program's own additions.
uncertainty::TXmlNode subtree(const XmlTree &tree, int index)
{
    uncertainty::TXmlNode node{tree.at(index).name, tree.at(index).text, {}};
    for (int c = tree.at(index).firstChild; c >= 0; c = tree.at(c).next)
        node.Children.push_back(subtree(tree, c));
    return node;
}

// ---- value conversions (the point and the comma are both taken as decimal separator) ----

QString shortened(const QString &text)
{
    constexpr qsizetype limit = 40;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("…");
}

bool parseInteger(const QString &raw, int *out)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong wide = text.toLongLong(&ok);
    if (!ok || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(wide);
    return true;
}

bool parseNumber(const QString &raw, const QString &localeSeparator, double *out)
{
    QString text = raw.trimmed();
    if (text.isEmpty()) {
        *out = 0;
        return true;
    }
    if (localeSeparator.size() == 1 && localeSeparator != QLatin1String(".") &&
        localeSeparator != QLatin1String(","))
        text.replace(localeSeparator, QStringLiteral("."));
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(text).hasMatch())
        return false;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok); // locale-independent
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

bool parseBoolean(const QString &raw, const QString &localeSeparator, bool *out)
{
    const QString text = raw.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    double number = 0;
    if (!parseNumber(text, localeSeparator, &number))
        return false;
    *out = number != 0;
    return true;
}

// ---- loading: values are read one by one, in the order of the format, into a fresh card that
// replaces the current one only when the whole file was read ----

class CardLoader
{
public:
    CardLoader(TMeasure &source, TCardPasport &pasp, const QString &separator, const XmlTree &tree,
               int header)
        : m_src(source), m_pasp(pasp), m_tree(tree), m_header(header), m_separator(separator)
    {}

    // Counts outside the model are refused before anything of the card changes.
    std::optional<QString> checkCounts() const
    {
        const std::optional<int> user = peekInteger(u"SubGroupCount");
        std::optional<int> real = peekInteger(u"SubGroupCountReal");
        if (real && *real == 0)
            real = user;
        for (const std::optional<int> &count : {user, real}) {
            if (count && (*count < 0 || *count > MaxSubGroups))
                return subGroupCountMessage(*count);
        }
        const std::optional<int> measures = peekInteger(u"MeasureCount");
        if (measures && (*measures < 0 || *measures > MaxMeasures))
            return measureCountMessage(*measures);
        return std::nullopt;
    }

    std::optional<QString> run()
    {
        TMeasure &src = m_src;
        TCardPasport &pasp = m_pasp;
        int cardType = 0;
        if (!integer(u"CardType", &cardType))
            return m_error;
        // A type this program does not know would be calculated as a mean card and saved back
        // as one: the card is refused instead.
        if (cardType < 0 || cardType > 6)
            return QStringLiteral("Тип карты %1 (элемент CardType) программе не известен.")
                .arg(cardType);
        src.CardType = TCardDataModule::ConvertCardType(cardType);
        if (!integer(u"SubGroupCount", &src.SubGroupCountUser))
            return m_error;
        if (!integer(u"SubGroupCountReal", &src.SubGroupCount))
            return m_error;
        if (src.SubGroupCount == 0)
            src.SubGroupCount = src.SubGroupCountUser;
        if (!integer(u"MeasureCount", &src.MeasureCount))
            return m_error;
        // Already refused by checkCounts; kept so that the loops below can never overrun.
        if (src.SubGroupCount < 0 || src.SubGroupCount > MaxSubGroups)
            return subGroupCountMessage(src.SubGroupCount);
        if (src.MeasureCount < 0 || src.MeasureCount > MaxMeasures)
            return measureCountMessage(src.MeasureCount);
        const bool headerRead =
            boolean(u"StandartYes", &src.StandartYes) && number(u"Standart_X", &src.Standart_X) &&
            number(u"Standart_R", &src.Standart_R) && number(u"Standart_S", &src.Standart_S) &&
            boolean(u"RInPercent", &src.RInPercent) && text(u"Result", &pasp.Result) &&
            text(u"PaspOperator", &pasp.PaspOperator) &&
            text(u"PaspLaboratory", &pasp.PaspLaboratory) &&
            text(u"PaspMethod", &pasp.PaspMethod) && text(u"PaspParametr", &pasp.PaspParametr) &&
            text(u"PaspChangeFactors", &pasp.PaspChangeFactors) &&
            text(u"PaspMetrika", &pasp.PaspMetrika) && text(u"PaspPeriod", &pasp.PaspPeriod) &&
            text(u"CompName", &pasp.CompName) && integer(u"ConcIndex", &pasp.ConcIndex) &&
            text(u"ConcList", &pasp.ConcList) && text(u"CompList", &pasp.CompList) &&
            integer(u"CompIndex", &pasp.CompIndex) && text(u"ChromDir", &pasp.ChromDir) &&
            integer(u"DataInputType", &pasp.DataInputType) &&
            boolean(u"SubGroupCountOnChroms", &pasp.SubGroupCountOnChroms) &&
            integer(u"ChromFilterType", &pasp.ChromFilterType) &&
            number(u"DateDiapStart", &pasp.DateDiapStart) &&
            number(u"DateDiapEnd", &pasp.DateDiapEnd) &&
            boolean(u"StandartWithDiapason", &src.StandartWithDiapason) &&
            integer(u"StartStandartDiapason", &src.StartStandartDiapason) &&
            integer(u"EndStandartDiapason", &src.EndStandartDiapason) &&
            integer(u"XGasCardType", &pasp.XGasCardType) &&
            boolean(u"AutoAddChroms", &pasp.AutoAddChroms) &&
            boolean(u"AutoDeleteChroms", &pasp.AutoDeleteChroms) &&
            boolean(u"ChromTypeForAll", &pasp.ChromTypeForAll);
        if (!headerRead)
            return m_error;

        for (int i = 1; i <= src.SubGroupCount; ++i) {
            const QString subName = QStringLiteral("SubGroup") + QString::number(i);
            const int sub = m_tree.child(m_header, subName);
            if (sub < 0)
                return QStringLiteral("Нет элемента %1.").arg(subName);
            TSubGroupData &data = src.Data[i];
            if (!boolean(sub, u"Exclude", subName, &data.Exclude))
                return m_error;
            for (int j = 1; j <= src.MeasureCount; ++j) {
                const QString valueName = QStringLiteral("Value") + QString::number(j);
                const int value = m_tree.child(sub, valueName);
                if (value < 0)
                    return QStringLiteral("Нет элемента %1 в элементе %2.").arg(valueName, subName);
                const QString where = subName + QLatin1Char('/') + valueName;
                if (!number(value, u"Concentration", where, &data.Source[j]) ||
                    !number(value, u"DateTime", where, &data.SourceDateTime[j]))
                    return m_error;
                data.SourceFileNames[j] = textOf(value, u"ChromFileName");
                readValueMarks(value, data, j);
            }
            readExcludeNote(sub, data);
        }
        return std::nullopt;
    }

private:
    static QString subGroupCountMessage(int count)
    {
        return QStringLiteral("Число подгрупп %1 вне допустимых пределов (0 … %2).")
            .arg(count)
            .arg(MaxSubGroups);
    }
    static QString measureCountMessage(int count)
    {
        return QStringLiteral("Число измерений в подгруппе %1 вне допустимых пределов (0 … %2).")
            .arg(count)
            .arg(MaxMeasures);
    }

    // The program's own marks of a value: no value at all (an empty cell), or a value typed by
    // the analyst (over its chromatogram's, or in a folder card where none is). Additions to the
    // format like the note below: an unreadable mark is passed over.
    void readValueMarks(int value, TSubGroupData &data, int j) const
    {
        bool mark = false;
        if (parseBoolean(textOf(value, u"NoValue"), m_separator, &mark) && mark)
            data.Source[j] = NoValue;
        mark = false;
        data.SourceByHand[j] = parseBoolean(textOf(value, u"ByHand"), m_separator, &mark) && mark;
    }

    // The program's own note of an excluded subgroup. It is an addition to the format, so a
    // note that cannot be read is dropped rather than refusing the card.
    void readExcludeNote(int sub, TSubGroupData &data) const
    {
        data.ClearExcludeNote();
        if (!data.Exclude)
            return;
        double time = 0;
        if (parseNumber(textOf(sub, u"ExcludeTime"), m_separator, &time) && time >= 0)
            data.ExcludeTime = time;
        data.ExcludeReason = textOf(sub, u"ExcludeReason");
        data.ExcludeUser = textOf(sub, u"ExcludeUser");
        bool changed = false;
        data.ExcludeSetChanged =
            parseBoolean(textOf(sub, u"ExcludeSetChanged"), m_separator, &changed) && changed;
        if (!data.HasExcludeNote())
            data.ExcludeUser.clear();
    }

    // Text of a child element; a missing element reads as empty.
    QString textOf(int parent, QStringView name) const
    {
        const int node = m_tree.child(parent, name);
        return node < 0 ? QString() : m_tree.at(node).text;
    }

    std::optional<int> peekInteger(QStringView name) const
    {
        int value = 0;
        if (!parseInteger(textOf(m_header, name), &value))
            return std::nullopt;
        return value;
    }

    bool fail(QStringView name, const QString &where, const QString &raw, const char *kind)
    {
        const QString element = where.isEmpty() ? name.toString() : where + QLatin1Char('/') + name;
        m_error = QStringLiteral("Значение «%1» элемента %2 не является %3.")
                      .arg(shortened(raw.trimmed()), element, QString::fromUtf8(kind));
        return false;
    }

    bool integer(QStringView name, int *field) { return integer(m_header, name, {}, field); }
    // A code the card file keeps as a number; one no entry names is kept as it stands.
    template <typename E>
    requires std::is_enum_v<E>
    bool integer(QStringView name, E *field)
    {
        int code = 0;
        if (!integer(name, &code))
            return false;
        *field = static_cast<E>(code);
        return true;
    }
    bool integer(int parent, QStringView name, const QString &where, int *field)
    {
        const QString raw = textOf(parent, name);
        return parseInteger(raw, field) || fail(name, where, raw, "целым числом");
    }
    bool number(QStringView name, double *field) { return number(m_header, name, {}, field); }
    bool number(int parent, QStringView name, const QString &where, double *field)
    {
        const QString raw = textOf(parent, name);
        return parseNumber(raw, m_separator, field) || fail(name, where, raw, "числом");
    }
    bool boolean(QStringView name, bool *field) { return boolean(m_header, name, {}, field); }
    bool boolean(int parent, QStringView name, const QString &where, bool *field)
    {
        const QString raw = textOf(parent, name);
        return parseBoolean(raw, m_separator, field) ||
               fail(name, where, raw, "логическим значением (true или false)");
    }
    bool text(QStringView name, QString *field)
    {
        *field = textOf(m_header, name);
        return true;
    }

    TMeasure &m_src;
    TCardPasport &m_pasp;
    const XmlTree &m_tree;
    const int m_header;
    const QString m_separator;
    QString m_error;
};

// ---- writing ----

// Text content as the XML writer can carry it unchanged: a carriage return goes as a character
// reference (a parser would otherwise fold CR LF into LF), and the few characters XML 1.0 cannot
// hold at all (control characters other than tab and line feed, lone surrogates) are left out.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    const QStringList parts = text.split(u'\r');
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        const QString clean = cardhistory::CleanText(parts.at(k));
        if (!clean.isEmpty())
            xml.writeCharacters(clean);
    }
    xml.writeEndElement();
}

} // namespace

QByteArray TCardDataModule::ContentBytes(const TMeasure &ASource, const TCardPasport &APasp,
                                         const stages::TCardStages &AStages,
                                         const westgard::TCardRules &ARules,
                                         const QString &ASeparator) const
{
    const TMeasure &SourceData = ASource;
    const TCardPasport &PaspData = APasp;
    const QString &separator = ASeparator;
    // A count outside the model would make a file no reader accepts; what is written is what
    // the loops below can write.
    const int subGroups = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int subGroupsUser = std::clamp(SourceData.SubGroupCountUser, 0, MaxSubGroups);
    const int measures = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    const auto integer = [&](const QString &name, int value) {
        xml.writeTextElement(name, QString::number(value));
    };
    const auto boolean = [&](const QString &name, bool value) {
        xml.writeTextElement(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    };
    const auto number = [&](const QString &name, double value) {
        // Not-a-number cannot be read back; it only arises from faulty input, never from data.
        xml.writeTextElement(name, std::isfinite(value) ? GeneralNumberText(value, separator)
                                                        : QStringLiteral("0"));
    };
    const auto text = [&](const QString &name, const QString &value) {
        writeTextElement(xml, name, value);
    };

    xml.writeStartElement(kRoot);
    xml.writeStartElement(kHeader);
    integer(QStringLiteral("Version"), 1);
    integer(QStringLiteral("CardType"), ConvertCardTypeBack(SourceData.CardType));
    integer(QStringLiteral("SubGroupCount"), subGroupsUser);
    integer(QStringLiteral("SubGroupCountReal"), subGroups);
    integer(QStringLiteral("MeasureCount"), measures);
    boolean(QStringLiteral("StandartYes"), SourceData.StandartYes);
    number(QStringLiteral("Standart_X"), SourceData.Standart_X);
    number(QStringLiteral("Standart_R"), SourceData.Standart_R);
    number(QStringLiteral("Standart_S"), SourceData.Standart_S);
    boolean(QStringLiteral("RInPercent"), SourceData.RInPercent);
    text(QStringLiteral("Result"), PaspData.Result);
    text(QStringLiteral("PaspOperator"), PaspData.PaspOperator);
    text(QStringLiteral("PaspLaboratory"), PaspData.PaspLaboratory);
    text(QStringLiteral("PaspMethod"), PaspData.PaspMethod);
    text(QStringLiteral("PaspParametr"), PaspData.PaspParametr);
    text(QStringLiteral("PaspChangeFactors"), PaspData.PaspChangeFactors);
    text(QStringLiteral("PaspMetrika"), PaspData.PaspMetrika);
    text(QStringLiteral("PaspPeriod"), PaspData.PaspPeriod);
    text(QStringLiteral("CompName"), PaspData.CompName);
    text(QStringLiteral("CompList"), PaspData.CompList);
    integer(QStringLiteral("CompIndex"), PaspData.CompIndex);
    integer(QStringLiteral("ConcIndex"), PaspData.ConcIndex);
    text(QStringLiteral("ConcList"), PaspData.ConcList);
    text(QStringLiteral("ChromDir"), PaspData.ChromDir);
    integer(QStringLiteral("DataInputType"), int(PaspData.DataInputType));
    boolean(QStringLiteral("SubGroupCountOnChroms"), PaspData.SubGroupCountOnChroms);
    integer(QStringLiteral("ChromFilterType"), int(PaspData.ChromFilterType));
    number(QStringLiteral("DateDiapStart"), PaspData.DateDiapStart);
    number(QStringLiteral("DateDiapEnd"), PaspData.DateDiapEnd);
    integer(QStringLiteral("XGasCardType"), int(PaspData.XGasCardType));
    boolean(QStringLiteral("StandartWithDiapason"), SourceData.StandartWithDiapason);
    integer(QStringLiteral("StartStandartDiapason"), SourceData.StartStandartDiapason);
    integer(QStringLiteral("EndStandartDiapason"), SourceData.EndStandartDiapason);
    boolean(QStringLiteral("AutoAddChroms"), PaspData.AutoAddChroms);
    boolean(QStringLiteral("AutoDeleteChroms"), PaspData.AutoDeleteChroms);
    // The program's own addition, written only when set, so that other cards stay as they were.
    if (PaspData.ChromTypeForAll)
        boolean(QStringLiteral("ChromTypeForAll"), true);

    for (int i = 1; i <= subGroups; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        xml.writeStartElement(QStringLiteral("SubGroup") + QString::number(i));
        boolean(QStringLiteral("Exclude"), sub.Exclude);
        for (int j = 1; j <= measures; ++j) {
            xml.writeStartElement(QStringLiteral("Value") + QString::number(j));
            number(QStringLiteral("Concentration"), sub.Source[j]);
            number(QStringLiteral("DateTime"), sub.SourceDateTime[j]);
            text(QStringLiteral("ChromFileName"), sub.SourceFileNames[j]);
            // Marks of the program's own after the three; a reader that knows only those sees
            // 0 for a missing value, as it always did.
            if (IsNoValue(sub.Source[j]))
                boolean(QStringLiteral("NoValue"), true);
            if (sub.SourceByHand[j])
                boolean(QStringLiteral("ByHand"), true);
            xml.writeEndElement();
        }
        // The exclusion note goes after the values as elements of the program's own; readers
        // that know only the elements above pass over them.
        if (sub.Exclude && sub.HasExcludeNote()) {
            text(QStringLiteral("ExcludeReason"), sub.ExcludeReason);
            text(QStringLiteral("ExcludeUser"), sub.ExcludeUser);
            number(QStringLiteral("ExcludeTime"), sub.ExcludeTime);
            if (sub.ExcludeSetChanged)
                boolean(QStringLiteral("ExcludeSetChanged"), true);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // HEADER
    // The uncertainty entries beside HEADER, only on cards that have them.
    uncertainty::WriteElement(xml, Uncertainty, separator);
    // Stages and rules likewise, only on cards that have them.
    cardrulesfile::WriteStages(xml, AStages, separator);
    cardrulesfile::WriteRules(xml, ARules);
    // The root stays open: the history and the root's end follow (see below).
    return bytes;
}

namespace {

const QByteArray kRootEnd = QByteArrayLiteral("</VANTELORSHUHARDCARD>");

// Where the history element stands in a card file: [From, End) the whole element, [BodyFrom,
// BodyTo) its content when it is closed.
struct THistorySpan
{
    qsizetype From = -1;
    qsizetype End = -1;
    qsizetype BodyFrom = -1;
    qsizetype BodyTo = -1;
};

THistorySpan historySpan(const QByteArray &file)
{
    THistorySpan span;
    const QByteArray tag = "<" + cardhistory::ElementName().toLatin1();
    qsizetype from = 0;
    while ((from = file.indexOf(tag, from)) >= 0) {
        const char next = from + tag.size() < file.size() ? file.at(from + tag.size()) : '\0';
        if (next == ' ' || next == '>' || next == '/')
            break;
        from += tag.size();
    }
    if (from < 0)
        return span;
    span.From = from;
    const qsizetype tagEnd = file.indexOf('>', from);
    const QByteArray close = "</" + cardhistory::ElementName().toLatin1() + ">";
    qsizetype end = file.indexOf(close, from);
    if (end >= 0) {
        if (tagEnd >= 0 && tagEnd < end && file.at(tagEnd - 1) != '/') {
            span.BodyFrom = tagEnd + 1;
            span.BodyTo = end;
        }
        span.End = end + close.size();
    } else {
        span.End = tagEnd < 0 ? file.size() : tagEnd + 1;
    }
    return span;
}

// The card file without its history element: what the content digest of a save covers.
QByteArray withoutHistory(const QByteArray &file, const THistorySpan &span)
{
    if (span.From < 0)
        return file;
    QByteArray out;
    out.reserve(file.size() - (span.End - span.From));
    out.append(QByteArrayView(file).first(span.From));
    out.append(QByteArrayView(file).sliced(span.End));
    return out;
}

// Whether the file's bytes are UTF-8 text as the program writes it (no other encoding named
// in its declaration, no byte order mark of another), so that the history can be read from
// its bytes.
bool isUtf8Card(const QByteArray &file)
{
    if (file.startsWith("\xFE\xFF") || file.startsWith("\xFF\xFE"))
        return false;
    const QByteArrayView text =
        file.startsWith("\xEF\xBB\xBF") ? QByteArrayView(file).sliced(3) : QByteArrayView(file);
    if (!text.startsWith("<?xml"))
        return true;
    const qsizetype end = text.indexOf("?>");
    if (end < 0)
        return false;
    const QByteArray declaration = text.first(end).toByteArray().toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    const QByteArray rest = declaration.mid(at + 8).trimmed();
    return rest.startsWith("=") && (rest.mid(1).trimmed().startsWith("\"utf-8\"") ||
                                    rest.mid(1).trimmed().startsWith("'utf-8'"));
}

} // namespace

QByteArray TCardDataModule::SaveXMLToBytes() const
{
    return ContentBytes(SourceData, PaspData, Stages, Rules, FormatLocale.decimalPoint()) +
           cardhistory::ElementBytes(History) + kRootEnd;
}

QByteArray TCardDataModule::ContentDigestOf(const TMeasure &ASource, const TCardPasport &APasp,
                                            const stages::TCardStages &AStages,
                                            const westgard::TCardRules &ARules) const
{
    return cardhistory::ContentDigest(
        ContentBytes(ASource, APasp, AStages, ARules, FormatLocale.decimalPoint()), kRootEnd);
}

QByteArray TCardDataModule::ContentDigestNow() const
{
    return ContentDigestOf(SourceData, PaspData, Stages, Rules);
}

void TCardDataModule::AddHistory(cardhistory::TRecord ARecord, const QByteArray &AContentDigest)
{
    ARecord.User = OsUserName();
    ARecord.Analyst = Settings.AnalystName;
    History.Append(std::move(ARecord),
                   AContentDigest.isEmpty() ? ContentDigestNow() : AContentDigest);
}

void TCardDataModule::StartHistory(cardhistory::TKind AKind, const QString &AFileName)
{
    History = {};
    HistoryVerdict = {};
    cardhistory::TRecord r;
    r.Kind = static_cast<int>(AKind);
    r.New = AFileName.isEmpty() ? QString() : QFileInfo(AFileName).fileName();
    AddHistory(std::move(r));
}

bool TCardDataModule::SaveXMLFile(const QString &AFileName, QString *AError)
{
    const QByteArray content =
        ContentBytes(SourceData, PaspData, Stages, Rules, FormatLocale.decimalPoint());
    // The save is a record of its own, with the digest of what is written; it stays in the
    // history only when the file was written (taken back otherwise, with the pending start).
    const QByteArray digest = cardhistory::ContentDigest(content, kRootEnd);
    const std::size_t recordsBefore = History.Records.size();
    const bool startPendingBefore = History.StartPending;
    const QByteArray startContentBefore = History.StartContent;
    // A card saved with no history at all (made by a tool, or read from an earlier file) begins
    // one here.
    if (History.Records.empty() && !History.StartPending) {
        History.StartPending = true;
        History.StartContent = digest;
    }
    cardhistory::TRecord save;
    save.Kind = static_cast<int>(cardhistory::TKind::Save);
    save.New = QFileInfo(AFileName).fileName();
    AddHistory(std::move(save), digest);
    const QByteArray element = cardhistory::ElementBytes(History);
    QByteArray bytes;
    bytes.reserve(content.size() + element.size() + kRootEnd.size());
    bytes += content;
    bytes += element;
    bytes += kRootEnd;
    // A failed save leaves the earlier file whole.
    QString reason;
    if (safefile::WriteAtomically(AFileName, bytes, &reason))
        return true;
    History.Records.erase(History.Records.begin() + static_cast<std::ptrdiff_t>(recordsBefore),
                          History.Records.end());
    History.StartPending = startPendingBefore;
    History.StartContent = startContentBefore;
    if (AError)
        *AError = QStringLiteral("Ошибка при сохранении файла карты ") + AFileName +
                  QLatin1Char('\n') + reason;
    return false;
}

bool TCardDataModule::LoadXMLFile(const QString &AFileName, QString *AError)
{
    QByteArray bytes;
    QString reason;
    if (!ReadFileBounded(AFileName, kMaxCardFileSize, &bytes, &reason)) {
        if (AError)
            *AError = loadMessage(AFileName, reason);
        return false;
    }
    if (!LoadXMLFromBytes(bytes, AFileName, AError))
        return false;
    PaspData.ChromDir = ResolveChromDir(PaspData.ChromDir, AFileName);
    // The pair card of the uncertainty entries likewise, so that a save elsewhere still finds it.
    Uncertainty.PairCard = ResolveChromDir(Uncertainty.PairCard, AFileName);
    // And the linked level cards.
    for (QString &level : Rules.Levels)
        level = ResolveChromDir(level, AFileName);
    return true;
}

QString TCardDataModule::ResolveChromDir(const QString &AChromDir, const QString &ACardFileName)
{
    // A folder named relative to nothing in particular ("chroms", "../data") means the folder
    // beside the card, so that a card and its chromatograms can be moved or cloned together.
    // Windows paths ("C:\\…", "\\\\server\\…") count as absolute on every platform.
    if (AChromDir.isEmpty() || AChromDir.startsWith(QLatin1Char('/')) ||
        AChromDir.startsWith(QLatin1Char('\\')) ||
        (AChromDir.size() >= 2 && AChromDir.at(1) == QLatin1Char(':') &&
         AChromDir.at(0).isLetter()))
        return AChromDir;
    return QDir::cleanPath(QFileInfo(ACardFileName).absoluteDir().filePath(AChromDir));
}

bool TCardDataModule::LoadXMLFromBytes(const QByteArray &ABytes, const QString &AFileName,
                                       QString *AError)
{
    const auto failed = [&](const QString &reason) {
        if (AError)
            *AError = loadMessage(AFileName, reason);
        return false;
    };
    XmlTree tree;
    cardhistory::THistory history;
    bool hasHistory = false;
    // The history's many small records are read straight from the bytes when they are as the
    // program writes them, and the rest of the file by the XML reader; anything unusual goes
    // to the XML reader whole.
    const THistorySpan span = historySpan(ABytes);
    QByteArray content;
    if (span.BodyFrom >= 0 && isUtf8Card(ABytes) &&
        cardhistory::ReadElementBody(
            QByteArrayView(ABytes).sliced(span.BodyFrom, span.BodyTo - span.BodyFrom), history)) {
        hasHistory = true;
        content = withoutHistory(ABytes, span);
        if (const std::optional<QString> reason = parseTree(content, tree, &history, &hasHistory))
            return failed(*reason);
    } else {
        history = {};
        if (const std::optional<QString> reason = parseTree(ABytes, tree, &history, &hasHistory))
            return failed(*reason);
        if (hasHistory)
            content = withoutHistory(ABytes, span);
    }
    if (tree.at(tree.root).name != kRoot)
        return failed(QStringLiteral("Нет корневого элемента %1.").arg(kRoot));
    const int header = tree.child(tree.root, kHeader);
    if (header < 0)
        return failed(QStringLiteral("Нет элемента %1.").arg(kHeader));
    // Read into a fresh card: a file that fails half-way leaves the current card as it was.
    auto source = std::make_unique<TMeasure>();
    for (TSubGroupData &sub : source->Data) {
        for (int j = 1; j <= MaxMeasures; ++j)
            sub.ClearValue(j);
    }
    TCardPasport pasp;
    CardLoader loader(*source, pasp, FormatLocale.decimalPoint(), tree, header);
    if (const std::optional<QString> reason = loader.checkCounts())
        return failed(*reason);
    if (const std::optional<QString> reason = loader.run())
        return failed(*reason);
    const int uncertaintyNode = tree.child(tree.root, uncertainty::ElementName());
    uncertainty::TUncertaintyInput entries;
    if (uncertaintyNode >= 0)
        entries =
            uncertainty::ReadElement(subtree(tree, uncertaintyNode), FormatLocale.decimalPoint());
    stages::TCardStages staged;
    if (const int node = tree.child(tree.root, cardrulesfile::StagesElementName()); node >= 0)
        staged = cardrulesfile::ReadStages(subtree(tree, node), FormatLocale.decimalPoint());
    westgard::TCardRules rules;
    if (const int node = tree.child(tree.root, cardrulesfile::RulesElementName()); node >= 0)
        rules = cardrulesfile::ReadRules(subtree(tree, node));
    SourceData = std::move(*source);
    PaspData = std::move(pasp);
    Uncertainty = std::move(entries);
    Stages = std::move(staged);
    StageResult = {};
    Rules = std::move(rules);
    // The history is checked against the file as read; a card without one starts it with the
    // content as read at its first record or save.
    HistoryVerdict = {};
    if (hasHistory) {
        const QByteArray contentDigest = cardhistory::ContentDigest(content);
        HistoryVerdict = history.Verify(contentDigest);
        History = std::move(history);
        if (!HistoryVerdict.Intact) {
            cardhistory::TRecord finding;
            finding.Kind = static_cast<int>(cardhistory::TKind::Finding);
            std::vector<int> altered;
            if (HistoryVerdict.BrokenRecord > 0)
                altered = cardhistory::AlteredRecords(History);
            finding.Old = cardhistory::SubGroupList(altered);
            finding.New = HistoryVerdict.Message;
            finding.Note = HistoryVerdict.Detail;
            AddHistory(std::move(finding), contentDigest);
        }
    } else {
        History = {};
        History.StartPending = true;
        History.StartContent = cardhistory::ContentDigest(ABytes);
    }
    LinkedLevels.clear();
    LinkedMessages.clear();
    RuleResult = {};
    ForgetFolderLook();
    return true;
}
