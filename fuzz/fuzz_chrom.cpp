// libFuzzer target: any bytes as a chromatogram file. The reader must stay inside its tables and
// buffers whatever the bytes say, read the same through a device as from memory, and keep every
// growable list within what the file holds.

#include "chrom/chrom_module.h"

#include <QBuffer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Both modules see the same inputs in the same order, so what earlier inputs left in their
// tables is the same too.
TChromModule &fromMemory()
{
    static TChromModule m;
    return m;
}

TChromModule &fromDevice()
{
    static TChromModule m;
    return m;
}

} // namespace

// A broken promise stops the run with the condition, so that the saved input tells what broke.
#define check(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz_chrom: %s (line %d)\n", #cond, __LINE__);                   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The last byte chooses what is asked for, so that every path is reached.
    const std::uint8_t mode = size > 0 ? data[size - 1] : 0;
    const bool signal = mode & 1;
    const bool method = !(mode & 2);
    const bool oldMessage = mode & 4;

    TChromModule &a = fromMemory();
    TChromModule &b = fromDevice();
    const bool answerA = a.LoadChromFromBytes(bytes, signal, method, oldMessage);
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    const bool answerB = b.LoadChromFromStream(&device, signal, method, oldMessage);

    check(answerA == answerB && a.OldChrom == b.OldChrom && a.BadChrom == b.BadChrom);
    check(a.Chrom.Bytes == b.Chrom.Bytes && a.method.Bytes == b.method.Bytes);
    check(a.CalcInfo == b.CalcInfo && a.ChromJournal.size() == b.ChromJournal.size());
    check(a.CalcInfo.size() <= TChromModule::MaxCalcInfo);
    // Lists not sized by this file keep what an earlier one left: none outgrows the largest.
    static std::size_t largest = 0;
    largest = std::max(largest, size);
    check(a.ChromJournal.size() <= largest + 5);
    for (int ch = 0; ch < TChromModule::MaxChannels; ++ch)
        check(a.Signal[ch] == b.Signal[ch] && a.Signal[ch].size() <= largest);
    for (int i = 0; i < a.ComponentCount(); ++i)
        check(a.methCOMPS[i].GradPointList.size() <= largest);

    // Everything the rest of the program asks after a read, with every name the file has.
    const QStringList names = a.ComponentNames();
    check(names == b.ComponentNames());
    check(a.ConcName1() == b.ConcName1() && a.ConcName2() == b.ConcName2());
    check(a.GetChromPeakCount() == b.GetChromPeakCount());
    for (int i = 0; i < a.IdentCount(); ++i) {
        check(a.ChromIdent[i].Bytes == b.ChromIdent[i].Bytes);
        const INFORM_PEAK *peak = a.IdentPeak(i);
        if (peak)
            check(peak->Bytes == b.IdentPeak(i)->Bytes);
    }
    constexpr std::array kinds = {TChromValueKind::FirstConc, TChromValueKind::SecondConc,
                                  TChromValueKind::PeakArea, TChromValueKind::PeakHeight,
                                  TChromValueKind::RetTime};
    // A few names are enough: a file at the capacities has a thousand.
    for (qsizetype n = 0; n < std::min<qsizetype>(names.size(), 8); ++n)
        for (TChromValueKind kind : kinds) {
            const QString &name = names.at(n);
            const auto va = a.FindComponentValue(name, kind);
            const auto vb = b.FindComponentValue(name, kind);
            check(va.has_value() == vb.has_value());
            if (va)
                check(std::memcmp(&*va, &*vb, sizeof(double)) == 0);
        }
    return 0;
}
