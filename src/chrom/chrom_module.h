#pragma once
// The chromatogram module: reads one chromatogram result file at a time and keeps its header,
// method and results until the next read.
//
// The tables are allocated once, at their full capacities, and every read overwrites the entries
// its file has; entries beyond them stay as the previous file left them, and only the counts in
// Chrom and method tell how many are valid. The module shows no message itself: messages that
// are meant for a message box are collected in Messages (only while AllowErrorMessages is true)
// for the user interface to show.

#include "chrom/chrom_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;
class TChromStream;

// One component of the method with its calibration.
struct TChromComp
{
    TYPE_COMP CompInfo;
    TYPE_COMP_GRAD GradInfo;
    std::vector<TYPE_COMP_POINT> GradPointList;
};

// One group of the method with its calibration.
struct TChromGroup
{
    TYPE_GROUP GroupInfo;
    TYPE_GROUP_GRAD GradInfo;
    std::vector<TYPE_GROUP_POINT> GradPointList;
};

// The value a card takes from a chromatogram for its component.
enum class TChromValueKind
{
    FirstConc,  // the component result's first concentration
    SecondConc, // the component result's second concentration
    PeakArea,   // dArea of the component's peak
    PeakHeight, // dHeight of the component's peak
    RetTime,    // dRetime of the component's peak
};

// A message that the user interface shows in a message box.
struct TChromMessage
{
    enum Kind
    {
        Error,
        Warning
    };
    Kind kind = Error;
    QString Text;
};

class TChromModule
{
public:
    // Capacities of the tables.
    static constexpr int MaxChannels = 10;
    static constexpr int MaxPeaks = 1000;
    static constexpr int MaxIdents = 1000;
    static constexpr int MaxGroupResults = 600;
    static constexpr int MaxComps = 1000;
    static constexpr int MaxGroups = 600;
    static constexpr int MaxCalcInfo = 15000;

    TChromModule();
    TChromModule(const TChromModule &) = delete;
    TChromModule &operator=(const TChromModule &) = delete;

    // Reads a file; true when it was opened, is not outdated and fits the tables. SignalLoad
    // asks for the signal samples, MethodLoad for the method, OldMessage for the outdated-version
    // message. A file that does not exist gives false without a message.
    bool LoadChromFile(const QString &AFileName, bool SignalLoad, bool MethodLoad, bool OldMessage);
    // Reads from the start of an open device, whatever its position. Answers true unless the
    // data was refused (BadChrom); OldChrom tells an outdated file.
    bool LoadChromFromStream(QIODevice *Stream, bool SignalLoad, bool MethodLoad, bool OldMessage);
    bool LoadChromFromBytes(QByteArrayView ABytes, bool SignalLoad, bool MethodLoad,
                            bool OldMessage);
    // Reads a method block starting at the device's position, and leaves the device behind it.
    void LoadMethodFromStream(QIODevice *Stream);
    // Reads one record of stored length ActualSize into a record of known size FullSize: the
    // first min(FullSize, ActualSize) bytes, cut at the end of the stream, the rest zero; then
    // moves to the record's start + ActualSize (a negative length counts as 0), not past the end.
    static bool ReadStruct(TChromStream &Stream, void *Buffer, int FullSize, int ActualSize);
    template <int N>
    static bool ReadStruct(TChromStream &Stream, TChromRecord<N> &ARecord, int ActualSize)
    {
        return ReadStruct(Stream, ARecord.Bytes.data(), N, ActualSize);
    }
    // The number of peaks: the sum over the 10 channels of max(0, iChrom_NP + 1), at most
    // INT_MAX.
    int GetChromPeakCount() const;

    // --- what the rest of the program reads right after a successful read ---
    // Number of valid method components (iMax_Comp bounded by the table).
    int ComponentCount() const;
    // Name of method component i, without blanks and control characters around it.
    QString ComponentName(int i) const;
    QStringList ComponentNames() const;
    // The chromatogram's names of its two concentration values, as stored (not trimmed).
    QString ConcName1() const { return DecodeChromText(Chrom.szName_Conc1()); }
    QString ConcName2() const { return DecodeChromText(Chrom.szName_Conc2()); }
    // Number of valid component results (iChrom_Ident + 1 bounded by the table).
    int IdentCount() const;
    // Value of the given kind of the first component result whose method component is named
    // AName (Latin letters A–Z compared without case, everything else exactly); nothing when no
    // result matches. Results whose component or peak lies outside the tables are passed over.
    std::optional<double> FindComponentValue(const QString &AName, TChromValueKind AKind) const;
    // The peak of component result i, or null when its index lies outside the peak table.
    const INFORM_PEAK *IdentPeak(int i) const;

    // Texts of the messages, in the program's current language.
    static QString OpenErrorText(const QString &AFileName);
    static QString OldVersionText();
    static QString ReadErrorText();
    static QString MethodErrorText();
    static QString IncompleteText();

    // --- state ---
    bool AllowErrorMessages = true;
    QString LoadChromFileName;
    QString LoadChromFilePath;
    INFORM_CHROM Chrom;
    std::array<std::vector<std::int32_t>, MaxChannels> Signal;
    TYPE_METHOD method;
    std::vector<TChromComp> methCOMPS;         // MaxComps entries
    std::vector<TChromGroup> methGROUPS;       // MaxGroups entries
    std::vector<INFORM_PEAK> ChromPeak;        // MaxPeaks entries
    std::vector<TChromIdent> ChromIdent;       // MaxIdents entries
    std::vector<TChromGroupResult> ChromGroup; // MaxGroupResults entries
    std::vector<TChromCompStat> ChromCompStat; // MaxIdents entries
    std::vector<INFORM_JOURNAL> ChromJournal;
    QByteArray CalcInfo;
    // The file of the last read has a format version below the current one.
    bool OldChrom = false;
    // The file of the last read holds more than the tables can, could not be read to its end, or
    // is incomplete: it was refused.
    bool BadChrom = false;
    // The file of the last read ends before the records its header and counts announce (cut
    // short, or still being written); BadChrom is set with it.
    bool IncompleteChrom = false;
    // Messages of the last read meant for message boxes; filled only while AllowErrorMessages.
    std::vector<TChromMessage> Messages;

private:
    void ReadChrom(TChromStream &Stream, bool SignalLoad, bool MethodLoad, bool OldMessage);
    bool ReadSignal(TChromStream &Stream);
    bool ReadMethod(TChromStream &Stream);
    void AddMessage(TChromMessage::Kind AKind, const QString &AText);

    // Read buffer reused from file to file.
    std::vector<char> m_window;
};
