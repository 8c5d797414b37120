#pragma once
// The report of the card overview: one row per card, worst first, with its state (text on its
// colour), a small chart of the last values and the row's figures; landscape A4, the table
// header repeated on every page. The window "Обзор карт" and `shewhart-cli status -o` write it
// through the exporters (TExportMod).

#include "card/card_overview.h"
#include "reports/report_model.h"

#include <QDateTime>

#include <vector>

namespace report {

Document OverviewReport(const std::vector<TOverviewRow> &ARows, const QDateTime &AWhen);

} // namespace report
