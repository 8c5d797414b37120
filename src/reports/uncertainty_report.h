#pragma once
// The uncertainty page of the card's report forms: the control values and the subgroups they
// came from, the analyst's entries, the budget with the components' shares, U, and what the
// handbooks ask more of. Printed when the card has uncertainty entries or the analyst asks for
// it (TUncertaintyInput::WantsReportPage), or when forced (the tool's --uncertainty).

#include "reports/report_builder.h"

class TCardDataModule;

namespace report::forms {

// Starts a new page with the card's uncertainty when the card wants it or `force` is set.
void addUncertaintyPage(Builder &builder, const TCardDataModule &card, double pageWidth,
                        bool force = false);

} // namespace report::forms
