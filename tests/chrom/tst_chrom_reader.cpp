// The chromatogram reader: block positions, the stored-length rule, counts, truncated and
// damaged files, versions, capacities and the file-level behaviour of LoadChromFile. Every file
// is made by the fixture writer; records are checked byte for byte against what it wrote.

#include "chrom/chrom_module.h"
#include "chrom/chrom_stream.h"
#include "fixtures/chrom_generator.h"
#include "fixtures/chrom_writer.h"
#include "test_common.h"

#include <QBuffer>
#include <QFile>

#include <climits>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <cstring>
#include <memory>

using fixtures::ChromFileWriter;

namespace {

// A record as a reader of stored length ALength sees it: the bytes past the length are zero.
template <typename R> R masked(const R &ARecord, int ALength)
{
    // Starts from a copy of the record and zeroes every byte from the kept length to the end. For
    // example, a 57-byte record read with stored length 10 keeps bytes 0–9 and zeroes 10–56. A
    // negative length zeroes the whole record, and a length above R::Size keeps all of it, because
    // the length is clamped first.
    R r = ARecord;
    const int keep = std::clamp(ALength, 0, R::Size);
    std::fill(r.Bytes.begin() + keep, r.Bytes.end(), std::uint8_t(0));
    return r;
}

// The record of stored length ALength at AOffset of the full file AFull, as read from that file
// cut after ACut bytes.
QByteArray bytesFromFile(const QByteArray &AFull, qint64 AOffset, int ALength, qint64 ACut)
{
    // Builds ALength zero bytes and copies in only those before the cut and inside the full file.
    // Example: offset 100, length 10, cut 105 gives five bytes from the file followed by five
    // zeros. This is the byte-level model of what a reader sees from a truncated file.
    QByteArray r(ALength, '\0');
    for (int k = 0; k < ALength; ++k) {
        const qint64 at = AOffset + k;
        if (at < ACut && at < AFull.size())
            r[k] = AFull.at(at);
    }
    return r;
}

// Copies at most R::Size bytes into a fresh R, using the same clamp as masked(). Bytes past the
// clamped length keep whatever a default-constructed R holds. Used where the expected record
// depends on both its stored length and the cut.
template <typename R> R fromFile(const QByteArray &AFull, qint64 AOffset, int ALength, qint64 ACut)
{
    R r;
    const QByteArray bytes = bytesFromFile(AFull, AOffset, std::clamp(ALength, 0, R::Size), ACut);
    std::memcpy(r.Bytes.data(), bytes.constData(), std::size_t(bytes.size()));
    return r;
}

// Fills bytes [AFrom, min(ATo, N)) with (ASeed*31 + k*7 + 1) truncated to a byte. Example: seed 1
// at k = 80 gives 592, stored as 80. A different seed per record makes a record read from the
// wrong place fail the byte comparison.
template <int N> void pattern(TChromRecord<N> &ARecord, int AFrom, int ATo, int ASeed)
{
    for (int k = AFrom; k < ATo && k < N; ++k)
        ARecord.Bytes[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(ASeed * 31 + k * 7 + 1);
}

// Messages are switched on here, so tests can check what the module reports; versions() and
// unopenableFileAfterOutdated() show that with them off, Messages stays empty.
std::unique_ptr<TChromModule> newModule()
{
    auto m = std::make_unique<TChromModule>();
    m->AllowErrorMessages = true;
    return m;
}

// A file with something in every block, and patterned bytes in the fields nobody interprets so
// that a misplaced or wrongly cut record shows.
ChromFileWriter makeStandardFile()
{
    // The header patterns leave bytes 0–79, 1847–2910 and 10081 to the writer. Those gaps hold the
    // per-channel peak counts, which start at 1851 (see recordLayouts), and the calibration flag
    // at byte 10081 that SetCalibration sets.
    ChromFileWriter w;
    pattern(w.Header, 80, 1847, 1);
    pattern(w.Header, 2911, 10081, 2);
    pattern(w.Header, 10082, 12126, 3);
    w.SetCalibration(true);
    pattern(w.Method, 166, TYPE_METHOD::Size, 4);
    // Two channels of 300 points each. signalSkippedUnlessAsked shows the values count up per
    // channel: channel 2, point 999 holds 2 000 999.
    w.SetCountingSignal(2, 300);
    // The last component gets no calibration points, so verifyAll's iNum_PointAll() > 0 branch is
    // taken both ways.
    const int pointCounts[] = {3, 1, 2, 0};
    const QString names[] = {QStringLiteral("Метанол"), QStringLiteral("Этанол"),
                             QStringLiteral("Ethyl acetate"), QStringLiteral("Пропанол-1")};
    for (int i = 0; i < 4; ++i) {
        const int c = w.AddComponent(names[i], 1.5 + i, pointCounts[i]);
        auto &comp = w.Components[static_cast<std::size_t>(c)];
        // The component pattern starts at byte 60, so the name that AddComponent wrote, and
        // whatever else it set below that offset, is left intact.
        pattern(comp.CompInfo, 60, TYPE_COMP::Size, 10 + i);
        pattern(comp.GradInfo, 4, TYPE_COMP_GRAD::Size, 20 + i);
        for (std::size_t j = 0; j < comp.Points.size(); ++j)
            pattern(comp.Points[j], 0, 170, 30 + i * 5 + int(j));
    }
    // The first group gets two points and the second none, mirroring the components' zero-point
    // case.
    for (int i = 0; i < 2; ++i) {
        const int g =
            w.AddGroup(i == 0 ? QStringLiteral("Спирты") : QStringLiteral("Эфиры"), 2 - 2 * i);
        auto &group = w.Groups[static_cast<std::size_t>(g)];
        pattern(group.GroupInfo, 52, TYPE_GROUP::Size, 40 + i);
        pattern(group.GradInfo, 4, TYPE_GROUP_GRAD::Size, 45 + i);
        for (std::size_t j = 0; j < group.Points.size(); ++j)
            pattern(group.Points[j], 0, TYPE_GROUP_POINT::Size, 50 + int(j));
    }
    w.CalcText = EncodeChromText(QStringLiteral("Расчёт: внутренний стандарт"));
    // Five peaks in all: three on channel 0 and two on channel 1. peakTable concatenates them in
    // channel order, so these become indexes 0–4 of the module's peak table.
    w.AddPeak(0, 1.5, 100.0, 10.0);
    w.AddPeak(0, 2.5, 200.0, 20.0);
    w.AddPeak(0, 3.0, 250.0, 25.0);
    w.AddPeak(1, 3.5, 300.0, 30.0);
    w.AddPeak(1, 4.5, 400.0, 40.0);
    // The peak patterns leave bytes 46–69 to AddPeak; recordLayouts shows dArea at offset 54 lies
    // in that gap.
    for (int ch = 0; ch < 2; ++ch)
        for (auto &peak : w.Peaks[static_cast<std::size_t>(ch)]) {
            pattern(peak, 0, 46, 60 + ch);
            pattern(peak, 70, INFORM_PEAK::Size, 62 + ch);
        }
    // The arguments are component, index into the concatenated peak table, first and second
    // concentration. For example, component 2 is tied to peak 3, whose area is 300, which
    // standardFile reads back for "Ethyl acetate".
    w.AddResult(0, 0, 1.25, 12.5);
    w.AddResult(1, 1, 2.25, 22.5);
    w.AddResult(2, 3, 3.25, 32.5);
    w.AddResult(3, 4, 4.25, 42.5);
    // The ident patterns spare bytes 0–15 and 41–48, which hold what AddResult wrote. A stored
    // ident length of 16 is the "concentrations only" case in storedLengths.
    for (std::size_t i = 0; i < w.Idents.size(); ++i) {
        pattern(w.Idents[i], 16, 41, 70 + int(i));
        pattern(w.Idents[i], 49, TChromIdent::Size, 75 + int(i));
    }
    // The group results and statistics have no writer helpers, so each record is patterned in
    // full.
    w.GroupResults.resize(2);
    pattern(w.GroupResults[0], 0, TChromGroupResult::Size, 80);
    pattern(w.GroupResults[1], 0, TChromGroupResult::Size, 81);
    w.Stats.resize(4);
    for (std::size_t i = 0; i < w.Stats.size(); ++i)
        pattern(w.Stats[i], 0, TChromCompStat::Size, 85 + int(i));
    w.AddJournal(100, QStringLiteral("Запуск анализа"), 1);
    w.AddJournal(2000, QStringLiteral("Обработка"), 2);
    return w;
}

// Peaks are indexed across channels in channel order, so channel 0's peaks come first. The
// module's ChromPeak and the results' peak indexes follow the same order.
std::vector<INFORM_PEAK> peakTable(const ChromFileWriter &w)
{
    std::vector<INFORM_PEAK> table;
    for (const auto &channel : w.Peaks)
        table.insert(table.end(), channel.begin(), channel.end());
    return table;
}

// Compares the raw byte arrays of two records. A failure reports only the line, with no byte diff.
#define COMPARE_RECORD(actual, expected) QVERIFY((actual).Bytes == (expected).Bytes)

// Everything the module holds after reading what the writer wrote, record by record.
void verifyAll(const TChromModule &m, const ChromFileWriter &w, bool ASignal)
{
    // Builds each expected record from the writer's record masked to its stored length, so one
    // function covers shorter, equal and longer lengths. Header, method and gradient records use
    // the writer's Final* forms, which include the counts and patches Build applies.
    const auto &L = w.Lengths;
    const INFORM_CHROM header = masked(w.FinalHeader(), L.Header);
    COMPARE_RECORD(m.Chrom, header);
    // Signal is compared only for the channel count the header states, and only when the caller
    // asked the module to read it.
    if (ASignal) {
        for (int ch = 0; ch < header.bNum_BasWrk(); ++ch)
            QCOMPARE(m.Signal[ch], w.Signal[static_cast<std::size_t>(ch)]);
    }
    const TYPE_METHOD method = masked(w.FinalMethod(), L.Method);
    COMPARE_RECORD(m.method, method);
    QCOMPARE(m.ComponentCount(), int(w.Components.size()));
    for (int i = 0; i < int(w.Components.size()); ++i) {
        const auto &comp = w.Components[static_cast<std::size_t>(i)];
        COMPARE_RECORD(m.methCOMPS[i].CompInfo, masked(comp.CompInfo, L.Comp));
        const TYPE_COMP_GRAD grad = masked(w.FinalCompGrad(i), L.CompGrad);
        COMPARE_RECORD(m.methCOMPS[i].GradInfo, grad);
        // A point list is checked only when the count is positive. Its size must then equal that
        // count, whatever the stored point length is.
        if (grad.iNum_PointAll() > 0) {
            QCOMPARE(int(m.methCOMPS[i].GradPointList.size()), grad.iNum_PointAll());
            for (int j = 0; j < grad.iNum_PointAll(); ++j)
                COMPARE_RECORD(m.methCOMPS[i].GradPointList[j],
                               masked(comp.Points[j], L.CompPoint));
        }
    }
    for (int i = 0; i < int(w.Groups.size()); ++i) {
        const auto &group = w.Groups[static_cast<std::size_t>(i)];
        COMPARE_RECORD(m.methGROUPS[i].GroupInfo, masked(group.GroupInfo, L.Group));
        const TYPE_GROUP_GRAD grad = masked(w.FinalGroupGrad(i), L.GroupGrad);
        COMPARE_RECORD(m.methGROUPS[i].GradInfo, grad);
        if (grad.iNum_PointAll() > 0) {
            QCOMPARE(int(m.methGROUPS[i].GradPointList.size()), grad.iNum_PointAll());
            for (int j = 0; j < grad.iNum_PointAll(); ++j)
                COMPARE_RECORD(m.methGROUPS[i].GradPointList[j],
                               masked(group.Points[j], L.GroupPoint));
        }
    }
    // CalcInfo must match the written text byte for byte, with no decoding.
    QCOMPARE(m.CalcInfo, w.CalcText);
    const auto peaks = peakTable(w);
    QCOMPARE(m.GetChromPeakCount(), int(peaks.size()));
    for (std::size_t i = 0; i < peaks.size(); ++i)
        COMPARE_RECORD(m.ChromPeak[i], masked(peaks[i], L.Peak));
    QCOMPARE(m.IdentCount(), int(w.Idents.size()));
    for (std::size_t i = 0; i < w.Idents.size(); ++i)
        COMPARE_RECORD(m.ChromIdent[i], masked(w.Idents[i], L.Ident));
    for (std::size_t i = 0; i < w.GroupResults.size(); ++i)
        COMPARE_RECORD(m.ChromGroup[i], masked(w.GroupResults[i], L.GroupResult));
    for (std::size_t i = 0; i < w.Stats.size(); ++i)
        COMPARE_RECORD(m.ChromCompStat[i], masked(w.Stats[i], L.Static));
    // The module's journal list holds five entries beyond those read from the file. The file's
    // records come first, which the index-by-index comparison below relies on.
    if (!w.Journal.empty()) {
        // Records of no stored length carry nothing and are not kept.
        QCOMPARE(m.ChromJournal.size(), (L.Journal > 0 ? w.Journal.size() : 0) + 5);
        for (std::size_t i = 0; i < w.Journal.size(); ++i)
            COMPARE_RECORD(m.ChromJournal[i], masked(w.Journal[i], L.Journal));
    }
}

// Selects which field of ChromRecordLengths storedLengths overrides. Q_DECLARE_METATYPE below lets
// it be a QTest data column.
enum class Rec
{
    Header,
    Method,
    Comp,
    CompGrad,
    CompPoint,
    Group,
    GroupGrad,
    GroupPoint,
    Peak,
    Ident,
    GroupResult,
    Static,
    Journal
};

// Returns a reference so the caller can assign the length in place. The fallback after the switch
// is reached only for a value outside the enum.
int &lengthOf(fixtures::ChromRecordLengths &L, Rec r)
{
    switch (r) {
    case Rec::Header:
        return L.Header;
    case Rec::Method:
        return L.Method;
    case Rec::Comp:
        return L.Comp;
    case Rec::CompGrad:
        return L.CompGrad;
    case Rec::CompPoint:
        return L.CompPoint;
    case Rec::Group:
        return L.Group;
    case Rec::GroupGrad:
        return L.GroupGrad;
    case Rec::GroupPoint:
        return L.GroupPoint;
    case Rec::Peak:
        return L.Peak;
    case Rec::Ident:
        return L.Ident;
    case Rec::GroupResult:
        return L.GroupResult;
    case Rec::Static:
        return L.Static;
    case Rec::Journal:
        return L.Journal;
    }
    return L.Header;
}

} // namespace

Q_DECLARE_METATYPE(Rec)

class TestChromReader : public QObject
{
    Q_OBJECT

private slots:
    // Each slot ending in _data supplies rows to the slot of the same name without the suffix;
    // QTest runs that slot once per row.
    void recordLayouts();
    void standardFile();
    void storedLengths_data();
    void storedLengths();
    void negativeStoredLengths();
    void shortHeaderIsOutdated();
    void emptySignalBlock_data();
    void emptySignalBlock();
    void signalSkippedUnlessAsked();
    void methodBlockStatedLengthCounts();
    void methodNotAskedKeepsEarlierMethod();
    void noIdentsNoStatistics();
    void peakCounts_data();
    void peakCounts();
    void calcInfo_data();
    void calcInfo();
    void leftoverEntriesAfterSmallerFile();
    void truncatedAtEveryPlace();
    void versions_data();
    void versions();
    void capacities_data();
    void capacities();
    void damagedListCounts_data();
    void damagedListCounts();
    void readStruct_data();
    void readStruct();
    void streamPositionedAnywhere();
    void methodFromStream();
    void missingFile();
    void unopenableFileAfterOutdated();
    void fileHeldOpenForWriting();
    void pipeNamedLikeAChromatogram();
    void fileNameAndFolder();
    void generatedFolder();
};

// Pins record sizes and field offsets. Every other test builds its expectations on these offsets,
// so a layout change shows up here first.
void TestChromReader::recordLayouts()
{
    // Known sizes and the offsets of the fields the program uses.
    QCOMPARE(INFORM_CHROM::Size, 12151);
    QCOMPARE(TYPE_METHOD::Size, 15902);
    QCOMPARE(TYPE_COMP::Size, 733);
    QCOMPARE(TYPE_COMP_GRAD::Size, 883);
    QCOMPARE(TYPE_COMP_POINT::Size, 302);
    QCOMPARE(TYPE_GROUP::Size, 702);
    QCOMPARE(INFORM_PEAK::Size, 191);
    QCOMPARE(TChromIdent::Size, 57);
    QCOMPARE(TChromCompStat::Size, 128);
    QCOMPARE(INFORM_JOURNAL::Size, 66);

    // Little-endian at odd offsets, whatever the machine.
    INFORM_PEAK peak;
    // The most significant byte of 1.0, 0x3F, lands at 54+7 and the next, 0xF0, at 54+6. This
    // shows the field is little-endian and starts at offset 54.
    peak.set_dArea(1.0); // 0x3FF0000000000000
    QCOMPARE(peak.Bytes[54 + 7], std::uint8_t(0x3F));
    QCOMPARE(peak.Bytes[54 + 6], std::uint8_t(0xF0));
    INFORM_CHROM header;
    // The low byte 0x04 sits at 15 and the high byte 0x01 at 18: a 4-byte little-endian field at
    // offset 15. truncatedAtEveryPlace reads the header's stored length from these same four
    // bytes.
    header.set_iLong_DatChrom(0x01020304);
    QCOMPARE(header.Bytes[15], std::uint8_t(0x04));
    QCOMPARE(header.Bytes[18], std::uint8_t(0x01));
    // Per-channel counts are 4-byte integers from offset 1851, so channel 9 starts at 1851 + 9*4 =
    // 1887. -2 is 0xFFFFFFFE, giving 0xFE first and 0xFF last, and it reads back signed.
    header.set_iChrom_NP(9, -2);
    QCOMPARE(header.Bytes[1851 + 36], std::uint8_t(0xFE));
    QCOMPARE(header.Bytes[1851 + 39], std::uint8_t(0xFF));
    QCOMPARE(header.iChrom_NP(9), -2);

    // Text fields end at the first zero byte or at the end of the field.
    TYPE_COMP comp;
    // With no zero byte anywhere, the name runs to the end of its field: 51 bytes.
    comp.Bytes.fill('x');
    QCOMPARE(comp.szComp_Name().size(), qsizetype(51));
    comp.set_szComp_Name(EncodeChromText(QStringLiteral("Метанол")));
    QCOMPARE(DecodeChromText(comp.szComp_Name()), QStringLiteral("Метанол"));
    QCOMPARE(comp.szComp_Name().size(), qsizetype(7)); // one byte per character
}

// Reads the signal, the method and the message flag all at once. A current-version file must load
// with no messages at all.
void TestChromReader::standardFile()
{
    const ChromFileWriter w = makeStandardFile();
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), true, true, true));
    QVERIFY(!m->OldChrom);
    QVERIFY(m->Messages.empty());
    verifyAll(*m, w, true);
    QCOMPARE(m->ComponentNames(),
             QStringList({QStringLiteral("Метанол"), QStringLiteral("Этанол"),
                          QStringLiteral("Ethyl acetate"), QStringLiteral("Пропанол-1")}));
    QCOMPARE(m->ConcName1(), QStringLiteral("Концентрация, мг/дм3"));
    QCOMPARE(m->ConcName2(), QStringLiteral("Концентрация, %"));
    QCOMPARE(m->Chrom.dtDateTime(), 45352.5);
    QCOMPARE(m->Chrom.bStart_ContrGrad(), std::uint8_t(1));
    QCOMPARE(m->FindComponentValue(QStringLiteral("Ethyl acetate"), TChromValueKind::PeakArea),
             300.0);
}

// Each row overrides one record type's stored length, which the writer uses both as the size it
// writes and the value it stores. "Long" rows add bytes beyond the record's Size that the reader
// must skip; a length of 0 means the record takes no bytes.
void TestChromReader::storedLengths_data()
{
    QTest::addColumn<Rec>("record");
    QTest::addColumn<int>("length");
    struct Row
    {
        const char *name;
        Rec rec;
        int length;
    };
    const Row rows[] = {
        {"header short, counts kept, names lost", Rec::Header, 2700},
        {"header short before calibration flag", Rec::Header, 10081},
        {"header long", Rec::Header, 12151 + 37},
        {"method short", Rec::Method, 100},
        {"method long", Rec::Method, 15902 + 11},
        {"comp short inside name", Rec::Comp, 20},
        {"comp short", Rec::Comp, 52},
        {"comp long", Rec::Comp, 733 + 5},
        {"comp grad count only", Rec::CompGrad, 4},
        {"comp grad short", Rec::CompGrad, 400},
        {"comp grad long", Rec::CompGrad, 883 + 9},
        {"comp point one byte", Rec::CompPoint, 1},
        {"comp point short", Rec::CompPoint, 200},
        {"comp point long", Rec::CompPoint, 302 + 3},
        {"group short", Rec::Group, 10},
        {"group long", Rec::Group, 702 + 4},
        {"group grad count only", Rec::GroupGrad, 4},
        {"group grad long", Rec::GroupGrad, 883 + 2},
        {"group point short", Rec::GroupPoint, 50},
        {"group point long", Rec::GroupPoint, 302 + 1},
        {"peak empty", Rec::Peak, 0},
        {"peak cut inside retention time", Rec::Peak, 50},
        {"peak short", Rec::Peak, 62},
        {"peak long", Rec::Peak, 191 + 13},
        {"ident concentrations only", Rec::Ident, 16},
        {"ident short", Rec::Ident, 49},
        {"ident long", Rec::Ident, 57 + 8},
        {"group result short", Rec::GroupResult, 20},
        {"group result long", Rec::GroupResult, 57 + 3},
        {"statistics one byte", Rec::Static, 1},
        {"statistics long", Rec::Static, 128 + 10},
        {"journal empty", Rec::Journal, 0},
        {"journal short", Rec::Journal, 10},
        {"journal long", Rec::Journal, 66 + 6},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.rec << row.length;
}

// verifyAll masks every expected record with the overridden lengths, so any row is checked against
// what a reader of that stored length should see. A skipped or over-read byte shifts every later
// record and fails the comparisons.
void TestChromReader::storedLengths()
{
    QFETCH(Rec, record);
    QFETCH(int, length);
    ChromFileWriter w = makeStandardFile();
    lengthOf(w.Lengths, record) = length;
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), true, true, false));
    verifyAll(*m, w, true);
}

// The writer writes zero bytes for these records while the header and method claim -7 and -1.
// Groups and the journal are still found at the right place only if the negative values move the
// reader neither forward nor back.
void TestChromReader::negativeStoredLengths()
{
    // A negative stored length counts as 0: the record reads as zeros and takes no bytes.
    ChromFileWriter w = makeStandardFile();
    w.Lengths.Ident = 0;
    w.Lengths.Comp = 0;
    w.PatchHeader = [](INFORM_CHROM &h) { h.set_iLong_Ident(-7); };
    w.PatchMethod = [](TYPE_METHOD &m) { m.set_iLong_Comp(-1); };
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m->ChromIdent[i].Bytes == TChromIdent().Bytes);
        QVERIFY(m->methCOMPS[i].CompInfo.Bytes == TYPE_COMP().Bytes);
    }
    // What follows is still found.
    COMPARE_RECORD(m->ChromJournal[1], w.Journal[1]);
    COMPARE_RECORD(m->methGROUPS[0].GroupInfo, w.Groups[0].GroupInfo);
}

// Header fields beyond byte 2100 read as zero: date, unit names and journal count. The one result
// is still found, since iChrom_Ident stores the last index, so 0 means one entry. The load's
// return value is not checked; only the flags and messages are.
void TestChromReader::shortHeaderIsOutdated()
{
    // An older header of 2100 bytes: the fields behind it read as zero, the version marks it.
    ChromFileWriter w;
    w.Lengths.Header = 2100;
    w.SetVersion(13);
    w.AddIdentified(QStringLiteral("Метан"), 5.0, 50.0, 1.0, 10.0, 1.0);
    const QByteArray bytes = w.Build();
    auto m = newModule();
    m->LoadChromFromBytes(bytes, false, true, true);
    QVERIFY(m->OldChrom);
    QCOMPARE(m->Chrom.dtDateTime(), 0.0);
    QCOMPARE(m->ConcName1(), QString());
    QCOMPARE(m->Chrom.iNum_Journal(), 0);
    QCOMPARE(m->Chrom.iChrom_Ident(), 0);
    QCOMPARE(m->FindComponentValue(QStringLiteral("Метан"), TChromValueKind::FirstConc), 5.0);
    QCOMPARE(m->FindComponentValue(QStringLiteral("Метан"), TChromValueKind::PeakArea), 10.0);
    // The outdated message names no file for bytes that did not come from a file.
    QCOMPARE(m->Messages.size(), std::size_t(1));
    QCOMPARE(m->Messages[0].kind, TChromMessage::Warning);
    QCOMPARE(m->Messages[0].Text,
             QStringLiteral("\nВерсия формата хроматограммы не совпадает(устарел), необходима "
                            "переобработка в Vantelor"));
}

// Three ways for the signal block to take no bytes: no channels, no points, or a negative point
// count.
void TestChromReader::emptySignalBlock_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("points");
    QTest::newRow("no channels, points stated") << 0 << 5000;
    QTest::newRow("two channels, no points") << 2 << 0;
    QTest::newRow("negative points") << 2 << -40;
}

// BuildLayout shows the method block starting right at the header's end. The reader must place it
// there instead of advancing by channels × points, or the method, journal and results below would
// misread.
void TestChromReader::emptySignalBlock()
{
    QFETCH(int, channels);
    QFETCH(int, points);
    ChromFileWriter w = makeStandardFile();
    w.Signal.clear();
    w.PatchHeader = [=](INFORM_CHROM &h) {
        h.set_bNum_BasWrk(std::uint8_t(channels));
        h.set_lChrom_Long(points);
    };
    QCOMPARE(w.BuildLayout().Method, qint64(INFORM_CHROM::Size));
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), true, true, false));
    for (int ch = 0; ch < channels; ++ch)
        QVERIFY(m->Signal[ch].empty());
    COMPARE_RECORD(m->method, w.FinalMethod());
    COMPARE_RECORD(m->ChromJournal[1], w.Journal[1]);
    QCOMPARE(m->FindComponentValue(QStringLiteral("Этанол"), TChromValueKind::SecondConc), 22.5);
}

// Replaces the standard signal with three channels of 1000 points. The first load skips it yet
// must still find every later block. The second load, on the same module, fills the channels.
void TestChromReader::signalSkippedUnlessAsked()
{
    ChromFileWriter w = makeStandardFile();
    w.SetCountingSignal(3, 1000);
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    for (const auto &channel : m->Signal)
        QVERIFY(channel.empty());
    verifyAll(*m, w, false);
    QVERIFY(m->LoadChromFromBytes(w.Build(), true, true, false));
    QCOMPARE(m->Signal[2][999], 2'000'999);
    QCOMPARE(m->Signal[0][0], 0);
    verifyAll(*m, w, true);
}

// MethodTail adds 333 bytes after the method's records but inside its stated size lSize_Method.
// Results must be read from that stated end.
void TestChromReader::methodBlockStatedLengthCounts()
{
    // The results start at the method block's stated length, not where its records end.
    ChromFileWriter w = makeStandardFile();
    w.MethodTail = QByteArray(333, '\x7E');
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    verifyAll(*m, w, false);

    // And records of the method that claim more than the block holds do not move the results.
    ChromFileWriter w2 = makeStandardFile();
    // The second writer drops a point but keeps the count at 3. The method block's size then holds
    // one point fewer than the gradient claims, and the results must still start where the block's
    // stated size ends.
    w2.Components[0].Points.pop_back(); // lSize_Method goes without this point
    w2.Components[0].KeepPointCount = true;
    w2.Components[0].GradInfo.set_iNum_PointAll(3);
    QVERIFY(m->LoadChromFromBytes(w2.Build(), false, true, false));
    QCOMPARE(m->FindComponentValue(QStringLiteral("Метанол"), TChromValueKind::RetTime), 1.5);
    COMPARE_RECORD(m->ChromJournal[0], w2.Journal[0]);
}

// The second load does not ask for the method. The first file's components stay, and the second
// file's one result (FirstConc 78) is reported under component 0's old name.
void TestChromReader::methodNotAskedKeepsEarlierMethod()
{
    ChromFileWriter first = makeStandardFile();
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(first.Build(), false, true, false));
    ChromFileWriter second;
    second.AddIdentified(QStringLiteral("Азот"), 78.0, 78.1, 0.5, 5.0, 0.5);
    QVERIFY(m->LoadChromFromBytes(second.Build(), false, false, false));
    QCOMPARE(m->ComponentNames().first(), QStringLiteral("Метанол"));
    QCOMPARE(m->FindComponentValue(QStringLiteral("Метанол"), TChromValueKind::FirstConc), 78.0);
}

// With no idents the writer stores iChrom_Ident as -1, which the module reads as zero results.
// bOut_Static is forced on, but no statistics are written. The journal matching checks that the
// reader skipped no statistics block, since reading one would swallow the journal.
void TestChromReader::noIdentsNoStatistics()
{
    // iChrom_Ident = -1: no component results and no statistics, even with bOut_Static set.
    ChromFileWriter w = makeStandardFile();
    w.Idents.clear();
    w.Stats.clear();
    w.PatchHeader = [](INFORM_CHROM &h) { h.set_bOut_Static(1); };
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    QCOMPARE(m->Chrom.iChrom_Ident(), -1);
    QCOMPARE(m->IdentCount(), 0);
    QVERIFY(m->ChromCompStat[0].Bytes == TChromCompStat().Bytes);
    COMPARE_RECORD(m->ChromJournal[0], w.Journal[0]);
    COMPARE_RECORD(m->ChromJournal[1], w.Journal[1]);
    // The lookup yields an empty optional when no result exists.
    QVERIFY(!m->FindComponentValue(QStringLiteral("Метанол"), TChromValueKind::FirstConc));

    // With results but bOut_Static false, the statistics block is absent from the file too.
    ChromFileWriter w2 = makeStandardFile();
    w2.Stats.clear();
    QVERIFY(m->LoadChromFromBytes(w2.Build(), false, true, false));
    COMPARE_RECORD(m->ChromJournal[1], w2.Journal[1]);
}

// Peaks are added per channel in order, and "stated" overrides a channel's iChrom_NP where
// non-zero. In the first row the counts are 2, 0 and 1 with channel 1 stated as -1, for 3 peaks. A
// value below -1 must also mean none, not be added as a negative count.
void TestChromReader::peakCounts_data()
{
    QTest::addColumn<QList<int>>("perChannel"); // peaks written per channel
    QTest::addColumn<QList<int>>("stated");     // iChrom_NP written, 0 for the writer's own
    QTest::addColumn<int>("count");
    QTest::newRow("-1: no peaks") << QList<int>{2, 0, 1} << QList<int>{0, -1, 0} << 3;
    QTest::newRow("-5: no peaks, not -4") << QList<int>{2, 0, 1} << QList<int>{0, -5, 0} << 3;
    QTest::newRow("min int") << QList<int>{0, 0, 4} << QList<int>{INT_MIN, INT_MIN, 0} << 4;
    QTest::newRow("last channel") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 2} << QList<int>{} << 2;
}

// Peak n is given retention time n, area n*100 and height n*10, numbering from 1. After the loops
// rt is one past the last peak. In the first row the peaks have rt 1, 2 and 3, so rt ends at 4 and
// the expected retention time is 3.
void TestChromReader::peakCounts()
{
    QFETCH(QList<int>, perChannel);
    QFETCH(QList<int>, stated);
    QFETCH(int, count);
    ChromFileWriter w;
    double rt = 1.0;
    for (int ch = 0; ch < perChannel.size(); ++ch)
        for (int i = 0; i < perChannel[ch]; ++i, rt += 1.0)
            w.AddPeak(ch, rt, rt * 100, rt * 10);
    w.PatchHeader = [=](INFORM_CHROM &h) {
        for (int ch = 0; ch < stated.size(); ++ch)
            if (stated[ch] != 0)
                h.set_iChrom_NP(ch, stated[ch]);
    };
    const int comp = w.AddComponent(QStringLiteral("Последний"), 9.0);
    // The result is tied to the last peak in the concatenated table (index count - 1). Its
    // retention time shows where the reader placed that peak.
    w.AddResult(comp, count - 1, 7.0, 8.0);
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    QCOMPARE(m->GetChromPeakCount(), count);
    const auto peaks = peakTable(w);
    for (int i = 0; i < count; ++i)
        COMPARE_RECORD(m->ChromPeak[i], peaks[std::size_t(i)]);
    QCOMPARE(m->FindComponentValue(QStringLiteral("Последний"), TChromValueKind::RetTime),
             rt - 1.0);
    QCOMPARE(m->FindComponentValue(QStringLiteral("Последний"), TChromValueKind::FirstConc), 7.0);
}

// The text kept is capped at 15000 bytes; a 20000-byte text keeps its first 15000.
void TestChromReader::calcInfo_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("kept");
    QTest::newRow("short") << 100 << 100;
    QTest::newRow("exactly the limit") << 15000 << 15000;
    QTest::newRow("20000") << 20000 << 15000;
}

// The reader must step over the whole stated text block even when it keeps only part of it. Peak 4
// and the journal are checked because a wrong step would shift them.
void TestChromReader::calcInfo()
{
    QFETCH(int, length);
    QFETCH(int, kept);
    ChromFileWriter w = makeStandardFile();
    w.CalcText.resize(length);
    for (int i = 0; i < length; ++i)
        w.CalcText[i] = char('A' + i % 26);
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    QCOMPARE(m->CalcInfo, w.CalcText.left(kept));
    // The peak table is right behind the whole block.
    COMPARE_RECORD(m->ChromPeak[4], peakTable(w)[4]);
    COMPARE_RECORD(m->ChromJournal[1], w.Journal[1]);
}

// The second, smaller file overwrites only the first three entries of each table. Entries 3–9 of
// the big file stay in place, and only the counts change.
void TestChromReader::leftoverEntriesAfterSmallerFile()
{
    ChromFileWriter big;
    for (int i = 0; i < 10; ++i)
        big.AddIdentified(QStringLiteral("К%1").arg(i), i, i, i + 0.5, 10.0 * i, i);
    ChromFileWriter small;
    for (int i = 0; i < 3; ++i)
        small.AddIdentified(QStringLiteral("С%1").arg(i), 100 + i, i, i + 0.25, 1000.0 + i, i);
    auto m = newModule();
    QVERIFY(m->LoadChromFromBytes(big.Build(), false, true, false));
    QVERIFY(m->LoadChromFromBytes(small.Build(), false, true, false));
    QCOMPARE(m->GetChromPeakCount(), 3);
    QCOMPARE(m->IdentCount(), 3);
    QCOMPARE(m->ComponentCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m->ChromPeak[i].dArea(), 1000.0 + i);
    for (int i = 3; i < 10; ++i) {
        COMPARE_RECORD(m->ChromPeak[i], big.Peaks[0][std::size_t(i)]);
        COMPARE_RECORD(m->ChromIdent[i], big.Idents[std::size_t(i)]);
    }
    // Only the counted entries take part.
    QVERIFY(!m->FindComponentValue(QStringLiteral("К5"), TChromValueKind::FirstConc));
    QCOMPARE(m->FindComponentValue(QStringLiteral("С2"), TChromValueKind::FirstConc), 102.0);
}

// A few hundred cuts, with duplicates among them. Each reload uses the same module, so the checks
// also show that nothing carries over from the previous cut.
void TestChromReader::truncatedAtEveryPlace()
{
    // Cut at the start, around every block boundary and through the whole file at a small
    // step: the file is refused as incomplete (its last records would read as zeros), and each
    // record it holds in part is read as far as it goes and zero behind, inside the tables.
    const ChromFileWriter w = makeStandardFile();
    const QByteArray full = w.Build();
    const auto layout = w.BuildLayout();
    const auto &L = w.Lengths;
    QList<qint64> cuts;
    for (qint64 c = 0; c < 64; ++c)
        cuts << c;
    // Each block boundary is tried 40 bytes either side, to catch off-by-one errors in where a
    // block starts or how much of it is read.
    for (qint64 edge : {layout.Signal, layout.Method, layout.Results, layout.Peaks, layout.Idents,
                        layout.GroupResults, layout.Stats, layout.Journal, layout.End})
        for (qint64 d = -40; d <= 40; ++d)
            cuts << edge + d;
    for (qint64 c = 0; c < full.size(); c += 13)
        cuts << c;

    const auto peaks = peakTable(w);
    auto m = newModule();
    for (qint64 cut : cuts) {
        // Boundary offsets of ±40 can fall before 0 or past the end; those cuts are skipped.
        if (cut < 0 || cut > full.size())
            continue;
        const QByteArray bytes = full.left(cut);
        m->LoadChromFromBytes(bytes, true, true, true);
        // BadChrom must be set for every short file and clear for the whole one.
        QVERIFY2(m->BadChrom == (cut < full.size()), qPrintable(QString::number(cut)));
        // A cut through a count can also leave it beyond the tables.
        QVERIFY2(m->IncompleteChrom == (cut < full.size()) || cut < INFORM_CHROM::Size,
                 qPrintable(QString::number(cut)));
        // The header's stored length is itself read from what is left of the file.
        const QByteArray lead = bytesFromFile(full, 15, 4, cut);
        const int headerLength =
            chromle::load<std::int32_t>(reinterpret_cast<const std::uint8_t *>(lead.constData()));
        QVERIFY2(m->Chrom.Bytes == fromFile<INFORM_CHROM>(full, 0, headerLength, cut).Bytes,
                 qPrintable(QString::number(cut)));
        // Below the header's size the later blocks are not modelled. The only check left is that
        // any peaks the module reports are all zero, capped at 1000 entries.
        if (cut < INFORM_CHROM::Size) {
            // The counts are gone with the header; whatever is read is zero.
            for (int i = 0; i < std::min(m->GetChromPeakCount(), 1000); ++i)
                QVERIFY(m->ChromPeak[i].Bytes == INFORM_PEAK().Bytes);
            continue;
        }
        // The method's stored length is taken from its own offset-15 field, read through the same
        // cut.
        const QByteArray methodLead = bytesFromFile(full, layout.Method + 15, 4, cut);
        const int methodLength = chromle::load<std::int32_t>(
            reinterpret_cast<const std::uint8_t *>(methodLead.constData()));
        QVERIFY2(m->method.Bytes ==
                     fromFile<TYPE_METHOD>(full, layout.Method, methodLength, cut).Bytes,
                 qPrintable(QString::number(cut)));
        // Component tables are checked only once at least 95 bytes of the method block are
        // present. Below that, the counts they rely on are not modelled.
        if (cut >= layout.Method + 95) {
            // Component records start at the method's stored length, not at TYPE_METHOD::Size.
            qint64 at = layout.Method + L.Method;
            for (int i = 0; i < 4; ++i) {
                const auto &comp = m->methCOMPS[i];
                COMPARE_RECORD(comp.CompInfo, fromFile<TYPE_COMP>(full, at, L.Comp, cut));
                at += L.Comp;
                COMPARE_RECORD(comp.GradInfo, fromFile<TYPE_COMP_GRAD>(full, at, L.CompGrad, cut));
                at += L.CompGrad;
                const qint64 n = comp.GradInfo.iNum_PointAll();
                if (n > 0) {
                    // The number of points present at least in part is the ceiling of (cut - at) /
                    // L.CompPoint, clamped to [0, n]. With L.CompPoint = 302 and cut - at = 303,
                    // it is (303 + 301) / 302 = 2 points, the second holding one byte.
                    const qint64 held =
                        std::clamp<qint64>((cut - at + L.CompPoint - 1) / L.CompPoint, 0, n);
                    QCOMPARE(qint64(comp.GradPointList.size()), held);
                    for (qint64 j = 0; j < held; ++j)
                        COMPARE_RECORD(comp.GradPointList[std::size_t(j)],
                                       fromFile<TYPE_COMP_POINT>(full, at + j * L.CompPoint,
                                                                 L.CompPoint, cut));
                }
                // The next component follows the full count of points, using the count the module
                // read. A negative count takes no room.
                at += std::max<qint64>(n, 0) * L.CompPoint;
            }
        }
        // CalcInfo keeps the text's full written length, with zeros past the cut, not just the
        // bytes that remain.
        QCOMPARE(m->CalcInfo, bytesFromFile(full, layout.Results, int(w.CalcText.size()), cut));
        for (std::size_t i = 0; i < peaks.size(); ++i)
            COMPARE_RECORD(
                m->ChromPeak[i],
                fromFile<INFORM_PEAK>(full, layout.Peaks + qint64(i) * L.Peak, L.Peak, cut));
        for (std::size_t i = 0; i < w.Idents.size(); ++i)
            COMPARE_RECORD(
                m->ChromIdent[i],
                fromFile<TChromIdent>(full, layout.Idents + qint64(i) * L.Ident, L.Ident, cut));
        for (std::size_t i = 0; i < w.Stats.size(); ++i)
            COMPARE_RECORD(
                m->ChromCompStat[i],
                fromFile<TChromCompStat>(full, layout.Stats + qint64(i) * L.Static, L.Static, cut));
        // The journal has two entries. Those started before the cut are kept, each zero-filled
        // past it, using the same ceiling division as the points.
        const qint64 journalHeld =
            std::clamp<qint64>((cut - layout.Journal + L.Journal - 1) / L.Journal, 0, 2);
        QCOMPARE(qint64(m->ChromJournal.size()), journalHeld + 5);
        for (qint64 i = 0; i < journalHeld; ++i)
            COMPARE_RECORD(
                m->ChromJournal[std::size_t(i)],
                fromFile<INFORM_JOURNAL>(full, layout.Journal + i * L.Journal, L.Journal, cut));
        // The signal keeps the points the file holds at least in part.
        const qint64 pointsHeld = std::clamp<qint64>((cut - layout.Signal + 7) / 8, 0, 300);
        QCOMPARE(qint64(m->Signal[1].size()), pointsHeld);
    }
}

// Versions below 14 are outdated, and 14 or above are accepted, even 255.
void TestChromReader::versions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("answer");
    QTest::newRow("13 outdated") << 13 << false;
    QTest::newRow("0 outdated") << 0 << false;
    QTest::newRow("14 current") << 14 << true;
    QTest::newRow("15 newer") << 15 << true;
    QTest::newRow("255 newer") << 255 << true;
}

// The file goes through LoadChromFile, so the outdated message starts with the file name and a
// newline, unlike the byte-based load in shortHeaderIsOutdated.
void TestChromReader::versions()
{
    QFETCH(int, version);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    ChromFileWriter w = makeStandardFile();
    w.SetVersion(version);
    const QString path = dir.filePath(QStringLiteral("v.chr"));
    QVERIFY(w.WriteTo(path));
    auto m = newModule();
    QCOMPARE(m->LoadChromFile(path, false, true, true), answer);
    QCOMPARE(m->OldChrom, !answer);
    QVERIFY(!m->BadChrom);
    // An outdated file is read whole all the same.
    verifyAll(*m, w, false);
    if (answer) {
        QVERIFY(m->Messages.empty());
    } else {
        QCOMPARE(m->Messages.size(), std::size_t(1));
        QCOMPARE(m->Messages[0].kind, TChromMessage::Warning);
        QCOMPARE(m->Messages[0].Text,
                 QStringLiteral("v.chr\nВерсия формата хроматограммы не совпадает(устарел), "
                                "необходима переобработка в Vantelor"));
        // No message without OldMessage, nor while messages are off.
        QVERIFY(!m->LoadChromFile(path, false, true, false));
        QVERIFY(m->Messages.empty());
        m->AllowErrorMessages = false;
        QVERIFY(!m->LoadChromFile(path, false, true, true));
        QVERIFY(m->Messages.empty());
        QVERIFY(m->OldChrom);
    }
}

// The limits are 1000 peaks, results and components, 600 group results and method groups, and 10
// channels when the signal is read. Method-table overflows report the method-loading error; the
// others report the receive error.
void TestChromReader::capacities_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("signal");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    const QString read = QStringLiteral("Ошибка приема хроматограммы");
    const QString meth = QStringLiteral("Ошибка загрузки метода");
    QTest::newRow("1000 peaks") << "peaks" << 1000 << false << true << QString();
    QTest::newRow("1001 peaks") << "peaks" << 1001 << false << false << read;
    QTest::newRow("peaks beyond int") << "np max" << 0 << false << false << read;
    QTest::newRow("1000 results") << "idents" << 1000 << false << true << QString();
    QTest::newRow("1001 results") << "idents" << 1001 << false << false << read;
    QTest::newRow("600 group results") << "groups" << 600 << false << true << QString();
    QTest::newRow("601 group results") << "groups" << 601 << false << false << read;
    QTest::newRow("1000 components") << "comps" << 1000 << false << true << QString();
    QTest::newRow("1001 components") << "comps" << 1001 << false << false << meth;
    QTest::newRow("600 method groups") << "mgroups" << 600 << false << true << QString();
    QTest::newRow("601 method groups") << "mgroups" << 601 << false << false << meth;
    QTest::newRow("10 channels read") << "channels" << 10 << true << true << QString();
    QTest::newRow("11 channels read") << "channels" << 11 << true << false << read;
    QTest::newRow("11 channels skipped") << "channels" << 11 << false << true << QString();
}

void TestChromReader::capacities()
{
    // Counts the tables cannot hold refuse the file; the counts themselves stay in the header,
    // and nothing beyond a table is touched (the sanitizer build checks that).
    QFETCH(QString, what);
    QFETCH(int, value);
    QFETCH(bool, signal);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    ChromFileWriter w;
    w.AddIdentified(QStringLiteral("Метан"), 1.0, 2.0, 0.5, 10.0, 1.0);
    // AddIdentified has already added one peak, so adding indexes 1 to value-1 gives value peaks.
    // They start on channel 0 and continue on channel 7 from the 600th. The result points at the
    // last one, whose area is value - 1, and the identified result is removed so that this one is
    // the first.
    if (what == QLatin1String("peaks")) {
        // Spread over two channels; the last one written is the one looked up.
        for (int i = 1; i < value; ++i)
            w.AddPeak(i < 600 ? 0 : 7, i, i, i);
        w.AddResult(0, value - 1, 3.0, 4.0);
        w.Idents.erase(w.Idents.begin());
    } else if (what == QLatin1String("np max")) {
        // INT_MAX peaks on each of ten channels cannot be summed in an int. The row expects the
        // file to be refused rather than wrapped.
        w.PatchHeader = [](INFORM_CHROM &h) {
            for (int ch = 0; ch < 10; ++ch)
                h.set_iChrom_NP(ch, INT_MAX);
        };
    } else if (what == QLatin1String("idents")) {
        // The count is stored as the last index, so value - 1 announces value results.
        w.PatchHeader = [=](INFORM_CHROM &h) { h.set_iChrom_Ident(value - 1); };
    } else if (what == QLatin1String("groups")) {
        w.PatchHeader = [=](INFORM_CHROM &h) { h.set_iChrom_Group(value - 1); };
    } else if (what == QLatin1String("comps")) {
        w.PatchMethod = [=](TYPE_METHOD &m) { m.set_iMax_Comp(value); };
    } else if (what == QLatin1String("mgroups")) {
        w.PatchMethod = [=](TYPE_METHOD &m) { m.set_iMax_Group(value); };
    } else if (what == QLatin1String("channels")) {
        w.SetCountingSignal(value, 50);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.chr"));
    // Build writes only the records the writer holds, so the appended zero records keep a refusal
    // from coming from the file being short.
    QByteArray bytes = w.Build();
    // The results a raised count announces are there (empty), so that only the count is tried.
    if (what == QLatin1String("idents"))
        bytes.append(QByteArray(qsizetype(value) * w.Lengths.Ident, '\0'));
    else if (what == QLatin1String("groups"))
        bytes.append(QByteArray(qsizetype(value) * w.Lengths.GroupResult, '\0'));
    QVERIFY(testutil::writeFile(path, bytes));
    auto m = newModule();
    QCOMPARE(m->LoadChromFile(path, signal, true, true), accepted);
    QCOMPARE(m->BadChrom, !accepted);
    QVERIFY(!m->OldChrom);
    if (accepted) {
        QVERIFY(m->Messages.empty());
        if (what == QLatin1String("peaks"))
            QCOMPARE(m->FindComponentValue(QStringLiteral("Метан"), TChromValueKind::PeakArea),
                     double(value - 1));
        else
            QCOMPARE(m->FindComponentValue(QStringLiteral("Метан"), TChromValueKind::FirstConc),
                     1.0);
    } else {
        QCOMPARE(m->Messages.size(), std::size_t(1));
        QCOMPARE(m->Messages[0].kind, TChromMessage::Error);
        QCOMPARE(m->Messages[0].Text, message);
        // Whatever the module answers now stays inside its tables.
        m->FindComponentValue(QStringLiteral("Метан"), TChromValueKind::PeakArea);
        m->ComponentNames();
    }
}

// Each row damages a count or length. "complete" says whether the load should still succeed, or be
// refused as incomplete because the count runs past the file's end.
void TestChromReader::damagedListCounts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("complete"); // the file holds what its header announces
    QTest::newRow("calibration points int max") << "points" << true;
    QTest::newRow("calibration points of no length") << "points zero length" << true;
    QTest::newRow("journal int max") << "journal" << false;
    QTest::newRow("journal of no length") << "journal zero length" << true;
    QTest::newRow("signal int max") << "signal" << false;
    QTest::newRow("every length int max") << "lengths" << false;
    QTest::newRow("every length int min") << "negative lengths" << true;
}

void TestChromReader::damagedListCounts()
{
    // Growable lists keep only the records the file holds: a damaged count costs neither
    // memory nor time; a count beyond the file's end refuses it as incomplete.
    QFETCH(QString, what);
    QFETCH(bool, complete);
    ChromFileWriter w = makeStandardFile();
    // Component 1 claims INT_MAX points. The method block's stated size still places the results,
    // so the load succeeds. With a point length of 0, no point records are kept, so component 0's
    // three points drop to none.
    if (what.startsWith(QLatin1String("points"))) {
        w.Components[1].KeepPointCount = true;
        w.Components[1].GradInfo.set_iNum_PointAll(INT_MAX);
        if (what.endsWith(QLatin1String("zero length")))
            w.PatchMethod = [](TYPE_METHOD &m) { m.set_iLong_Comp_Point(0); };
    } else if (what.startsWith(QLatin1String("journal"))) {
        // Captures "what" by reference; the lambda runs inside Build below, while "what" still
        // lives.
        w.PatchHeader = [&](INFORM_CHROM &h) {
            h.set_iNum_Journal(INT_MAX);
            if (what.endsWith(QLatin1String("zero length")))
                h.set_iLong_Journal(0);
        };
    } else if (what == QLatin1String("signal")) {
        // INT_MAX signal points run past the file's end when the signal is read, so the results
        // are not found, as the check at the bottom shows.
        w.PatchHeader = [](INFORM_CHROM &h) { h.set_lChrom_Long(INT_MAX); };
    } else {
        // INT_MAX lengths push later blocks beyond the file. INT_MIN lengths count as 0, like
        // other negatives, and the file stays complete.
        const std::int32_t v = what == QLatin1String("lengths") ? INT_MAX : INT_MIN;
        w.PatchHeader = [v](INFORM_CHROM &h) {
            h.set_iLong_Peak(v);
            h.set_iLong_Ident(v);
            h.set_iLong_Group(v);
            h.set_iLong_Calc(v);
            h.set_lSize_Method(v);
            h.set_iLong_Static(v);
            h.set_iLong_Journal(v);
        };
        w.PatchMethod = [v](TYPE_METHOD &m) {
            m.set_iLong_Comp(v);
            m.set_iLong_Comp_Grad(v);
            m.set_iLong_Comp_Point(v);
            m.set_iLong_Group(v);
            m.set_iLong_Group_Grad(v);
            m.set_iLong_Group_Point(v);
        };
    }
    const QByteArray bytes = w.Build();
    auto m = newModule();
    QCOMPARE(m->LoadChromFromBytes(bytes, true, true, false), complete);
    QCOMPARE(m->IncompleteChrom, !complete);
    // Every growable list is bounded by the file's byte count, since each kept record needs at
    // least one byte of the file. A damaged count cannot make it allocate more.
    for (const auto &comp : m->methCOMPS)
        QVERIFY(comp.GradPointList.size() <= std::size_t(bytes.size()));
    QVERIFY(m->ChromJournal.size() <= std::size_t(bytes.size()) + 5);
    for (const auto &channel : m->Signal)
        QVERIFY(channel.size() <= std::size_t(bytes.size()));
    QVERIFY(m->CalcInfo.size() <= TChromModule::MaxCalcInfo);
    if (what.startsWith(QLatin1String("points"))) {
        // Everything behind the damaged count is beyond the file's end now.
        QCOMPARE(m->methCOMPS[0].GradPointList.size(),
                 std::size_t(what.endsWith(QLatin1String("zero length")) ? 0 : 3));
        QVERIFY(m->methCOMPS[1].GradPointList.size() < 200);
    }
    // A damaged journal count lies behind the results, so peak 0's area of 100 is still found; a
    // damaged signal count hides it.
    if (what.startsWith(QLatin1String("journal")) || what == QLatin1String("signal"))
        QCOMPARE(m->FindComponentValue(QStringLiteral("Метанол"), TChromValueKind::PeakArea),
                 what == QLatin1String("signal") ? std::optional<double>()
                                                 : std::optional<double>(100.0));
}

// Data bytes are numbered from 1, so the byte at position p holds p + 1. For "shorter stored", 8
// of 20 bytes are copied from position 10, the other 12 are zeroed, and the stream ends at 18. For
// "longer stored", 20 are copied, the extra 30 skipped, and it ends at 60.
void TestChromReader::readStruct_data()
{
    QTest::addColumn<int>("size"); // data in the stream
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("fullSize");
    QTest::addColumn<int>("actualSize");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("endPos");
    QTest::newRow("exact") << 100 << 10 << 20 << 20 << 20 << 30;
    QTest::newRow("shorter stored") << 100 << 10 << 20 << 8 << 8 << 18;
    QTest::newRow("longer stored") << 100 << 10 << 20 << 50 << 20 << 60;
    QTest::newRow("negative stored") << 100 << 10 << 20 << -5 << 0 << 10;
    QTest::newRow("cut by the end") << 100 << 90 << 20 << 20 << 10 << 100;
    QTest::newRow("longer past the end") << 100 << 90 << 5 << 50 << 5 << 100;
    QTest::newRow("at the end") << 100 << 100 << 20 << 20 << 0 << 100;
}

// The buffer is prefilled with 0xCC so a byte ReadStruct left untouched fails the zero check.
// ReadStruct answers true in every row, even at or past the end.
void TestChromReader::readStruct()
{
    QFETCH(int, size);
    QFETCH(int, start);
    QFETCH(int, fullSize);
    QFETCH(int, actualSize);
    QFETCH(int, copied);
    QFETCH(int, endPos);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i + 1);
    QBuffer device(&data);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The same rows run once through a QIODevice and once over a memory view, so both stream kinds
    // must agree on copying, zeroing and final position.
    for (int pass = 0; pass < 2; ++pass) {
        // Through the device window and straight from memory.
        std::unique_ptr<TChromStream> s =
            pass == 0 ? std::make_unique<TChromStream>(&device)
                      : std::make_unique<TChromStream>(QByteArrayView(data));
        s->Seek(start);
        std::vector<std::uint8_t> buffer(std::size_t(fullSize), 0xCC);
        QVERIFY(TChromModule::ReadStruct(*s, buffer.data(), fullSize, actualSize));
        for (int k = 0; k < fullSize; ++k)
            QCOMPARE(int(buffer[std::size_t(k)]), k < copied ? start + k + 1 : 0);
        QCOMPARE(s->Position(), qint64(endPos));
    }
}

// The device starts at 5000, not 0, and all offsets must count from there. The later checks show
// the reader treats the current position as the file's start.
void TestChromReader::streamPositionedAnywhere()
{
    const ChromFileWriter w = makeStandardFile();
    QByteArray bytes = w.Build();
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(device.seek(5000));
    auto m = newModule();
    QVERIFY(m->LoadChromFromStream(&device, true, true, false));
    verifyAll(*m, w, true);
}

// The method block sits between 6 bytes of "prefix" and 5 of "after". After loading, the device
// must rest exactly at the end of the block, size - 5, so a caller can go on reading after it.
void TestChromReader::methodFromStream()
{
    const ChromFileWriter w = makeStandardFile();
    QByteArray bytes = QByteArray("prefix") + w.MethodBlock() + QByteArray("after");
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(device.seek(6));
    auto m = newModule();
    m->LoadMethodFromStream(&device);
    COMPARE_RECORD(m->method, w.FinalMethod());
    COMPARE_RECORD(m->methCOMPS[2].CompInfo, w.Components[2].CompInfo);
    COMPARE_RECORD(m->methGROUPS[0].GradPointList[1], w.Groups[0].Points[1]);
    QCOMPARE(device.pos(), qint64(bytes.size() - 5));
}

// A missing file adds no message, clears the file name and OldChrom, and leaves the tables from
// the earlier load in place.
void TestChromReader::missingFile()
{
    QTemporaryDir dir;
    auto m = newModule();
    const ChromFileWriter w = makeStandardFile();
    QVERIFY(m->LoadChromFromBytes(w.Build(), false, true, false));
    QVERIFY(!m->LoadChromFile(dir.filePath(QStringLiteral("none.chr")), false, true, true));
    QVERIFY(m->Messages.empty());
    QVERIFY(m->LoadChromFileName.isEmpty());
    QVERIFY(!m->OldChrom);
    // The tables keep the previous chromatogram.
    QCOMPARE(m->FindComponentValue(QStringLiteral("Этанол"), TChromValueKind::FirstConc), 2.25);
}

// The second, unopenable load clears the OldChrom left by the first. Its error message contains
// the full path.
void TestChromReader::unopenableFileAfterOutdated()
{
    QTemporaryDir dir;
    ChromFileWriter w = makeStandardFile();
    w.SetVersion(13);
    const QString old = dir.filePath(QStringLiteral("old.chr"));
    QVERIFY(w.WriteTo(old));
    auto m = newModule();
    QVERIFY(!m->LoadChromFile(old, false, true, false));
    QVERIFY(m->OldChrom);
    // A folder named like a chromatogram cannot be opened as one.
    const QString locked = dir.filePath(QStringLiteral("locked.chr"));
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(!m->LoadChromFile(locked, false, true, false));
    QVERIFY(!m->OldChrom);
    QVERIFY(m->LoadChromFileName.isEmpty());
    QCOMPARE(m->Messages.size(), std::size_t(1));
    QCOMPARE(m->Messages[0].kind, TChromMessage::Error);
    QCOMPARE(m->Messages[0].Text,
             QStringLiteral("Невозможно открыть файл ") + locked +
                 QStringLiteral(" Возможно он используется другой программой (VantelorWin)"));
    m->AllowErrorMessages = false;
    QVERIFY(!m->LoadChromFile(locked, false, true, false));
    QVERIFY(m->Messages.empty());
}

// A second handle holds the file open read-write during the load. Afterwards the writer can still
// append and the file can be removed, which the test expects once the reader has released it.
void TestChromReader::fileHeldOpenForWriting()
{
    // The data system may still hold the file open for writing while it is read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.chr"));
    const ChromFileWriter w = makeStandardFile();
    QVERIFY(w.WriteTo(path));
    QFile writer(path);
    QVERIFY(writer.open(QIODevice::ReadWrite));
    auto m = newModule();
    QVERIFY(m->LoadChromFile(path, false, true, true));
    verifyAll(*m, w, false);
    // And the reader does not keep it.
    QVERIFY(writer.seek(writer.size()));
    QCOMPARE(writer.write("tail", 4), qint64(4));
    writer.close();
    QVERIFY(QFile::remove(path));
}

// The FIFO is created with owner-only read and write. Nothing ever writes to it, so a reader that
// tried to open it would block.
void TestChromReader::pipeNamedLikeAChromatogram()
{
#ifdef Q_OS_UNIX
    // Opening a pipe for reading would wait for a writer; it is refused as unopenable.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe.chr"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    auto m = newModule();
    QVERIFY(!m->LoadChromFile(path, false, true, true));
    QCOMPARE(m->Messages.size(), std::size_t(1));
    QVERIFY(m->Messages[0].Text.startsWith(QStringLiteral("Невозможно открыть файл ")));
#else
    QSKIP("no named pipes in the file system here");
#endif
}

// The name has a space, non-Latin letters and an unusual extension. LoadChromFileName keeps only
// the name, and LoadChromFilePath keeps the folder with a trailing '/'.
void TestChromReader::fileNameAndFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Проба 1.chr1"));
    QVERIFY(makeStandardFile().WriteTo(path));
    auto m = newModule();
    QVERIFY(m->LoadChromFile(path, false, true, true));
    QCOMPARE(m->LoadChromFileName, QStringLiteral("Проба 1.chr1"));
    QCOMPARE(m->LoadChromFilePath, dir.path() + QLatin1Char('/'));
}

void TestChromReader::generatedFolder()
{
    // The demonstration folder reads back with the values the generator meant, and a seed
    // gives the same files again.
    QTemporaryDir dir;
    // With this seed, each file's expected values come back through the files vector, and the
    // component looked up is the one set in options.
    fixtures::ChromFolderOptions options;
    options.Count = 12;
    options.Seed = 42;
    options.MinPoints = 200;
    options.MaxPoints = 400;
    options.CalibrationShare = 0.3;
    options.Component = QStringLiteral("Изоамилол");
    std::vector<fixtures::GeneratedChrom> files;
    QVERIFY(fixtures::GenerateChromFolder(dir.path(), options, &files));
    QCOMPARE(files.size(), std::size_t(12));
    auto m = newModule();
    double previous = 0;
    for (const auto &f : files) {
        QVERIFY(m->LoadChromFile(dir.filePath(f.FileName), false, true, false));
        QVERIFY(m->Chrom.dtDateTime() > previous);
        // dtDateTime counts days, so the difference times 1440 gives minutes. Files must be 3 to 9
        // minutes apart and in increasing order.
        const double minutes = (m->Chrom.dtDateTime() - previous) * 1440;
        QVERIFY(previous == 0 || (minutes >= 3 && minutes <= 9));
        previous = m->Chrom.dtDateTime();
        QCOMPARE(m->Chrom.dtDateTime(), f.DateTime);
        QCOMPARE(bool(m->Chrom.bStart_ContrGrad()), f.Calibration);
        QVERIFY(m->ComponentCount() >= 50 && m->ComponentCount() <= 80);
        QVERIFY(m->IdentCount() >= 30 && m->IdentCount() <= 60);
        QCOMPARE(m->Chrom.bNum_BasWrk(), std::uint8_t(2));
        for (int i = 0; i < m->ComponentCount(); ++i) {
            const auto points = m->methCOMPS[i].GradPointList.size();
            QVERIFY(points >= 1 && points <= 5);
        }
        // A missing value becomes -1, so it fails the comparison instead of passing silently.
        const auto value = [&](TChromValueKind k) {
            return m->FindComponentValue(options.Component, k).value_or(-1);
        };
        QCOMPARE(value(TChromValueKind::FirstConc), f.Conc1);
        QCOMPARE(value(TChromValueKind::SecondConc), f.Conc2);
        QCOMPARE(value(TChromValueKind::PeakArea), f.Area);
        QCOMPARE(value(TChromValueKind::PeakHeight), f.Height);
        QCOMPARE(value(TChromValueKind::RetTime), f.RetTime);
        QVERIFY(f.Conc1 > 0 && f.Area > 0 && f.Height > 0 && f.RetTime > 0);
    }
    // A new generator with the same options must produce, as its first file, bytes identical to
    // the first file on disk.
    fixtures::RealisticChromGenerator again(options);
    QFile first(dir.filePath(files[0].FileName));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(again.Next().Build(), first.readAll());
}

// Runs the tests without creating an application object; nothing here needs one.
QTEST_APPLESS_MAIN(TestChromReader)
#include "tst_chrom_reader.moc"
