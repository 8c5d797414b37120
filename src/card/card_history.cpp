/*
 * Keeps an audit history of card edits as a hash chain and converts it to and from its XML
 * element. Each record's digest is SHA-256 over the previous record's digest, the record's text
 * and number fields, and a content digest of the card, so Append and UpdateLast must recompute the
 * link whenever a record changes. Verify recomputes every link and compares the last content
 * digest with the card as it is now. ElementBytes writes the element by hand and TBodyReader reads
 * back exactly that form, giving up with an empty history on anything else. DescribeEdit compares
 * a card before and after an edit to pick a record kind, its texts, and whether the user must give
 * a reason.
 */
#include "card/card_history.h"

#include "card/number_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <charconv>

namespace cardhistory {

namespace {

// Digests are written and read without padding; ElementBytes, ReadElement and TBodyReader must all
// use these same flags.
constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
// More records than a card could gather in decades of daily use: the rest is not kept.
constexpr std::size_t kMaxRecords = 2000000;

QString numberText(double value)
{
    // A missing value becomes empty text, and the separator is always '.', so record texts and
    // their digests do not depend on the locale.
    return IsNoValue(value) ? QString() : GeneralNumberText(value, QStringLiteral("."));
}

// A value of a cell as the record keeps it: the number, and the chromatogram it came from.
QString cellText(const TSubGroupData &sub, int j)
{
    // A value taken from a chromatogram file gets the bare file name in brackets after the number,
    // without its folder; a hand-entered value shows only the number.
    QString text = numberText(sub.Source[j]);
    if (!sub.SourceFileNames[j].isEmpty() && !sub.SourceByHand[j])
        text +=
            QStringLiteral(" [") + QFileInfo(sub.SourceFileNames[j]).fileName() + QLatin1Char(']');
    return text;
}

bool sameCell(const TSubGroupData &a, const TSubGroupData &b, int j)
{
    // All four parts are compared, so a cell refilled from the same file at a new time counts as
    // changed even when the number is the same.
    return SameValue(a.Source[j], b.Source[j]) && a.SourceFileNames[j] == b.SourceFileNames[j] &&
           a.SourceByHand[j] == b.SourceByHand[j] && a.SourceDateTime[j] == b.SourceDateTime[j];
}

QString standardText(const TMeasure &m)
{
    // "нет" when the standard is off; otherwise the three values, plus a mark when R is kept in
    // percent.
    if (!m.StandartYes)
        return QStringLiteral("нет");
    return QStringLiteral("X0=%1; R0=%2; S0=%3%4")
        .arg(numberText(m.Standart_X), numberText(m.Standart_R), numberText(m.Standart_S),
             m.RInPercent ? QStringLiteral("; R в %") : QString());
}

QString rangeText(const TMeasure &m)
{
    if (!m.StandartWithDiapason)
        return QStringLiteral("нет");
    return QStringLiteral("%1-%2").arg(m.StartStandartDiapason).arg(m.EndStandartDiapason);
}

// Pairs a field label with a pointer to member, so the Passport case of DescribeEdit can compare
// and print every passport field in one loop.
struct TPaspField
{
    const char *name;
    QString TCardPasport::*field;
};

QString joined(const QStringList &parts)
{
    return parts.join(QStringLiteral("; "));
}

} // namespace

QList<TKind> AllKinds()
{
    QList<TKind> kinds;
    // Assumes the kind codes run without gaps from 1 up to Other.
    for (int code = 1; code <= static_cast<int>(TKind::Other); ++code)
        kinds << static_cast<TKind>(code);
    return kinds;
}

QString KindText(int ACode)
{
    switch (static_cast<TKind>(ACode)) {
    case TKind::Created:
        return QStringLiteral("создание карты");
    case TKind::Started:
        return QStringLiteral("история начата");
    case TKind::Value:
        return QStringLiteral("ввод значения");
    case TKind::Pasted:
        return QStringLiteral("вставка значений");
    case TKind::Cleared:
        return QStringLiteral("удаление значений");
    case TKind::SubGroupOff:
        return QStringLiteral("выключение подгруппы");
    case TKind::SubGroupOn:
        return QStringLiteral("включение подгруппы");
    case TKind::Passport:
        return QStringLiteral("параметры карты");
    case TKind::Standard:
        return QStringLiteral("стандартные значения");
    case TKind::Range:
        return QStringLiteral("диапазон стандартных значений");
    case TKind::Conclusion:
        return QStringLiteral("заключение");
    case TKind::Fill:
        return QStringLiteral("заполнение из хроматограмм");
    case TKind::Import:
        return QStringLiteral("импорт карты старого формата");
    case TKind::Undo:
        return QStringLiteral("отмена");
    case TKind::Redo:
        return QStringLiteral("повтор");
    case TKind::Save:
        return QStringLiteral("сохранение");
    case TKind::Finding:
        return QStringLiteral("изменена вне программы");
    case TKind::Rules:
        return QStringLiteral("правила и этапы");
    case TKind::Other:
        return QStringLiteral("изменение карты");
    }
    // A code outside the enum, such as one from a newer file, still gets a readable text with its
    // number.
    return QStringLiteral("запись вида %1").arg(ACode);
}

bool TRecord::TouchesSubGroup(int ASubGroup) const
{
    // An empty list needs no parsing and touches no subgroup.
    if (SubGroups.isEmpty())
        return false;
    const std::vector<int> list = ParseSubGroupList(SubGroups);
    return std::find(list.begin(), list.end(), ASubGroup) != list.end();
}

QByteArray ContentDigest(QByteArrayView AContent, QByteArrayView ATail)
{
    // SHA-256 over the content followed by the tail, cut to its first 16 bytes; a record stores
    // this value in Content, and Verify compares it with the last record.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(AContent);
    hash.addData(ATail);
    return hash.result().left(16);
}

namespace {

// The bytes a record's digest covers: the previous digest, the fields in UTF-8 each closed by
// a unit separator, and the content digest.
void chainBytes(QByteArray &ABuffer, const QByteArray &APrevious, const TRecord &ARecord)
{
    // The buffer is cleared first because TChainHasher reuses it for every record.
    ABuffer.clear();
    ABuffer += APrevious;
    // Each field ends with 0x1F, so moving text between neighbouring fields changes the bytes:
    // "ab"+"c" and "a"+"bc" give different digests.
    const auto add = [&](const QString &text) {
        ABuffer += text.toUtf8();
        ABuffer += '\x1f';
    };
    const auto addNumber = [&](qint64 value) {
        ABuffer += QByteArray::number(value);
        ABuffer += '\x1f';
    };
    // The field order is part of every stored digest; reordering or adding a field makes every
    // existing chain fail Verify.
    addNumber(ARecord.Time);
    add(ARecord.User);
    add(ARecord.Analyst);
    addNumber(ARecord.Kind);
    add(ARecord.SubGroups);
    addNumber(ARecord.Position);
    add(ARecord.Old);
    add(ARecord.New);
    add(ARecord.Reason);
    add(ARecord.Note);
    ABuffer += ARecord.Content;
}

// One hash and one buffer for a whole chain: ten thousand records checked on every load.
class TChainHasher
{
public:
    TChainHasher() { m_buffer.reserve(512); }
    QByteArray digest(const QByteArray &APrevious, const TRecord &ARecord)
    {
        chainBytes(m_buffer, APrevious, ARecord);
        // QCryptographicHash accumulates data, so it is reset before each record.
        m_hash.reset();
        m_hash.addData(m_buffer);
        return m_hash.result();
    }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QByteArray m_buffer;
};

} // namespace

QByteArray ChainDigest(const QByteArray &APrevious, const TRecord &ARecord)
{
    QByteArray buffer;
    // 160 bytes is an estimate for the text fields; the bytes hashed are the same ones
    // TChainHasher hashes, so Append and AlteredRecords agree.
    buffer.reserve(APrevious.size() + 160 + ARecord.Content.size());
    chainBytes(buffer, APrevious, ARecord);
    return QCryptographicHash::hash(buffer, QCryptographicHash::Sha256);
}

std::vector<int> AlteredRecords(const THistory &AHistory)
{
    // Numbers are 1-based. Each record is checked against the digest stored in the record before
    // it, not a recomputed one. So if only record 3's text is edited, only 3 is listed; if record
    // 3's stored digest is replaced, 4 fails as well, because 4 was chained from the old value.
    std::vector<int> altered;
    TChainHasher hasher;
    QByteArray previous;
    for (std::size_t k = 0; k < AHistory.Records.size(); ++k) {
        const TRecord &r = AHistory.Records[k];
        if (hasher.digest(previous, r) != r.Digest)
            altered.push_back(static_cast<int>(k) + 1);
        previous = r.Digest;
    }
    return altered;
}

// Drops lone surrogates, C0 control characters other than tab and newline, and U+FFFE and U+FFFF,
// while keeping well-formed surrogate pairs. Every kept character can then be written into an
// attribute and read back unchanged, which the digest over the text depends on.
QString CleanText(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate()) {
            out += c;
            out += AText.at(++i);
        } else if (c.isSurrogate() || (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE ||
                   u == 0xFFFF) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

void THistory::Append(TRecord ARecord, const QByteArray &AContentDigest)
{
    // A full history takes neither this record nor any pending start record.
    if (Records.size() >= kMaxRecords)
        return;
    // A time of zero stands for the current time.
    if (ARecord.Time == 0)
        ARecord.Time = QDateTime::currentSecsSinceEpoch();
    // The flag is cleared before the recursive call, so exactly one Started record goes in front
    // of the first real record. It takes StartTime, or this record's time, along with this
    // record's user and analyst, and StartContent as its content digest.
    if (StartPending) {
        StartPending = false;
        TRecord start;
        start.Time = StartTime != 0 ? StartTime : ARecord.Time;
        start.User = ARecord.User;
        start.Analyst = ARecord.Analyst;
        start.Kind = static_cast<int>(TKind::Started);
        Append(std::move(start), StartContent);
    }
    // Text is cleaned before hashing, so the digest covers exactly the text that will be written
    // and read back.
    for (QString *text : {&ARecord.User, &ARecord.Analyst, &ARecord.SubGroups, &ARecord.Old,
                          &ARecord.New, &ARecord.Reason, &ARecord.Note})
        *text = CleanText(*text);
    ARecord.Content = AContentDigest;
    // The first record is chained to an empty previous digest.
    ARecord.Digest = ChainDigest(Records.empty() ? QByteArray() : Records.back().Digest, ARecord);
    Records.push_back(std::move(ARecord));
}

// Only the last record can be redone this way, because no later digest depends on it. Its other
// fields keep their values, and it is chained again from the digest before it.
void THistory::UpdateLast(const QString &ANew, const QByteArray &AContentDigest)
{
    if (Records.empty())
        return;
    TRecord &last = Records.back();
    last.New = CleanText(ANew);
    last.Content = AContentDigest;
    last.Digest =
        ChainDigest(Records.size() > 1 ? Records[Records.size() - 2].Digest : QByteArray(), last);
}

TVerdict THistory::Verify(const QByteArray &AContentDigest) const
{
    TVerdict v;
    if (Records.empty())
        return v;
    // Each record against the digest stored before it, so that every altered record is found,
    // not only the first.
    const std::vector<int> broken = AlteredRecords(*this);
    // A finding of the program names the records it found altered: those are known already.
    QSet<int> known;
    for (const TRecord &r : Records) {
        if (r.kind() == TKind::Finding) {
            for (int n : ParseSubGroupList(r.Old))
                known.insert(n);
        }
    }
    // first is the lowest altered record not yet reported, or 0 when there is none.
    int first = 0;
    for (int n : broken) {
        if (!known.contains(n)) {
            first = n;
            break;
        }
    }
    // The history counts as intact only when there is no new altered record and the last record's
    // content digest matches the card as it is now.
    if (first == 0 && Records.back().Content == AContentDigest)
        return v;
    v.Intact = false;
    v.BrokenRecord = first;
    // With 10 records and record 4 altered, AfterRecord is 3 and AfterTime is the time of record
    // 3. If no record is altered but the content differs, AfterRecord is 10. It is 0 only when
    // record 1 is altered.
    v.AfterRecord = first > 0 ? first - 1 : static_cast<int>(Records.size());
    v.AfterTime = v.AfterRecord > 0 ? Records[static_cast<std::size_t>(v.AfterRecord - 1)].Time : 0;
    if (v.AfterRecord > 0)
        v.Message = QStringLiteral("Карта изменена вне программы после записи %1 от %2")
                        .arg(v.AfterRecord)
                        .arg(LocalTimeText(v.AfterTime));
    else
        v.Message = QStringLiteral("Карта изменена вне программы: первая запись истории "
                                   "изменена");
    if (first > 0) {
        QStringList names;
        for (int n : broken) {
            if (!known.contains(n))
                names << QString::number(n);
        }
        // The detail names the first unreported altered record and its kind, and lists all of them
        // only when there is more than one.
        const TRecord &r = Records[static_cast<std::size_t>(first - 1)];
        v.Detail = QStringLiteral("Запись %1 (%2) не совпадает со своей контрольной суммой")
                       .arg(first)
                       .arg(KindText(r.Kind));
        if (names.size() > 1)
            v.Detail +=
                QStringLiteral("; изменённые записи: %1").arg(names.join(QStringLiteral(", ")));
        v.Detail += QLatin1Char('.');
    } else {
        v.Detail = QStringLiteral("Содержимое карты не совпадает с записанным при последнем "
                                  "сохранении.");
    }
    return v;
}

QString ElementName()
{
    return QStringLiteral("HISTORY");
}

namespace {

// An attribute value as the XML writer would escape it; the texts hold no other control
// characters (CleanText). AScratch is reused from value to value.
void appendEscaped(QByteArray &AOut, const QString &AText, QByteArray &AScratch)
{
    // A new stateless encoder for each value keeps values independent; requiredSpace gives an
    // upper bound, and appendToBuffer returns where the written UTF-8 ends.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    AScratch.resize(encoder.requiredSpace(AText.size()));
    char *end = encoder.appendToBuffer(AScratch.data(), AText);
    // Escaping byte by byte works on UTF-8 because the escaped characters are ASCII, and bytes of
    // multibyte sequences are all 0x80 or above. Newline, tab and CR become references because a
    // reader turns raw ones in attribute values into spaces. Apostrophes stay as they are, because
    // values are double-quoted.
    for (const char *c = AScratch.constData(); c != end; ++c) {
        switch (*c) {
        case '&':
            AOut += "&amp;";
            break;
        case '<':
            AOut += "&lt;";
            break;
        case '>':
            AOut += "&gt;";
            break;
        case '"':
            AOut += "&quot;";
            break;
        case '\n':
            AOut += "&#10;";
            break;
        case '\r':
            AOut += "&#13;";
            break;
        case '\t':
            AOut += "&#9;";
            break;
        default:
            AOut += *c;
            break;
        }
    }
}

} // namespace

QByteArray ElementBytes(const THistory &AHistory)
{
    // Written by hand: ten thousand small elements through the stream writer cost as much as
    // the rest of the card.
    QByteArray out;
    // An empty history gives no bytes at all, not an empty element.
    if (AHistory.Records.empty())
        return out;
    out.reserve(static_cast<qsizetype>(AHistory.Records.size()) * 160 + 32);
    out += '<';
    out += ElementName().toLatin1();
    out += " v=\"1\">";
    QByteArray scratch;
    const auto text = [&](const char *name, const QString &value) {
        // Empty texts are left out; a missing attribute reads back as an empty string, which adds
        // the same bytes to the digest.
        if (value.isEmpty())
            return;
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value, scratch);
        out += '"';
    };
    const auto number = [&](const char *name, qint64 value) {
        out += ' ';
        out += name;
        out += "=\"";
        out += QByteArray::number(value);
        out += '"';
    };
    for (const TRecord &r : AHistory.Records) {
        out += "<r";
        number("t", r.Time);
        text("u", r.User);
        text("a", r.Analyst);
        number("k", r.Kind);
        text("g", r.SubGroups);
        // Position is written only when it is not zero; time and kind are always written.
        if (r.Position != 0)
            number("p", r.Position);
        text("o", r.Old);
        text("n", r.New);
        text("w", r.Reason);
        text("d", r.Note);
        // Content and digest are always written, even when empty.
        out += " c=\"";
        out += r.Content.toBase64(kBase64);
        out += "\" h=\"";
        out += r.Digest.toBase64(kBase64);
        out += "\"/>";
    }
    out += "</";
    out += ElementName().toLatin1();
    out += '>';
    return out;
}

// Expects the reader to stand on the start tag of the history element (depth 1) and reads up to
// its matching end tag. Only r elements directly inside it become records; deeper elements and
// unknown attributes are skipped, and a number that fails to parse becomes 0.
void ReadElement(QXmlStreamReader &AXml, THistory &AHistory)
{
    AHistory = {};
    int depth = 1;
    while (depth > 0 && !AXml.atEnd()) {
        switch (AXml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth != 2 || AXml.name() != QLatin1String("r") ||
                AHistory.Records.size() >= kMaxRecords)
                break;
            // One pass over the attributes: their names are single letters.
            TRecord r;
            const QXmlStreamAttributes attributes = AXml.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                const QStringView name = a.name();
                // Attribute names longer than one letter belong to no field and are skipped.
                if (name.size() != 1)
                    continue;
                const QStringView value = a.value();
                switch (name.at(0).unicode()) {
                case u't':
                    r.Time = value.toLongLong();
                    break;
                case u'u':
                    r.User = value.toString();
                    break;
                case u'a':
                    r.Analyst = value.toString();
                    break;
                case u'k':
                    r.Kind = value.toInt();
                    break;
                case u'g':
                    r.SubGroups = value.toString();
                    break;
                case u'p':
                    r.Position = value.toInt();
                    break;
                case u'o':
                    r.Old = value.toString();
                    break;
                case u'n':
                    r.New = value.toString();
                    break;
                case u'w':
                    r.Reason = value.toString();
                    break;
                case u'd':
                    r.Note = value.toString();
                    break;
                case u'c':
                    r.Content = QByteArray::fromBase64(value.toLatin1(), kBase64);
                    break;
                case u'h':
                    r.Digest = QByteArray::fromBase64(value.toLatin1(), kBase64);
                    break;
                default:
                    break;
                }
            }
            // A record is kept even when attributes are missing; the chain check in Verify will
            // then flag it.
            AHistory.Records.push_back(std::move(r));
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

namespace {

// The content of the history element read from its bytes; every step gives up (false) on what
// this program does not write, and the XML reader decides about it then.
class TBodyReader
{
public:
    // ABody is the text between the history start and end tags. m_at moves forward through it and
    // never goes back.
    explicit TBodyReader(QByteArrayView ABody)
        : m_at(ABody.data()), m_end(ABody.data() + ABody.size())
    {}

    bool read(THistory &AHistory)
    {
        // The records of a file are about 160 bytes each.
        AHistory.Records.reserve(
            std::min<std::size_t>(kMaxRecords, static_cast<std::size_t>((m_end - m_at) / 120 + 1)));
        for (;;) {
            skipBlanks();
            if (m_at == m_end)
                return true;
            // Each item must begin with "<r" followed by a blank or '/'. Text, comments, CDATA or
            // other elements make the whole read fail.
            if (m_end - m_at < 3 || m_at[0] != '<' || m_at[1] != 'r' ||
                (!isBlank(m_at[2]) && m_at[2] != '/'))
                return false;
            m_at += 2;
            TRecord r;
            if (!readRecord(r))
                return false;
            // Records past the limit are still checked for form but not kept, as ReadElement does.
            if (AHistory.Records.size() < kMaxRecords)
                AHistory.Records.push_back(std::move(r));
        }
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipBlanks()
    {
        while (m_at != m_end && isBlank(*m_at))
            ++m_at;
    }

    bool readRecord(TRecord &r)
    {
        // One bit per lowercase letter; a repeated attribute is refused, since XML forbids
        // duplicates.
        quint32 seen = 0;
        for (;;) {
            const char *before = m_at;
            skipBlanks();
            if (m_at == m_end)
                return false;
            if (*m_at == '/') {
                if (m_end - m_at < 2 || m_at[1] != '>')
                    return false;
                m_at += 2;
                return true;
            }
            // An attribute: a single letter (all this program writes), '=', a quoted value,
            // after at least one blank.
            if (m_at == before || m_end - m_at < 4)
                return false;
            const char name = *m_at;
            // Upper-case letters and other names are left for the XML reader.
            if (!((name >= 'a' && name <= 'z') || (name >= 'A' && name <= 'Z')))
                return false;
            if (name >= 'A' && name <= 'Z')
                return false;
            // 26 letters fit in the 32-bit mask.
            const quint32 bit = 1u << (name - 'a');
            if (seen & bit)
                return false;
            seen |= bit;
            ++m_at;
            skipBlanks();
            if (m_at == m_end || *m_at != '=')
                return false;
            ++m_at;
            skipBlanks();
            // Either quote is accepted, as in XML; the value ends at the same quote.
            if (m_at == m_end || (*m_at != '"' && *m_at != '\''))
                return false;
            const char quote = *m_at++;
            const char *from = m_at;
            bool references = false;
            while (m_at != m_end && *m_at != quote) {
                const auto c = static_cast<unsigned char>(*m_at);
                // Markup, control characters (blanks in a value are turned into spaces by a
                // reader), and the two non-characters U+FFFE and U+FFFF.
                if (c == '<' || c < 0x20)
                    return false;
                // U+FFFE and U+FFFF encode as EF BF BE and EF BF BF; masking the low bit of the
                // third byte matches both.
                if (c == 0xEF && m_end - m_at >= 3 && static_cast<unsigned char>(m_at[1]) == 0xBF &&
                    (static_cast<unsigned char>(m_at[2]) & 0xFE) == 0xBE)
                    return false;
                // The flag lets values without references skip unescaping entirely.
                references |= c == '&';
                ++m_at;
            }
            if (m_at == m_end)
                return false;
            const QByteArrayView raw(from, m_at - from);
            ++m_at;
            if (!assign(r, name, raw, references))
                return false;
        }
    }

    // The value with its character references replaced; false for a reference a reader refuses.
    static bool unescape(QByteArrayView raw, QByteArray &out)
    {
        // The output is reused scratch space, so it is cleared first.
        out.clear();
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const qsizetype semi = raw.indexOf(';', i);
            // An '&' with no ';' after it is not well-formed.
            if (semi < 0)
                return false;
            const QByteArrayView ref = raw.sliced(i + 1, semi - i - 1);
            i = semi;
            // Only the five predefined entities; any other named reference is refused.
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() >= 2 && ref[0] == '#') {
                // Only a lowercase x marks hex; "&#X41;" falls to decimal and fails at the X. A
                // number too large for 32 bits makes from_chars report an error.
                const bool hex = ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                quint32 code = 0;
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                       code, hex ? 16 : 10);
                if (digits.isEmpty() || ec != std::errc() || end != digits.data() + digits.size())
                    return false;
                // The accepted codes are the XML 1.0 Char ranges; anything else would be refused
                // by a reader.
                const bool allowed =
                    code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                    (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
                if (!allowed)
                    return false;
                const char32_t letter = code;
                // The character is appended as UTF-8, so the whole value still decodes as UTF-8 in
                // text().
                out += QString::fromUcs4(&letter, 1).toUtf8();
            } else {
                return false;
            }
        }
        return true;
    }

    bool text(QByteArrayView raw, bool references, QString &out)
    {
        // Decoding needs the escaped value, so references are replaced first, into m_scratch.
        if (references) {
            if (!unescape(raw, m_scratch))
                return false;
            raw = m_scratch;
        }
        QString decoded = m_decoder.decode(raw);
        out = std::move(decoded);
        // Invalid UTF-8 fails the value; the decoder is stateless, so one bad value does not
        // affect the next.
        return !m_decoder.hasError();
    }

    // The login and analyst names repeat from record to record: one string shared by them.
    bool sharedText(QByteArrayView raw, bool references, QString &out, QByteArray &lastRaw,
                    QString &last)
    {
        // Raw bytes are compared before decoding, so records with identical name bytes share one
        // string; isNull shows whether anything has been cached yet.
        if (!last.isNull() && raw == lastRaw) {
            out = last;
            return true;
        }
        if (!text(raw, references, out))
            return false;
        lastRaw = raw.toByteArray();
        last = out;
        return true;
    }

    template <typename T> static bool number(QByteArrayView raw, T &out)
    {
        // Only the plain decimal form this program writes.
        const char *begin = raw.data();
        const char *end = begin + raw.size();
        // At most 19 characters, so "-9223372036854775808" (20 characters) is left to the XML
        // reader. A lone '-' and a leading '+' are refused.
        if (raw.isEmpty() || raw.size() > 19 || (raw[0] == '-' && raw.size() == 1))
            return false;
        const auto [stop, ec] = std::from_chars(begin, end, out);
        return ec == std::errc() && stop == end && raw[0] != '+';
    }

    static bool digest(QByteArrayView raw, QByteArray &out)
    {
        // Only the unpadded Base64 alphabet; '=', blanks or references send the body to the XML
        // reader.
        for (const char c : raw) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/'))
                return false;
        }
        out = QByteArray::fromBase64(raw.toByteArray(), kBase64);
        return true;
    }

    bool assign(TRecord &r, char name, QByteArrayView raw, bool references)
    {
        switch (name) {
        case 't':
            // Numbers and digests must be written without references, as ElementBytes writes them.
            return !references && number(raw, r.Time);
        case 'k':
            return !references && number(raw, r.Kind);
        case 'p':
            return !references && number(raw, r.Position);
        case 'u':
            return sharedText(raw, references, r.User, m_lastUserRaw, m_lastUser);
        case 'a':
            return sharedText(raw, references, r.Analyst, m_lastAnalystRaw, m_lastAnalyst);
        case 'g':
            return text(raw, references, r.SubGroups);
        case 'o':
            return text(raw, references, r.Old);
        case 'n':
            return text(raw, references, r.New);
        case 'w':
            return text(raw, references, r.Reason);
        case 'd':
            return text(raw, references, r.Note);
        case 'c':
            return !references && digest(raw, r.Content);
        case 'h':
            return !references && digest(raw, r.Digest);
        default:
            // Attributes of later versions are passed over, as the XML reader does; their
            // value must still be good XML.
            {
                // An unknown letter's value is decoded only to check it, then thrown away.
                QString ignored;
                return text(raw, references, ignored);
            }
        }
    }

    const char *m_at;
    const char *m_end;
    // One decoder, scratch buffer and name cache per reader, so names are shared within one
    // history body.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QByteArray m_scratch;
    QByteArray m_lastUserRaw;
    QString m_lastUser;
    QByteArray m_lastAnalystRaw;
    QString m_lastAnalyst;
};

} // namespace

bool ReadElementBody(QByteArrayView ABody, THistory &AHistory)
{
    // On failure the history is cleared again, so no partly read records are left behind.
    AHistory = {};
    if (TBodyReader(ABody).read(AHistory))
        return true;
    AHistory = {};
    return false;
}

QString LocalTimeText(qint64 ATime)
{
    // Shown in the local time zone as day.month.year hours:minutes:seconds.
    return QDateTime::fromSecsSinceEpoch(ATime).toLocalTime().toString(
        QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Runs of consecutive ascending numbers become ranges, for example {1,2,3,5,7,8} gives
// "1-3,5,7-8". Unsorted input gives more parts, and duplicates repeat: {2,2} gives "2,2".
QString SubGroupList(const std::vector<int> &ASubGroups)
{
    QStringList parts;
    std::size_t k = 0;
    while (k < ASubGroups.size()) {
        std::size_t e = k;
        while (e + 1 < ASubGroups.size() && ASubGroups[e + 1] == ASubGroups[e] + 1)
            ++e;
        parts << (e > k ? QStringLiteral("%1-%2").arg(ASubGroups[k]).arg(ASubGroups[e])
                        : QString::number(ASubGroups[k]));
        k = e + 1;
    }
    return parts.join(QLatin1Char(','));
}

// Reverses SubGroupList: "1-3, 5" gives 1,2,3,5. A part that fails to parse, a reversed range, or
// a range wider than MaxSubGroups*10 is skipped. "-3" is skipped as well, because the text before
// its dash is empty.
std::vector<int> ParseSubGroupList(const QString &AText)
{
    std::vector<int> out;
    for (const QString &part : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const int from = (dash < 0 ? part : part.left(dash)).trimmed().toInt(&ok1);
        const int to = dash < 0 ? from : part.mid(dash + 1).trimmed().toInt(&ok2);
        if (!ok1 || (dash >= 0 && !ok2) || to < from || to - from > MaxSubGroups * 10)
            continue;
        for (int n = from; n <= to; ++n)
            out.push_back(n);
    }
    return out;
}

TEdit DescribeEdit(TKind AHint, const TMeasure &ABefore, const TCardPasport &APaspBefore,
                   const TMeasure &AAfter, const TCardPasport &APaspAfter)
{
    TEdit e;
    TRecord &r = e.Record;
    // What changed, part by part.
    const bool standard =
        ABefore.StandartYes != AAfter.StandartYes || ABefore.Standart_X != AAfter.Standart_X ||
        ABefore.Standart_R != AAfter.Standart_R || ABefore.Standart_S != AAfter.Standart_S ||
        ABefore.RInPercent != AAfter.RInPercent;
    const bool range = ABefore.StandartWithDiapason != AAfter.StandartWithDiapason ||
                       ABefore.StartStandartDiapason != AAfter.StartStandartDiapason ||
                       ABefore.EndStandartDiapason != AAfter.EndStandartDiapason;
    // A change of card type or size forces the Passport kind, unless a fixed hint or an earlier
    // check already chose another kind.
    const bool sizes = ABefore.CardType != AAfter.CardType ||
                       ABefore.SubGroupCount != AAfter.SubGroupCount ||
                       ABefore.SubGroupCountUser != AAfter.SubGroupCountUser ||
                       ABefore.MeasureCount != AAfter.MeasureCount;
    std::vector<int> switchedOff, switchedOn, valueRows;
    struct TCell
    {
        int Row, Col;
    };
    std::vector<TCell> cells;
    bool chromValueReplaced = false;
    bool allCleared = true;
    QStringList filesRemoved, filesAdded;
    // Data is indexed from 1. Rows cover the larger of the two cards and are capped at
    // MaxSubGroups in the loop; columns are clamped to MaxMeasures.
    const int rows = std::max({ABefore.SubGroupCount, AAfter.SubGroupCount, 0});
    const int cols =
        std::clamp(std::max(ABefore.MeasureCount, AAfter.MeasureCount), 0, MaxMeasures);
    for (int i = 1; i <= std::min(rows, MaxSubGroups); ++i) {
        const TSubGroupData &b = ABefore.Data[i];
        const TSubGroupData &a = AAfter.Data[i];
        if (b.Exclude != a.Exclude)
            (a.Exclude ? switchedOff : switchedOn).push_back(i);
        bool rowChanged = false;
        for (int j = 1; j <= cols; ++j) {
            if (sameCell(b, a, j))
                continue;
            rowChanged = true;
            cells.push_back({i, j});
            if (!IsNoValue(a.Source[j]))
                allCleared = false;
            // A value that came from a file counts as replaced when its number, its file, or its
            // by-hand flag changes; this later decides whether a reason is needed.
            const bool fromChrom = !b.SourceFileNames[j].isEmpty() && !b.SourceByHand[j];
            if (fromChrom && (!SameValue(a.Source[j], b.Source[j]) || a.SourceByHand[j] ||
                              a.SourceFileNames[j] != b.SourceFileNames[j]))
                chromValueReplaced = true;
            if (b.SourceFileNames[j] != a.SourceFileNames[j]) {
                if (!b.SourceFileNames[j].isEmpty())
                    filesRemoved << QFileInfo(b.SourceFileNames[j]).fileName();
                if (!a.SourceFileNames[j].isEmpty())
                    filesAdded << QFileInfo(a.SourceFileNames[j]).fileName();
            }
        }
        if (rowChanged)
            valueRows.push_back(i);
    }
    // A file that moved from one cell to another was neither added nor removed.
    for (qsizetype k = filesRemoved.size() - 1; k >= 0; --k) {
        // Matching removed and added names one for one cancels moves, so a file shifted to another
        // cell appears in neither list.
        if (filesAdded.removeOne(filesRemoved.at(k)))
            filesRemoved.removeAt(k);
    }

    TKind kind = AHint;
    // These hints keep their kind; all other hints are re-chosen in priority order: standard,
    // range, switching only, cell edits alone, passport or size, otherwise Other.
    const bool fixedKind = AHint == TKind::Fill || AHint == TKind::Import ||
                           AHint == TKind::Created || AHint == TKind::Undo ||
                           AHint == TKind::Redo || AHint == TKind::Rules;
    if (!fixedKind) {
        if (standard)
            kind = TKind::Standard;
        else if (range)
            kind = TKind::Range;
        else if (!switchedOff.empty() && switchedOn.empty() && cells.empty())
            kind = TKind::SubGroupOff;
        else if (!switchedOn.empty() && switchedOff.empty() && cells.empty())
            kind = TKind::SubGroupOn;
        else if (!cells.empty() && !sizes && APaspBefore == APaspAfter) {
            // When every changed cell ends empty the kind is Cleared; a Pasted hint stays Pasted
            // even for one cell; otherwise one cell means Value and more mean Pasted.
            if (allCleared)
                kind = TKind::Cleared;
            else if (AHint != TKind::Pasted)
                kind = cells.size() > 1 ? TKind::Pasted : TKind::Value;
        } else if (sizes || !(APaspBefore == APaspAfter)) {
            // A copy of the old passport with only Result replaced equals the new one exactly when
            // Result is the only field that changed, which makes the kind Conclusion.
            TCardPasport onlyResult = APaspBefore;
            onlyResult.Result = APaspAfter.Result;
            kind = !sizes && onlyResult == APaspAfter ? TKind::Conclusion : TKind::Passport;
        } else {
            kind = TKind::Other;
        }
    }
    r.Kind = static_cast<int>(kind);

    switch (kind) {
    case TKind::Standard:
        r.Old = standardText(ABefore);
        r.New = standardText(AAfter);
        break;
    case TKind::Range:
        r.Old = rangeText(ABefore);
        r.New = rangeText(AAfter);
        break;
    case TKind::SubGroupOff:
    case TKind::SubGroupOn:
        r.SubGroups = SubGroupList(kind == TKind::SubGroupOff ? switchedOff : switchedOn);
        r.Old = kind == TKind::SubGroupOff ? QStringLiteral("вкл") : QStringLiteral("выкл");
        r.New = kind == TKind::SubGroupOff ? QStringLiteral("выкл") : QStringLiteral("вкл");
        break;
    case TKind::Conclusion:
        r.Old = APaspBefore.Result;
        r.New = APaspAfter.Result;
        break;
    case TKind::Passport: {
        // The table order sets the order of names and values in the record.
        static const TPaspField fields[] = {
            {"Параметр", &TCardPasport::PaspParametr},
            {"Лаборатория", &TCardPasport::PaspLaboratory},
            {"Методика", &TCardPasport::PaspMethod},
            {"Оператор", &TCardPasport::PaspOperator},
            {"Метрологические характеристики", &TCardPasport::PaspMetrika},
            {"Влияющие факторы", &TCardPasport::PaspChangeFactors},
            {"Период", &TCardPasport::PaspPeriod},
            {"Компонент", &TCardPasport::CompName},
            {"Папка хроматограмм", &TCardPasport::ChromDir},
            {"Заключение", &TCardPasport::Result},
        };
        QStringList names, olds, news;
        for (const TPaspField &f : fields) {
            if (APaspBefore.*(f.field) == APaspAfter.*(f.field))
                continue;
            names << QString::fromUtf8(f.name);
            olds << APaspBefore.*(f.field);
            news << APaspAfter.*(f.field);
        }
        // Sizes are shown as subgroups×measures.
        if (sizes) {
            names << QStringLiteral("Размер карты");
            olds << QStringLiteral("%1×%2").arg(ABefore.SubGroupCount).arg(ABefore.MeasureCount);
            news << QStringLiteral("%1×%2").arg(AAfter.SubGroupCount).arg(AAfter.MeasureCount);
        }
        r.Note = names.join(QStringLiteral(", "));
        r.Old = joined(olds);
        r.New = joined(news);
        break;
    }
    case TKind::Fill:
        r.SubGroups = SubGroupList(valueRows);
        // For Fill the record holds the rows touched and the file names removed and added after
        // moves are cancelled.
        r.Old = joined(filesRemoved);
        r.New = joined(filesAdded);
        break;
    default:
        r.SubGroups = SubGroupList(valueRows);
        // One cell keeps its column in Position, its row in SubGroups, and bare texts. More cells
        // give "row.col=text" parts: cells (2,3) and (4,1) give "2.3=…; 4.1=…".
        if (cells.size() == 1) {
            r.Position = cells.front().Col;
            r.Old = cellText(ABefore.Data[cells.front().Row], cells.front().Col);
            r.New = cellText(AAfter.Data[cells.front().Row], cells.front().Col);
        } else {
            QStringList olds, news;
            for (const TCell &c : cells) {
                const QString at = QStringLiteral("%1.%2=").arg(c.Row).arg(c.Col);
                olds << at + cellText(ABefore.Data[c.Row], c.Col);
                news << at + cellText(AAfter.Data[c.Row], c.Col);
            }
            r.Old = joined(olds);
            r.New = joined(news);
        }
        break;
    }

    // Reasons are asked for only on kinds that were not fixed by the hint. The checks follow the
    // kind priority, but switching also requires a reason when it comes with cell edits, and
    // switching off is named before switching on.
    if (!fixedKind) {
        if (standard) {
            e.NeedsReason = true;
            e.NeedsReasonWhy = QStringLiteral("Изменены стандартные значения.");
        } else if (range) {
            e.NeedsReason = true;
            e.NeedsReasonWhy = QStringLiteral("Изменён диапазон стандартных значений.");
        } else if (!switchedOff.empty() || !switchedOn.empty()) {
            e.NeedsReason = true;
            e.NeedsReasonWhy =
                !switchedOff.empty()
                    ? QStringLiteral("Подгруппа %1 выключается.").arg(SubGroupList(switchedOff))
                    : QStringLiteral("Подгруппа %1 включается.").arg(SubGroupList(switchedOn));
        } else if (chromValueReplaced) {
            e.NeedsReason = true;
            e.NeedsReasonWhy = QStringLiteral("Заменяется или удаляется значение, полученное из "
                                              "хроматограммы.");
        }
    }
    return e;
}

} // namespace cardhistory
