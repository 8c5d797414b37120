#pragma once
// The exporters of a prepared report. Each writes one file (the page images one per page) and
// returns false with a readable reason when it cannot.

#include "reports/export_settings.h"
#include "reports/report_model.h"

namespace report {

bool exportPdf(const Document &doc, const QString &fileName, const TPdfExportSettings &settings,
               QString *error);
bool exportHtml(const Document &doc, const QString &fileName, const THtmlExportSettings &settings,
                QString *error);
bool exportOdt(const Document &doc, const QString &fileName, const TOdtExportSettings &settings,
               QString *error);
bool exportXmlSpreadsheet(const Document &doc, const QString &fileName,
                          const TXmlSpreadsheetExportSettings &settings, QString *error);
bool exportXlsx(const Document &doc, const QString &fileName, const TXlsxExportSettings &settings,
                QString *error);
// format: "PNG", "JPEG", "BMP" or "TIFF". The first page goes to fileName, page n > 1 to the
// same name with "_n" before the suffix.
bool exportImages(const Document &doc, const QString &fileName, const char *format,
                  const TImageExportSettings &settings, QString *error,
                  QStringList *written = nullptr);
QString pageImageFileName(const QString &fileName, int pageNumber);

} // namespace report
