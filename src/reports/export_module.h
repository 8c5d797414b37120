#pragma once
// The export module: the formats a prepared report can be saved in from the preview window, with
// the stored settings of each.

#include "reports/export_settings.h"
#include "reports/report_model.h"

#include <optional>

enum class TExportFormat
{
    PDF,
    HTML,
    ODT,
    XLSX,
    XMLSpreadsheet,
    PNG,
    JPEG,
    BMP,
    TIFF
};

class TExportMod
{
public:
    TExportMod();

    // The formats offered, in menu order (the Excel workbook only when built with libxlsxwriter).
    QList<TExportFormat> Formats() const { return m_formats; }
    bool Offers(TExportFormat format) const { return m_formats.contains(format); }
    // The menu name of a format in the language of the report windows (1 Russian, 2 English).
    static QString FormatName(TExportFormat format, int langCode);
    static QString Suffix(TExportFormat format);
    // The format a file name's suffix asks for, if any is offered.
    std::optional<TExportFormat> FormatForFileName(const QString &fileName) const;
    // The name proposed in the export dialog: SuggestedPath with the format's suffix, or the
    // stored default name when no path is suggested.
    QString DefaultFileName(TExportFormat format) const;
    QString SuggestedPath; // a full path without suffix, e.g. the card's file without ".crd2"

    bool Export(const report::Document &doc, TExportFormat format, const QString &fileName,
                QString *error = nullptr) const;

    int LangCode = 1;

    TPdfExportSettings PDFExport;
    THtmlExportSettings HTMLExport;
    TOdtExportSettings ODTExport;
    TXlsxExportSettings XLSXExport;
    TXmlSpreadsheetExportSettings XMLExport;
    TImageExportSettings ImageExport;

private:
    QList<TExportFormat> m_formats;
};
