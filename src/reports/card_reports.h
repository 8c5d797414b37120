#pragma once
// The card's report forms: the card report (mean, range and s cards), the spirit report and the
// gas report. Each form has its variables, its conclusion memo and its chart picture, filled
// from the card data module's last calculation, and is prepared into a report::Document that
// the preview, the printer and the exporters share.

#include "reports/report_builder.h"
#include "reports/report_model.h"
#include "reports/report_variables.h"

#include <QDateTime>

#include <functional>

class QWidget;
class TCardDataModule;
class TExportMod;

// What the main window lends the reports, so that the reports know nothing of its widgets.
struct TReportChartHooks
{
    // Renders the card's chart into an image of that size on that background. Unset: the
    // offscreen chart of the card (RenderCardChartImage).
    std::function<QImage(const QSize &size, const QColor &background)> RenderChart;
    // Hides (false) and shows again (true) the chart's current-subgroup marker.
    std::function<void(bool visible)> SetMarkerVisible;
    // Sets the on-screen chart's background (the spirit and gas reports switch it).
    std::function<void(const QColor &color)> SetChartBackground;
};

// One report form and what the program has put into it.
struct TReportTemplate
{
    QString Name;
    report::Variables Variables;
    QString ConclusionText; // the conclusion memo (Memo46, or Memo4 of the gas report)
    QImage Picture1;        // the chart picture
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
};

class TCardReports
{
public:
    static constexpr int ChartWidth = 680;
    static constexpr int ChartHeight = 400;

    explicit TCardReports(TCardDataModule &card);

    void setChartHooks(TReportChartHooks hooks) { m_hooks = std::move(hooks); }
    void setExportModule(TExportMod *exportMod) { m_exportMod = exportMod; }
    // The export name proposed for a card's report, without suffix.
    static QString ExportBaseName(const TCardDataModule &card);
    // The date and time printed in the page header and footer; unset: the time of preparation.
    void setReportTime(const QDateTime &time) { m_fixedTime = time; }

    // Entry points: prepare the form and show it in the preview window (true) or print it.
    // The marker of the chart is hidden while the report is prepared and shown again after.
    bool PreviewPrint(bool APreview, QWidget *parent = nullptr);
    bool VodkaPreviewPrint(bool APreview, QWidget *parent = nullptr); // the spirit card's
    bool GasPreviewPrint(bool APreview, QWidget *parent = nullptr);
    // The entry point that belongs to SourceData.CardType.
    bool PreviewPrintCard(bool APreview, QWidget *parent = nullptr);

    // Preparation without preview or print (command-line tool, tests, benchmarks).
    report::Document PrepareCardReport();
    report::Document PrepareSpiritReport();
    report::Document PrepareGasReport();
    report::Document PrepareReport(); // by SourceData.CardType

    // The form's steps.
    void PutChartIntoReport(TReportTemplate &target, const QColor &background);
    void FillCardReportVariables();
    void FillSpiritReportVariables(); // the variables of VodkaReport
    void FillGasReportVariables();
    void ApplyReportLayout();
    // Applies the column widths of the card report's table to one of its bands: ColumnWidth for
    // the measurement, X, R and S columns, the remaining width for the remark column; a column
    // of no width is hidden.
    void CardReportBeforePrint(report::Band &band) const;
    // Row variables of the form of the card type, for subgroup row s and measurement row m
    // (both from 0).
    void FillRowVariables(int s, int m);

    // Widths of the card report's table as the layout step left them.
    int ColumnWidth() const;
    bool TableIsWide() const { return m_tableWide; }
    double RemarkColumnWidth() const;
    // The chart's own background on screen: the button-face colour.
    static QColor ChartFace();

    TReportTemplate CardReport;
    TReportTemplate VodkaReport; // the spirit card's form
    TReportTemplate GasReport;

    // The uncertainty page even when the card has no uncertainty entries (shewhart-cli report
    // --uncertainty); otherwise the card's entries decide.
    bool ForceUncertaintyPage = false;
    // The card's change history as the last page (shewhart-cli report --history, the window's
    // "История изменений в отчёте").
    bool HistoryAppendix = false;

    // Row counts of the three user datasets.
    int SourceSetColumnCount = 6;    // "Исходные данные-измерения"
    int SourceSetSubGroupCount = 25; // "Исходные данные-подгруппы"
    int StandartDataSetCount = 1;    // "Стандартные значения"

private:
    void putChartOnWhite(TReportTemplate &target);
    bool previewOrPrint(const report::Document &doc, bool preview, QWidget *parent);
    void fillDateTime(report::Variables &vars) const;
    report::Band pageHeader(const report::Variables &vars, double width) const;
    report::Band pageFooter(const report::Variables &vars, double width) const;
    // The opening of the spirit and gas forms: the chart on white and the form's variables
    // (fillVariables), then a portrait page with its header and footer, the operator's row and
    // the card type heading. *width gets the printable width.
    report::Builder beginShortForm(TReportTemplate &form, void (TCardReports::*fillVariables)(),
                                   double *width);
    void fillCardRow(int s, int m);
    void fillSpiritRow(int s);
    void fillGasRow(int s);
    int subgroupEntry(int s) const;
    // The passport texts that the spirit and gas forms share.
    static void fillPassportVariables(report::Variables &v, const TCardDataModule &c);
    // The limits (LCL, CL, UCL and the warning limits LCLP, UCLP) every form shows.
    static void fillLimitVariables(report::Variables &v, const TCardDataModule &c);
    // A number of the card: its text as the card formats it, and the full value beside it.
    static void putNumber(report::Variables &v, const TCardDataModule &c, const QString &name,
                          double value);
    // A figure of the card as a whole, computed with its limits: a dash when they are not
    // (CalcMessage), never a number.
    static void putCardFigure(report::Variables &v, const TCardDataModule &c, const QString &name,
                              double value);
    // The table of the spirit and gas forms: the header row of the captions, then a row per
    // subgroup of the row variables named by columns. valueColumns name the columns of the
    // measured values 1, 2, …, whose cells are marked where a value was typed by hand.
    void addSubgroupTable(report::Builder &b, const report::Variables &v, const QString &headerBand,
                          const QString &rowBand, const QStringList &columns,
                          const QStringList &captions, const double *widths,
                          const QStringList &valueColumns, int fontPx = 0);
    // The end of the spirit and gas forms: the notes of the excluded subgroups, the chart and
    // the conclusion in memo memoName.
    void endShortForm(report::Builder &b, const TReportTemplate &form, const QString &memoName,
                      double width) const;

    TCardDataModule &m_card;
    TReportChartHooks m_hooks;
    TExportMod *m_exportMod = nullptr;
    std::optional<QDateTime> m_fixedTime;
    bool m_tableWide = false;
};
