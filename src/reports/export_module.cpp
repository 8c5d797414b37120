/*
 * Holds the formats a report can be exported to and the settings of each, gives their menu names
 * and file suffixes, and dispatches Export to the exporter functions. The list built in the
 * constructor fixes the menu order and is what Offers and FormatForFileName check. The workbook
 * format is in it only when SHEWHART_HAVE_XLSXWRITER is defined, and Export checks Offers first,
 * so that format fails with a message in a build without it.
 */
#include "reports/export_module.h"

#include "reports/export_formats.h"

#include <QFileInfo>

TExportMod::TExportMod()
{
    // The menu order: PDF, HTML, ODT, the workbook when built in, the XML spreadsheet, then the
    // four image formats.
    m_formats = {TExportFormat::PDF, TExportFormat::HTML, TExportFormat::ODT};
#ifdef SHEWHART_HAVE_XLSXWRITER
    m_formats << TExportFormat::XLSX;
#endif
    m_formats << TExportFormat::XMLSpreadsheet << TExportFormat::PNG << TExportFormat::JPEG
              << TExportFormat::BMP << TExportFormat::TIFF;
}

QString TExportMod::FormatName(TExportFormat format, int langCode)
{
    // Only 2 gives English; 1 and every other code give Russian.
    const bool en = langCode == 2;
    switch (format) {
    case TExportFormat::PDF:
        return en ? QStringLiteral("PDF file") : QStringLiteral("Файл PDF");
    case TExportFormat::HTML:
        return en ? QStringLiteral("HTML file") : QStringLiteral("Файл HTML");
    case TExportFormat::ODT:
        return en ? QStringLiteral("OpenDocument text") : QStringLiteral("Текст OpenDocument");
    case TExportFormat::XLSX:
        return en ? QStringLiteral("Excel workbook") : QStringLiteral("Книга Excel");
    case TExportFormat::XMLSpreadsheet:
        return en ? QStringLiteral("Excel XML spreadsheet") : QStringLiteral("Таблица Excel XML");
    case TExportFormat::PNG:
        return en ? QStringLiteral("PNG image") : QStringLiteral("Рисунок PNG");
    case TExportFormat::JPEG:
        return en ? QStringLiteral("JPEG image") : QStringLiteral("Рисунок JPEG");
    case TExportFormat::BMP:
        return en ? QStringLiteral("BMP image") : QStringLiteral("Рисунок BMP");
    case TExportFormat::TIFF:
        return en ? QStringLiteral("TIFF image") : QStringLiteral("Рисунок TIFF");
    }
    // Reached only for a value outside the enumerators; the name is then empty.
    return {};
}

QString TExportMod::Suffix(TExportFormat format)
{
    switch (format) {
    case TExportFormat::PDF:
        return QStringLiteral("pdf");
    case TExportFormat::HTML:
        return QStringLiteral("html");
    case TExportFormat::ODT:
        return QStringLiteral("odt");
    case TExportFormat::XLSX:
        return QStringLiteral("xlsx");
    case TExportFormat::XMLSpreadsheet:
        return QStringLiteral("xml");
    case TExportFormat::PNG:
        return QStringLiteral("png");
    case TExportFormat::JPEG:
        return QStringLiteral("jpg");
    case TExportFormat::BMP:
        return QStringLiteral("bmp");
    case TExportFormat::TIFF:
        return QStringLiteral("tif");
    }
    return {};
}

std::optional<TExportFormat> TExportMod::FormatForFileName(const QString &fileName) const
{
    // Lower-cased, so "REPORT.PDF" asks for PDF; only the text after the last dot counts, so
    // "a.tar.xml" asks for the XML spreadsheet. A name without a suffix gives nullopt.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (TExportFormat f : m_formats)
        if (Suffix(f) == suffix)
            return f;
    // Long and short spellings that Suffix does not produce are also accepted.
    if (suffix == QLatin1String("htm"))
        return TExportFormat::HTML;
    if (suffix == QLatin1String("jpeg"))
        return TExportFormat::JPEG;
    if (suffix == QLatin1String("tiff"))
        return TExportFormat::TIFF;
    return std::nullopt;
}

QString TExportMod::DefaultFileName(TExportFormat format) const
{
    // SuggestedPath wins for every format; without it ODT gets "report" and all other formats
    // PDFExport.FileName, so a JPEG export is proposed as PDFExport.FileName + ".jpg".
    const QString base = !SuggestedPath.isEmpty()       ? SuggestedPath
                         : format == TExportFormat::ODT ? QStringLiteral("report")
                                                        : PDFExport.FileName;
    return base + QLatin1Char('.') + Suffix(format);
}

bool TExportMod::Export(const report::Document &doc, TExportFormat format, const QString &fileName,
                        QString *error) const
{
    // error may be null; it is set only when the format is not offered or an exporter sets it.
    if (!Offers(format)) {
        if (error)
            *error = QStringLiteral("Формат не поддерживается: ") + Suffix(format);
        return false;
    }
    switch (format) {
    case TExportFormat::PDF:
        return report::exportPdf(doc, fileName, PDFExport, error);
    case TExportFormat::HTML:
        return report::exportHtml(doc, fileName, HTMLExport, error);
    case TExportFormat::ODT:
        return report::exportOdt(doc, fileName, ODTExport, error);
    case TExportFormat::XLSX:
        return report::exportXlsx(doc, fileName, XLSXExport, error);
    case TExportFormat::XMLSpreadsheet:
        return report::exportXmlSpreadsheet(doc, fileName, XMLExport, error);
    case TExportFormat::PNG:
        // No list of written files is passed, so the names of pages after the first are not
        // returned to the caller.
        return report::exportImages(doc, fileName, "PNG", ImageExport, error);
    case TExportFormat::JPEG:
        return report::exportImages(doc, fileName, "JPEG", ImageExport, error);
    case TExportFormat::BMP:
        return report::exportImages(doc, fileName, "BMP", ImageExport, error);
    case TExportFormat::TIFF:
        return report::exportImages(doc, fileName, "TIFF", ImageExport, error);
    }
    // Reached only for a value outside the enumerators.
    return false;
}
