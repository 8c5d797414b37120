#pragma once
// Which value of its component a card takes from a chromatogram.

#include "card/card_types.h"
#include "chrom/chrom_module.h"

// The value kind of value-kind index AConcIndex for a card of type ACardType. The gas card's
// list has no second concentration, so its indexes are shifted; unknown indexes and the card
// types above the gas card take the first concentration.
TChromValueKind ChromValueKind(TCardType ACardType, int AConcIndex);
