// What the rest of the program takes from the chromatogram read last: the method's component
// names and one value of one component.

#include "chrom/chrom_module.h"
#include "chrom/latin_text.h"

#include <algorithm>

namespace {

// A text without the blanks and control characters (codes up to 32) around it.
QByteArrayView trimmedBytes(QByteArrayView AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ')
        --last;
    return AText.sliced(first, last - first);
}

} // namespace

int TChromModule::ComponentCount() const
{
    return std::clamp(method.iMax_Comp(), 0, MaxComps);
}

QString TChromModule::ComponentName(int i) const
{
    if (i < 0 || i >= ComponentCount())
        return {};
    // The code page is single-byte, so trimming bytes up to 32 trims the same characters.
    return DecodeChromText(trimmedBytes(methCOMPS[i].CompInfo.szComp_Name()));
}

QStringList TChromModule::ComponentNames() const
{
    QStringList names;
    const int n = ComponentCount();
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names.append(ComponentName(i));
    return names;
}

int TChromModule::IdentCount() const
{
    return static_cast<int>(std::clamp<qint64>(qint64(Chrom.iChrom_Ident()) + 1, 0, MaxIdents));
}

const INFORM_PEAK *TChromModule::IdentPeak(int i) const
{
    if (i < 0 || i >= IdentCount())
        return nullptr;
    const int p = ChromIdent[i].iPeak();
    if (p < 0 || p >= std::min(GetChromPeakCount(), int(MaxPeaks)))
        return nullptr;
    return &ChromPeak[p];
}

std::optional<double> TChromModule::FindComponentValue(const QString &AName,
                                                       TChromValueKind AKind) const
{
    // Blanks around a card's component name (typed by hand, or kept in an old card) are not
    // part of the name the chromatograms carry.
    const QString name = AName.trimmed();
    const int idents = IdentCount();
    const int comps = ComponentCount();
    for (int i = 0; i < idents; ++i) {
        const TChromIdent &result = ChromIdent[i];
        const int c = result.iComp();
        if (c < 0 || c >= comps)
            continue;
        // One byte is one character in the code page: a name of another length cannot match,
        // so most names are passed over without being decoded.
        const QByteArrayView raw = trimmedBytes(methCOMPS[c].CompInfo.szComp_Name());
        if (raw.size() != name.size() || !SameTextLatin(DecodeChromText(raw), name))
            continue;
        switch (AKind) {
        case TChromValueKind::FirstConc:
            return result.dConc1();
        case TChromValueKind::SecondConc:
            return result.dConc2();
        case TChromValueKind::PeakArea:
        case TChromValueKind::PeakHeight:
        case TChromValueKind::RetTime:
            break;
        }
        const INFORM_PEAK *peak = IdentPeak(i);
        if (!peak)
            continue;
        switch (AKind) {
        case TChromValueKind::PeakArea:
            return peak->dArea();
        case TChromValueKind::PeakHeight:
            return peak->dHeight();
        default:
            return peak->dRetime();
        }
    }
    return std::nullopt;
}
