#pragma once
// The change history as an appendix of the card's report forms: a page of its own with every
// record, oldest first (the report reads as a log), when the analyst asks for it.

#include "reports/report_builder.h"

class TCardDataModule;

namespace report::forms {

// Starts a new page with the card's change history when `wanted` and the card has one.
void addHistoryPage(Builder &builder, const TCardDataModule &card, double pageWidth, bool wanted);

} // namespace report::forms
