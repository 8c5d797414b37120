// Values taken from the chromatogram read last, and the name of the card's value kind.

#include "card/card_data_module.h"
#include "card/card_value_kind.h"
#include "chrom/chrom_module.h"
#include "chrom/language_lines.h"

TChromValueKind ChromValueKind(TCardType ACardType, int AConcIndex)
{
    using K = TChromValueKind;
    switch (ACardType) {
    case TCardType::cardttypeX:
    case TCardType::cardttypeR:
    case TCardType::cardttypeS:
    case TCardType::cardttypeRSpirt: {
        static constexpr K kinds[] = {K::FirstConc, K::SecondConc, K::PeakArea, K::PeakHeight,
                                      K::RetTime};
        return AConcIndex >= 0 && AConcIndex < 5 ? kinds[AConcIndex] : K::FirstConc;
    }
    case TCardType::cardttypeXGas: {
        static constexpr K kinds[] = {K::FirstConc, K::PeakArea, K::PeakHeight, K::RetTime,
                                      K::FirstConc};
        return AConcIndex >= 0 && AConcIndex < 5 ? kinds[AConcIndex] : K::FirstConc;
    }
    default:
        return K::FirstConc;
    }
}

double TCardDataModule::GetComponentConc(const QString &ACompName, int AConcIndex) const
{
    if (!Chrom)
        return 0;
    return Chrom->FindComponentValue(ACompName, ChromValueKind(SourceData.CardType, AConcIndex))
        .value_or(0.0);
}

QString TCardDataModule::GetConcName() const
{
    if (PaspData.ConcIndex < 0)
        return {};
    // Lines break at CR LF, CR or LF, as the card dialog may have stored either.
    const QStringList lines = SplitTextLines(PaspData.ConcList);
    if (PaspData.ConcIndex >= lines.size())
        return {};
    return lines.at(PaspData.ConcIndex);
}
