// Reading of chromatogram files into the chromatogram module.

#include "chrom/chrom_module.h"

#include "chrom/chrom_stream.h"
#include "chrom/language_lines.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Bytes that hold the header's own stored length, and the method record's.
constexpr int kHeaderLead = 35;
constexpr int kMethodLead = 43;
constexpr int kHeaderLengthOffset = 15;
constexpr int kMethodLengthOffset = 15;

// Negative stored lengths and counts from a damaged file count as zero, so they add nothing to a
// size and never move a seek backwards.
qint64 nonNegative(qint64 v)
{
    return v < 0 ? 0 : v;
}

// How many of ACount records of stored length ALength, starting at the stream's position, the
// data holds at least in part. Growable lists keep only those: the others would be all zero,
// and a damaged count must not make the program allocate or loop without end.
qint64 recordsHeld(const TChromStream &AStream, qint64 ACount, qint64 ALength)
{
    if (ACount <= 0 || ALength <= 0)
        return 0;
    const qint64 left = AStream.Size() - AStream.Position();
    // Position never exceeds Size, so left is zero or more, and a partly stored record counts.
    // Example: ACount 10, ALength 100 and 250 bytes left give min(10, 349 / 100) = 3; the third
    // record is read in part and zero-filled.
    return std::min(ACount, (left + ALength - 1) / ALength);
}

// Where the folder part of a path ends: after its last separator.
qsizetype folderEnd(const QString &APath)
{
    qsizetype cut = APath.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max(cut, APath.lastIndexOf(QLatin1Char('\\')));
#endif
    // With no separator lastIndexOf gives -1, so the cut is 0 and the whole path is the file name.
    // Example: "/data/a.chr" cuts at 6, giving "/data/" and "a.chr".
    return cut + 1;
}

// The folder part of a path with its trailing separator, as written in the path.
QString folderPart(const QString &APath)
{
    return APath.left(folderEnd(APath));
}

QString fileNamePart(const QString &APath)
{
    return APath.mid(folderEnd(APath));
}

} // namespace

TChromModule::TChromModule()
    : methCOMPS(MaxComps), methGROUPS(MaxGroups), ChromPeak(MaxPeaks), ChromIdent(MaxIdents),
      ChromGroup(MaxGroupResults), ChromCompStat(MaxIdents)
{}

QString TChromModule::OpenErrorText(const QString &AFileName)
{
    return PickLanguageLine(
               QStringLiteral("Невозможно открыть файл \r\nIt is impossible to open a file")) +
           AFileName +
           PickLanguageLine(
               QStringLiteral(" Возможно он используется другой программой (VantelorWin)\r\n"
                              "Probably he is used by other program (VantelorWin)"));
}

QString TChromModule::OldVersionText()
{
    return PickLanguageLine(QStringLiteral(
        "Версия формата хроматограммы не совпадает(устарел), необходима переобработка в "
        "Vantelor\r\nFormat version is not the same chromatogram (obsolete), requires "
        "reprocessing in Vantelor"));
}

QString TChromModule::ReadErrorText()
{
    return PickLanguageLine(
        QStringLiteral("Ошибка приема хроматограммы\r\nError of reception chromatogram"));
}

QString TChromModule::IncompleteText()
{
    return QStringLiteral("Файл хроматограммы записан не полностью (обрывается до конца данных)");
}

QString TChromModule::MethodErrorText()
{
    return PickLanguageLine(QStringLiteral("Ошибка загрузки метода\r\nError of loading method"));
}

void TChromModule::AddMessage(TChromMessage::Kind AKind, const QString &AText)
{
    if (AllowErrorMessages)
        Messages.push_back({AKind, AText});
}

// Reads min(FullSize, ActualSize) bytes, zeroes the rest of the buffer, then seeks to start plus
// the stored length whatever was read, so the next record starts where the file puts it. Example:
// a 191-byte record stored as 200 bytes reads 191 and skips 9; stored as 150 it reads 150 and
// zeroes 41.
bool TChromModule::ReadStruct(TChromStream &Stream, void *Buffer, int FullSize, int ActualSize)
{
    const qint64 full = std::max(FullSize, 0);
    const qint64 start = Stream.Position();
    const qint64 stored = nonNegative(ActualSize);
    const qint64 got = Stream.Read(Buffer, std::min(full, stored));
    // Only what was not read is zeroed: the records are most of the bytes a read moves.
    std::memset(static_cast<char *>(Buffer) + got, 0, static_cast<std::size_t>(full - got));
    Stream.Seek(start + stored);
    return true;
}

// A channel's peak count is its iChrom_NP plus one, so -1 means none, and each term is clamped to
// zero. Example: values 2 and -1 add 3 and 0. The cap at INT_MAX keeps damaged counts from
// overflowing the int.
int TChromModule::GetChromPeakCount() const
{
    qint64 n = 0;
    for (int ch = 0; ch < MaxChannels; ++ch)
        n += nonNegative(qint64(Chrom.iChrom_NP(ch)) + 1);
    return static_cast<int>(std::min<qint64>(n, INT_MAX));
}

// Clears the previous load's state first. A missing file returns false with no message; one that
// exists but cannot be opened adds an error. Unlike the stream and byte loaders, an outdated
// version also makes this return false.
bool TChromModule::LoadChromFile(const QString &AFileName, bool SignalLoad, bool MethodLoad,
                                 bool OldMessage)
{
    LoadChromFileName.clear();
    OldChrom = false;
    BadChrom = false;
    Messages.clear();
    TChromFile file;
    switch (file.Open(AFileName)) {
    case TChromFile::OpenResult::Missing:
        return false;
    case TChromFile::OpenResult::Failed:
        AddMessage(TChromMessage::Error, OpenErrorText(AFileName));
        return false;
    case TChromFile::OpenResult::Opened:
        break;
    }
    LoadChromFileName = fileNamePart(AFileName);
    LoadChromFilePath = folderPart(AFileName);
    TChromStream stream(&file, &m_window);
    ReadChrom(stream, SignalLoad, MethodLoad, OldMessage);
    return !OldChrom && !BadChrom;
}

bool TChromModule::LoadChromFromStream(QIODevice *Stream, bool SignalLoad, bool MethodLoad,
                                       bool OldMessage)
{
    BadChrom = false;
    Messages.clear();
    TChromStream stream(Stream, &m_window);
    ReadChrom(stream, SignalLoad, MethodLoad, OldMessage);
    return !BadChrom;
}

// The stream reads straight from ABytes' memory, so that memory must stay valid until ReadChrom
// returns.
bool TChromModule::LoadChromFromBytes(QByteArrayView ABytes, bool SignalLoad, bool MethodLoad,
                                      bool OldMessage)
{
    BadChrom = false;
    Messages.clear();
    TChromStream stream(ABytes);
    ReadChrom(stream, SignalLoad, MethodLoad, OldMessage);
    return !BadChrom;
}

void TChromModule::LoadMethodFromStream(QIODevice *Stream)
{
    if (!Stream)
        return;
    const bool sequential = Stream->isSequential();
    // A sequential device is drained by the stream into its own copy, which starts at offset 0; a
    // random-access one is read from its current pos() and then moved to just past the method.
    const qint64 start = sequential ? 0 : Stream->pos();
    TChromStream stream(Stream, &m_window);
    stream.Seek(start);
    ReadMethod(stream);
    if (!sequential)
        Stream->seek(stream.Position());
}

// Reads the parts in file order: header, signal, method, then calculation text, peaks, component
// and group results, statistics and journal. Each part's start comes from stored lengths, not from
// where the last read stopped, so a skipped or short part does not shift the next.
void TChromModule::ReadChrom(TChromStream &Stream, bool SignalLoad, bool MethodLoad,
                             bool OldMessage)
{
    OldChrom = false;
    IncompleteChrom = false;
    // A read error leaves the tables holding part of this file and part of the one before:
    // nothing of them may be used.
    const auto fail = [this] {
        BadChrom = true;
        AddMessage(TChromMessage::Error, ReadErrorText());
    };
    const auto refuse = fail;
    // Where the data the reader takes ends by the header's lengths and counts; a file shorter
    // than that is cut short or still being written, and its last records would read as zeros.
    qint64 declaredEnd = 0;
    const auto incomplete = [this] {
        BadChrom = true;
        IncompleteChrom = true;
        AddMessage(TChromMessage::Error, IncompleteText());
    };

    // Header.
    Stream.Prefetch(0, INFORM_CHROM::Size);
    std::uint8_t lead[kHeaderLead] = {};
    Stream.Seek(0);
    Stream.Read(lead, kHeaderLead);
    Stream.Seek(0);
    // The stored header length, but at least the lead: 12000 stays 12000, -5 becomes 35; it is
    // checked against the file size at the end.
    const qint64 headerEnd = std::max<qint64>(
        kHeaderLead, nonNegative(chromle::load<std::int32_t>(lead + kHeaderLengthOffset)));
    ReadStruct(Stream, Chrom, chromle::load<std::int32_t>(lead + kHeaderLengthOffset));
    if (Stream.Failed())
        return fail();

    // Signal.
    const qint64 signalStart = Stream.Position();
    // Four bytes per channel per point: 2 channels and 1000 points give 8000 bytes. The seek below
    // skips the block whether or not it was read.
    const qint64 signalSize = 4 * qint64(Chrom.bNum_BasWrk()) * nonNegative(Chrom.lChrom_Long());
    if (SignalLoad) {
        if (!ReadSignal(Stream))
            return;
    }
    Stream.Seek(signalStart + signalSize);
    const qint64 methodStart = Stream.Position();
    const qint64 resultStart = methodStart + nonNegative(Chrom.lSize_Method());

    // One device read for the method and the results, which lie together behind the signal.
    {
        const auto bounded = [](qint64 count, qint64 cap) {
            // Caps a count at one above its table limit, e.g. a billion peaks with a cap of 100
            // count as 101; the checks below refuse such counts, so the hint only has to stay
            // finite.
            return std::clamp<qint64>(count, 0, cap + 1);
        };
        qint64 length = std::min<qint64>(nonNegative(Chrom.iLong_Calc()), INT_MAX);
        length += bounded(GetChromPeakCount(), MaxPeaks) * nonNegative(Chrom.iLong_Peak());
        const qint64 idents = bounded(qint64(Chrom.iChrom_Ident()) + 1, MaxIdents);
        length += idents * nonNegative(Chrom.iLong_Ident());
        length += bounded(qint64(Chrom.iChrom_Group()) + 1, MaxGroupResults) *
                  nonNegative(Chrom.iLong_Group());
        if (Chrom.bOut_Static())
            length += idents * nonNegative(Chrom.iLong_Static());
        length += bounded(Chrom.iNum_Journal(), MaxPeaks) * nonNegative(Chrom.iLong_Journal());
        // The hint starts at the method only when the method is read; Prefetch itself caps it at
        // the window limit and the file end.
        const qint64 from = MethodLoad ? methodStart : resultStart;
        Stream.Prefetch(from, resultStart + length - from);
    }

    if (MethodLoad) {
        Stream.Seek(methodStart);
        ReadMethod(Stream);
    }

    if (Chrom.bChrom_Version() < ChromCurrentVersion) {
        OldChrom = true;
        if (OldMessage)
            AddMessage(TChromMessage::Warning,
                       LoadChromFileName + QLatin1Char('\n') + OldVersionText());
    }

    Stream.Seek(resultStart);
    if (Stream.Failed())
        return fail();

    // Calculation text.
    if (const qint64 calcLength = Chrom.iLong_Calc(); calcLength > 0) {
        const qint64 start = Stream.Position();
        const qint64 kept = std::min<qint64>(calcLength, MaxCalcInfo);
        CalcInfo.clear();
        CalcInfo.resize(kept);
        CalcInfo.fill('\0');
        Stream.Read(CalcInfo.data(), kept);
        Stream.Seek(start + calcLength);
    }

    // Peaks of all channels, one table.
    const int peaks = GetChromPeakCount();
    // Counts are refused before any record is read, since each table holds only its maximum count.
    if (peaks > MaxPeaks)
        return refuse();
    for (int i = 0; i < peaks; ++i)
        ReadStruct(Stream, ChromPeak[i], Chrom.iLong_Peak());

    // Component and group results.
    const qint64 idents = qint64(Chrom.iChrom_Ident()) + 1;
    if (idents > MaxIdents)
        return refuse();
    for (qint64 i = 0; i < idents; ++i)
        ReadStruct(Stream, ChromIdent[i], Chrom.iLong_Ident());
    const qint64 groups = qint64(Chrom.iChrom_Group()) + 1;
    if (groups > MaxGroupResults)
        return refuse();
    for (qint64 i = 0; i < groups; ++i)
        ReadStruct(Stream, ChromGroup[i], Chrom.iLong_Group());

    // Component statistics.
    if (idents > 0 && Chrom.bOut_Static()) {
        for (qint64 i = 0; i < idents; ++i)
            ReadStruct(Stream, ChromCompStat[i], Chrom.iLong_Static());
    }

    // The end the header promises, from the same clamped lengths the reads used. Example: results
    // at 20000, 100 calculation bytes, 10 peaks of 191 bytes, one ident and one group of 57 bytes
    // give 22124.
    declaredEnd = resultStart + nonNegative(Chrom.iLong_Calc()) +
                  qint64(peaks) * nonNegative(Chrom.iLong_Peak()) +
                  nonNegative(idents) * nonNegative(Chrom.iLong_Ident()) +
                  nonNegative(groups) * nonNegative(Chrom.iLong_Group());
    if (idents > 0 && Chrom.bOut_Static())
        declaredEnd += idents * nonNegative(Chrom.iLong_Static());

    // Journal.
    if (const qint64 entries = Chrom.iNum_Journal(); entries > 0) {
        declaredEnd += entries * nonNegative(Chrom.iLong_Journal());
        const qint64 start = Stream.Position();
        const qint64 length = nonNegative(Chrom.iLong_Journal());
        // Only records the file holds at least in part are kept, so a damaged entry count cannot
        // grow the list without bound; the seek still passes all declared entries.
        const qint64 kept = recordsHeld(Stream, entries, length);
        ChromJournal.resize(static_cast<std::size_t>(kept + 5));
        for (qint64 i = 0; i < kept; ++i)
            ReadStruct(Stream, ChromJournal[i], Chrom.iLong_Journal());
        Stream.Seek(start + entries * length);
    }

    if (Stream.Failed())
        return fail();
    // Shorter than the declared end or the header: the tables are read with missing bytes as
    // zeros, but BadChrom marks them unusable.
    if (Stream.Size() < std::max(declaredEnd, headerEnd))
        incomplete();
}

// Fails when the header names more channels than the module holds. Samples are int32 stored point
// by point: with 2 channels, bytes 0-3 are channel 0 and 4-7 channel 1 of the first point, 8-11
// channel 0 of the second.
bool TChromModule::ReadSignal(TChromStream &Stream)
{
    const int channels = Chrom.bNum_BasWrk();
    if (channels > MaxChannels) {
        BadChrom = true;
        AddMessage(TChromMessage::Error, ReadErrorText());
        return false;
    }
    const qint64 points = nonNegative(Chrom.lChrom_Long());
    if (channels == 0)
        return true;
    const qint64 pointSize = 4 * qint64(channels);
    // Each channel gets one sample per point the file holds at least in part, so a damaged point
    // count cannot allocate beyond the data.
    const qint64 kept = recordsHeld(Stream, points, pointSize);
    for (int ch = 0; ch < channels; ++ch)
        Signal[ch].resize(static_cast<std::size_t>(kept));

    // Point-major samples, read in pieces and spread over the channels.
    constexpr qint64 kChunkPoints = 16 * 1024;
    std::vector<std::uint8_t> chunk(
        static_cast<std::size_t>(std::min(kept, kChunkPoints) * pointSize));
    for (qint64 first = 0; first < kept; first += kChunkPoints) {
        const qint64 n = std::min(kChunkPoints, kept - first);
        const qint64 bytes = n * pointSize;
        const qint64 got = Stream.Read(chunk.data(), bytes);
        std::memset(chunk.data() + got, 0, static_cast<std::size_t>(bytes - got));
        const std::uint8_t *p = chunk.data();
        for (qint64 i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch, p += 4)
                Signal[ch][static_cast<std::size_t>(first + i)] = chromle::load<std::int32_t>(p);
    }
    if (Stream.Failed()) {
        AddMessage(TChromMessage::Error, ReadErrorText());
        return false;
    }
    return true;
}

// Reads the method record with its own stored length, then for each component and then each group
// its record, its calibration record and that calibration's points; the loops stop at the first
// stream failure.
bool TChromModule::ReadMethod(TChromStream &Stream)
{
    const qint64 start = Stream.Position();
    std::uint8_t lead[kMethodLead] = {};
    Stream.Read(lead, kMethodLead);
    Stream.Seek(start);
    ReadStruct(Stream, method, chromle::load<std::int32_t>(lead + kMethodLengthOffset));

    const int comps = method.iMax_Comp();
    const int groups = method.iMax_Group();
    // Checked before indexing methCOMPS and methGROUPS, which are sized to these maxima; negative
    // counts make the loops run zero times.
    if (comps > MaxComps || groups > MaxGroups) {
        BadChrom = true;
        AddMessage(TChromMessage::Error, MethodErrorText());
        return false;
    }

    // Reads the calibration points behind a calibration record.
    const auto readPoints = [&Stream](std::vector<TYPE_POINT> &AList, qint64 ACount, int ALength) {
        if (ACount <= 0)
            return;
        const qint64 start = Stream.Position();
        const qint64 kept = recordsHeld(Stream, ACount, ALength);
        AList.resize(static_cast<std::size_t>(kept));
        for (auto &point : AList)
            ReadStruct(Stream, point, ALength);
        Stream.Seek(start + ACount * nonNegative(ALength));
    };
    for (int i = 0; i < comps && !Stream.Failed(); ++i) {
        TChromComp &comp = methCOMPS[i];
        ReadStruct(Stream, comp.CompInfo, method.iLong_Comp());
        ReadStruct(Stream, comp.GradInfo, method.iLong_Comp_Grad());
        readPoints(comp.GradPointList, comp.GradInfo.iNum_PointAll(), method.iLong_Comp_Point());
    }
    for (int i = 0; i < groups && !Stream.Failed(); ++i) {
        TChromGroup &group = methGROUPS[i];
        ReadStruct(Stream, group.GroupInfo, method.iLong_Group());
        ReadStruct(Stream, group.GradInfo, method.iLong_Group_Grad());
        readPoints(group.GradPointList, group.GradInfo.iNum_PointAll(), method.iLong_Group_Point());
    }
    if (Stream.Failed()) {
        AddMessage(TChromMessage::Error, MethodErrorText());
        return false;
    }
    return true;
}
