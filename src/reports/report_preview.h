#pragma once
// The preview window and printing of a prepared report. The preview is Qt's print preview (its
// texts follow the language of Qt's translations) with an export menu of our formats added to
// its tool bar.

#include "reports/report_model.h"

class QWidget;
class QPrinter;
class TExportMod;

// Shows the report modally; exportMod may be null (no export menu). Returns true once shown.
bool ShowReportPreview(const report::Document &doc, const TExportMod *exportMod, QWidget *parent);
// Asks for the printer in the print dialog and prints; false when cancelled or failed.
bool PrintReport(const report::Document &doc, QWidget *parent);
// Sets a printer up for the report's page (A4, orientation, the whole sheet as paint area).
void SetUpPrinter(QPrinter &printer, const report::Document &doc);
