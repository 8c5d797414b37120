#pragma once
// The stored settings of the export filters, as far as our exporters have the same options.

#include <QString>

// Common to every filter.
struct TExportCommon
{
    bool UseFileCache = true;
    bool ShowProgress = true;
    bool OverwritePrompt = false;
    bool DataOnly = false;
    QString FileName = QStringLiteral("1");
};

struct TPdfExportSettings : TExportCommon
{
    bool Compressed = false; // Qt always compresses its page streams; kept for the record
    bool EmbeddedFonts = true;
    bool Background = false;
    int Quality = 95;
    QString Author = QStringLiteral("FastReport");
    QString Subject = QStringLiteral("FastReport PDF export");
};

struct THtmlExportSettings : TExportCommon
{
    bool FixedWidth = true;
    bool Background = true;
    bool Centered = false;
    bool EmptyLines = true;
    QString PictureType = QStringLiteral("PNG");
};

struct TXmlSpreadsheetExportSettings : TExportCommon
{
    bool ExportPageBreaks = false;
    bool Wysiwyg = false;
    bool Background = true;
    bool EmptyLines = false;
    bool SuppressPageHeadersFooters = true;
    int RowsCount = 0;
    QString Creator = QStringLiteral("VantelorWin");
};

// The Excel workbook written directly (the BIFF filter's options carried over to .xlsx).
struct TXlsxExportSettings : TExportCommon
{
    bool SingleSheet = true;
    double RowHeightScale = 1.0;
    bool FitPages = true;
    bool Pictures = true;
    bool SuppressPageHeadersFooters = true;
    QString Revision = QStringLiteral("1.0");
};

struct TOdtExportSettings : TExportCommon
{
    TOdtExportSettings() { FileName.clear(); }
    QString PictureType = QStringLiteral("PNG");
    bool Background = true;
    QString Creator = QStringLiteral("FastReport");
    QString Language = QStringLiteral("en");
    bool SuppressPageHeadersFooters = false;
};

struct TImageExportSettings : TExportCommon
{
    int Resolution = 96; // dots per inch of the page images
    int JpegQuality = 90;
};
