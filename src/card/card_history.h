#pragma once
// The card's change history: one record per edit (who, when, what, old and new, why), kept in
// the card file as the element HISTORY beside HEADER, which readers of the plain format pass
// over. Each record carries a SHA-256 digest over the previous record's digest, the record and
// a digest of the card's content after the change, so that a card or a history edited outside
// the program is noticed when it is read. The digests hold no secret: they show accidental and
// casual edits, not a forger who computes them anew.

#include "card/card_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace cardhistory {

// What a record says happened. The numbers are the codes in the file and never change meaning.
enum class TKind : int
{
    Created = 1,     // a new card
    Started = 2,     // the history of a card that had none begins
    Value = 3,       // a value typed
    Pasted = 4,      // values pasted
    Cleared = 5,     // values cleared
    SubGroupOff = 6, // a subgroup switched off
    SubGroupOn = 7,  // a subgroup switched on
    Passport = 8,    // the card's parameters or passport
    Standard = 9,    // the standard values
    Range = 10,      // the standard range of subgroups
    Conclusion = 11, // the conclusion
    Fill = 12,       // values from chromatograms (files added and removed)
    Import = 13,     // an old binary card imported
    Undo = 14,       // an edit undone
    Redo = 15,       // an edit done again
    Save = 16,       // the card saved (file name and content digest)
    Finding = 17,    // the card was found changed outside the program
    Rules = 18,      // control rules, held limits, stages
    Other = 19,      // any other change of the card
};
// Every kind, in code order.
QList<TKind> AllKinds();
// "ввод значения", "выключение подгруппы"…; a code this program does not know: "запись вида N".
QString KindText(int ACode);

struct TRecord
{
    qint64 Time = 0;    // UTC, seconds since the epoch
    QString User;       // the login name
    QString Analyst;    // the analyst's name of the settings, when set
    int Kind = 0;       // a TKind code (kept as read, also when unknown)
    QString SubGroups;  // "12", "3-7,9"; empty: none
    int Position = 0;   // the measurement of a single value; 0: none or several
    QString Old;        // the old value (several: "3.1=1.2; 3.2=1.3"); a fill: the files removed
    QString New;        // the new value; a fill: the files added; a save: the file name
    QString Reason;     // why, as the analyst gave it
    QString Note;       // what an undo undid, which field changed…
    QByteArray Content; // digest of the card's content after the change (16 bytes)
    QByteArray Digest;  // SHA-256 over the previous digest, this record and Content (32 bytes)

    TKind kind() const { return static_cast<TKind>(Kind); }
    bool TouchesSubGroup(int ASubGroup) const;
};

// What reading the history found.
struct TVerdict
{
    bool Intact = true;
    int AfterRecord = 0;  // N: the last record the card agrees with
    qint64 AfterTime = 0; // its time
    int BrokenRecord = 0; // the first record that disagrees; 0: the content after the last
    QString Message; // "Карта изменена вне программы после записи N от …"
    QString Detail; // what disagrees, in words
};

class THistory
{
public:
    std::vector<TRecord> Records;
    // A card read without a history: its first record, "история начата" with the content as
    // read, waits for the first record of the session or the first save.
    bool StartPending = false;
    QByteArray StartContent;
    qint64 StartTime = 0;

    // Adds a record (its time is set to now when 0) after the pending start, and chains it.
    void Append(TRecord ARecord, const QByteArray &AContentDigest);
    // The last record, taken up again by an edit of the same kind (a range spun step by step):
    // its new value and content change, its digest is made again.
    void UpdateLast(const QString &ANew, const QByteArray &AContentDigest);
    // The chain checked against the digest of the card's content as read.
    TVerdict Verify(const QByteArray &AContentDigest) const;
    bool IsEmpty() const { return Records.empty() && !StartPending; }
};

// The first 16 bytes of the SHA-256 of the card's content (ATail follows AContent).
QByteArray ContentDigest(QByteArrayView AContent, QByteArrayView ATail = {});
// The record's digest after APrevious.
QByteArray ChainDigest(const QByteArray &APrevious, const TRecord &ARecord);
// The records (numbered from 1) whose digest disagrees with the record and the one before it.
std::vector<int> AlteredRecords(const THistory &AHistory);
// Texts as the file can carry them (no control characters but tab and line feed, no lone
// surrogates): what is digested is what is written.
QString CleanText(const QString &AText);

QString ElementName(); // "HISTORY"
QByteArray ElementBytes(const THistory &AHistory);
// Reads the element whose start the reader stands at, up to its end. An unreadable record is
// kept with what could be read (its digest will not agree).
void ReadElement(QXmlStreamReader &AXml, THistory &AHistory);
// Reads the element's content (the bytes between its start tag and its end tag) straight from
// the file's bytes, when it holds nothing but records as this program writes them: "<r …/>"
// elements of quoted attributes in UTF-8 with the usual character references, between blanks.
// Anything else (comments, text, another encoding, a fault of the markup) gives false with
// AHistory empty, and the XML reader takes the element instead.
bool ReadElementBody(QByteArrayView ABody, THistory &AHistory);

// The time of a record as the analyst reads it: local, "13.12.2026 23:29:38".
QString LocalTimeText(qint64 ATime);
// The subgroups 3, 4, 5, 9 as "3-5,9", and back.
QString SubGroupList(const std::vector<int> &ASubGroups);
std::vector<int> ParseSubGroupList(const QString &AText);

// What one edit of the card changed, as a record: the kind (AHint, or what the change shows
// for an edit of no particular kind), subgroups, position, old and new values, and whether a
// reason is required (a chromatogram's value replaced or cleared, a subgroup switched off or
// on, standard values or range changed).
struct TEdit
{
    TRecord Record;
    bool NeedsReason = false;
    QString NeedsReasonWhy; // what the question names
};
TEdit DescribeEdit(TKind AHint, const TMeasure &ABefore, const TCardPasport &APaspBefore,
                   const TMeasure &AAfter, const TCardPasport &APaspAfter);

} // namespace cardhistory
