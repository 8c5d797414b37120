// The report entry points, the chart picture and what the three forms share.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "chart/chart_image.h"
#include "reports/export_module.h"
#include "reports/history_report.h"
#include "reports/report_forms.h"
#include "reports/report_preview.h"
#include "reports/uncertainty_report.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

using report::FmF;
using report::QuoteReportText;

namespace {

// The locale's long time format without the time zone, as a clock shows it.
QString longTimeFormat(const QLocale &locale)
{
    // Qt's "t" specifier is the time zone, so removing it and trimming turns a format such as
    // "HH:mm:ss t" into "HH:mm:ss".
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

// The module is held by reference, so it must outlive these reports; every form reads its last
// calculation from it.
TCardReports::TCardReports(TCardDataModule &card) : m_card(card)
{
    CardReport.Name = QStringLiteral("CardReport");
    VodkaReport.Name = QStringLiteral("VodkaReport");
    GasReport.Name = QStringLiteral("GasReport");
}

void TCardReports::PutChartIntoReport(TReportTemplate &target, const QColor &background)
{
    const QSize size(ChartWidth, ChartHeight);
    // The main window's renderer is used when it lends one; otherwise the card is charted
    // offscreen at the same ChartWidth × ChartHeight.
    QImage picture = m_hooks.RenderChart ? m_hooks.RenderChart(size, background)
                                         : RenderCardChartImage(m_card, size, background);
    // The picture lies on white, whatever the chart leaves transparent.
    QImage onWhite(size, QImage::Format_RGB32);
    // The white fill happens before drawing, so the report gets a white ChartWidth × ChartHeight
    // picture even when no chart is drawn.
    onWhite.fill(Qt::white);
    if (!picture.isNull()) {
        QPainter p(&onWhite);
        // Drawing into the full target rectangle scales a picture of another size to fit.
        p.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    target.Picture1 = onWhite;
}

void TCardReports::fillDateTime(report::Variables &vars) const
{
    // A time fixed by setReportTime gives the same header and footer on every run; otherwise each
    // preparation stamps its own moment.
    const QDateTime now = m_fixedTime.value_or(QDateTime::currentDateTime());
    const QLocale &locale = m_card.DateLocale;
    const QString date = QuoteReportText(locale.toString(now.date(), QLocale::ShortFormat));
    const QString time = QuoteReportText(locale.toString(now.time(), longTimeFormat(locale)));
    // Both spellings are set because the page header expands [DATE] and [TIME] while the footer
    // expands [Date] and [Time].
    vars.set(QStringLiteral("DATE"), date);
    vars.set(QStringLiteral("Date"), date);
    vars.set(QStringLiteral("TIME"), time);
    vars.set(QStringLiteral("Time"), time);
}

report::Band TCardReports::pageHeader(const report::Variables &vars, double width) const
{
    using namespace report;
    Band b;
    b.name = QStringLiteral("PageHeader");
    b.height = 30;
    // The grey strip is at least 694 wide, so on a narrower page it overhangs; with width 523 the
    // strip is 694 and the page cell starts at 534.
    const double strip = std::max(694.0, width);
    Cell g;
    g.kind = CellKind::Gradient;
    g.width = strip;
    g.height = 26;
    g.stretch = false;
    g.gradientFrom = QColor(160, 160, 160);
    g.gradientTo = Qt::white;
    b.cells << g;
    Cell title = forms::textCell(QStringLiteral("ReportTitle"), 2, 0,
                                 QStringLiteral("Карты Шухарта"), Style::None);
    title.fontPx = 19;
    title.bold = true;
    title.autoWidth = true;
    title.height = 26;
    title.stretch = false;
    b.cells << title;
    // Only the date and time are expanded here.
    Cell when = forms::textCell(QStringLiteral("ReportDate"), 200, 300,
                                vars.expand(QStringLiteral("Дата:  [DATE]        Время:  [TIME]")),
                                Style::None);
    when.fontPx = 13;
    when.bold = true;
    when.wordWrap = false;
    when.height = 26;
    when.stretch = false;
    b.cells << when;
    // [PAGE#] and [TOTALPAGES] stay unexpanded in this text.
    Cell page = forms::textCell(QStringLiteral("ReportPage"), strip - 160, 156,
                                QStringLiteral("стр.[PAGE#]/[TOTALPAGES]"), Style::None,
                                Qt::AlignRight | Qt::AlignVCenter);
    page.fontPx = 13;
    page.bold = true;
    page.wordWrap = false;
    page.height = 26;
    page.stretch = false;
    b.cells << page;
    return b;
}

report::Builder TCardReports::beginShortForm(TReportTemplate &form,
                                             void (TCardReports::*fillVariables)(), double *width)
{
    using namespace report;
    // The chart is pictured first, while the hooks have switched the on-screen chart to white.
    putChartOnWhite(form);
    (this->*fillVariables)();
    Variables &vars = form.Variables;
    fillDateTime(vars);
    // The clamp keeps the row count between 0 and MaxSubGroups; a negative count gives an empty
    // table. addSubgroupTable loops over this count.
    SourceSetSubGroupCount = std::clamp(m_card.CalcData.SubGroupCount, 0, MaxSubGroups);
    form.Orientation = QPageLayout::Portrait;
    const PageSetup setup;
    *width = setup.printableWidth();
    Builder b(setup, QStringLiteral("Карты Шухарта"));
    b.setPageHeader(pageHeader(vars, *width));
    b.setPageFooter(pageFooter(vars, *width));
    b.addBand(forms::labelValueRow(QStringLiteral("Passport"), QStringLiteral("Оператор"), 200,
                                   QStringLiteral("Operator"),
                                   vars.value(QStringLiteral("Operator")), 480.9));
    b.addBand(forms::heading(QStringLiteral("CardType"),
                             vars.expand(QStringLiteral("Тип карты: [CardType]")), *width));
    return b;
}

void TCardReports::fillPassportVariables(report::Variables &v, const TCardDataModule &c)
{
    // The stored card type is decoded to its text before quoting.
    v.set(QStringLiteral("CardType"),
          QuoteReportText(TCardDataModule::DecodeCardType(c.SourceData.CardType)));
    v.set(QStringLiteral("Metod"), QuoteReportText(c.PaspData.PaspMethod));
    v.set(QStringLiteral("Operator"), QuoteReportText(c.PaspData.PaspOperator));
    v.set(QStringLiteral("Period"), QuoteReportText(c.PaspData.PaspPeriod));
    v.set(QStringLiteral("Param"), QuoteReportText(c.GetPaspParametrString()));
    v.set(QStringLiteral("Org"), QuoteReportText(c.PaspData.PaspLaboratory));
    v.set(QStringLiteral("Factor"), QuoteReportText(c.PaspData.PaspChangeFactors));
}

void TCardReports::putNumber(report::Variables &v, const TCardDataModule &c, const QString &name,
                             double value)
{
    v.setNumber(name, FmF(c, value), value);
}

void TCardReports::putCardFigure(report::Variables &v, const TCardDataModule &c,
                                 const QString &name, double value)
{
    // An empty CalcMessage means the limits were computed; any message turns every such figure
    // into a dash.
    if (c.CalcMessage.isEmpty())
        putNumber(v, c, name, value);
    else
        v.set(name, QuoteReportText(QStringLiteral("—")));
}

void TCardReports::fillLimitVariables(report::Variables &v, const TCardDataModule &c)
{
    putCardFigure(v, c, QStringLiteral("LCL"), c.LCL);
    putCardFigure(v, c, QStringLiteral("CL"), c.CL);
    putCardFigure(v, c, QStringLiteral("UCL"), c.UCL);
    putCardFigure(v, c, QStringLiteral("LCLP"), c.LCL_P);
    putCardFigure(v, c, QStringLiteral("UCLP"), c.UCL_P);
}

void TCardReports::addSubgroupTable(report::Builder &b, const report::Variables &v,
                                    const QString &headerBand, const QString &rowBand,
                                    const QStringList &columns, const QStringList &captions,
                                    const double *widths, const QStringList &valueColumns,
                                    int fontPx)
{
    using namespace report;
    // The count comes from columns alone, so captions and widths must have at least as many
    // entries.
    const int count = int(columns.size());
    b.beginTable(forms::columnsRow(headerBand, widths, count, columns, captions, Style::ValueHeader,
                                   fontPx));
    for (int s = 0; s < SourceSetSubGroupCount; ++s) {
        // The row texts are read from v right after this call, so v has to be the variables it
        // fills for subgroup s.
        FillRowVariables(s, 0);
        QStringList texts;
        for (const QString &name : columns)
            texts << v.value(name);
        Band row = forms::columnsRow(rowBand, widths, count, columns, texts, Style::Value, fontPx);
        forms::attachNumbers(row, v);
        for (Cell &cell : row.cells) {
            // The position in valueColumns gives the measured value's number. The second value
            // column has j = 1, so value 2 of the subgroup is checked.
            const qsizetype j = valueColumns.indexOf(cell.name);
            // Row s is 0-based, and subgroupEntry turns it into the 1-based entry of the card.
            if (j >= 0 && forms::isHandValue(m_card, subgroupEntry(s), int(j) + 1))
                forms::markHandValue(cell);
        }
        b.addBand(row);
    }
    b.endTable();
}

void TCardReports::endShortForm(report::Builder &b, const TReportTemplate &form,
                                const QString &memoName, double width) const
{
    using namespace report;
    // The order is the page order: the exclusion notes and rules, then the chart and the
    // conclusion, then the optional uncertainty and history pages last.
    forms::addExcludeNotes(b, m_card, width);
    forms::addRulesAndStages(b, m_card, width);
    b.addBand(forms::pictureBand(form.Picture1, ChartWidth, ChartHeight));
    forms::addConclusion(b, QStringLiteral("Заключение:"), memoName, form.ConclusionText, width);
    forms::addUncertaintyPage(b, m_card, width, ForceUncertaintyPage);
    forms::addHistoryPage(b, m_card, width, HistoryAppendix);
}

report::Band TCardReports::pageFooter(const report::Variables &vars, double width) const
{
    using namespace report;
    Band b;
    b.name = QStringLiteral("PageFooter");
    b.height = 18;
    // The footer cell spans the whole printable width and is right-aligned, so the date, time and
    // page number sit at the right edge.
    Cell c = forms::textCell(
        QStringLiteral("Footer"), 0, width,
        vars.expand(QStringLiteral(" [Date]    [Time]              [PAGE#]/[TOTALPAGES]")),
        Style::None, Qt::AlignRight | Qt::AlignVCenter);
    c.bold = true;
    c.fill = QColor(192, 192, 192);
    c.wordWrap = false;
    b.cells << c;
    return b;
}

int TCardReports::subgroupEntry(int s) const
{
    // Entries are 1-based and capped: s = 0 gives 1, and any s at or past MaxSubGroups gives
    // MaxSubGroups.
    return std::clamp(s + 1, 1, MaxSubGroups);
}

void TCardReports::FillRowVariables(int s, int m)
{
    // The X, R and S cards share one filler that also takes the measurement row m. The spirit and
    // gas fillers ignore m, and any other type fills nothing, so the previous row's values stay.
    switch (m_card.SourceData.CardType) {
    case TCardType::cardttypeX:
    case TCardType::cardttypeR:
    case TCardType::cardttypeS:
        fillCardRow(s, m);
        break;
    case TCardType::cardttypeRSpirt:
        fillSpiritRow(s);
        break;
    case TCardType::cardttypeXGas:
        fillGasRow(s);
        break;
    default:
        break;
    }
}

QString TCardReports::ExportBaseName(const TCardDataModule &card)
{
    // Beside the card, named as the card; a card without a file: its parameter in the home folder.
    if (!card.Settings.LastCardFileName.isEmpty()) {
        const QFileInfo file(card.Settings.LastCardFileName);
        // completeBaseName drops only the last suffix, so "/data/a.b.crd" gives "/data/a.b", and
        // the exporter adds its own suffix.
        return file.absoluteDir().filePath(file.completeBaseName());
    }
    QString name = card.GetPaspParametrString().simplified();
    // These are the characters Windows forbids in file names; each becomes "_", so "pH 5/7" gives
    // "pH 5_7".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    // An empty name or one starting with a dot (a hidden or relative-looking name) falls back to
    // "Карта".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Карта");
    return QDir::home().filePath(name);
}

report::Document TCardReports::PrepareReport()
{
    // The default branch covers the X, R and S cards and any other type.
    switch (m_card.SourceData.CardType) {
    case TCardType::cardttypeRSpirt:
        return PrepareSpiritReport();
    case TCardType::cardttypeXGas:
        return PrepareGasReport();
    default:
        return PrepareCardReport();
    }
}

bool TCardReports::previewOrPrint(const report::Document &doc, bool preview, QWidget *parent)
{
    if (preview) {
        // The suggested export path is set only for the preview, where an export module can be
        // chosen, and only when one is attached.
        if (m_exportMod)
            m_exportMod->SuggestedPath = ExportBaseName(m_card);
        return ShowReportPreview(doc, m_exportMod, parent);
    }
    return PrintReport(doc, parent);
}

bool TCardReports::PreviewPrint(bool APreview, QWidget *parent)
{
    // The marker is hidden before the chart is pictured, so it stays out of the report, and shown
    // again whatever previewOrPrint returns.
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(false);
    // This entry point always prepares the card report; PreviewPrintCard picks the entry point by
    // card type.
    const report::Document doc = PrepareCardReport();
    const bool ok = previewOrPrint(doc, APreview, parent);
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(true);
    return ok;
}

bool TCardReports::VodkaPreviewPrint(bool APreview, QWidget *parent)
{
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(false);
    const report::Document doc = PrepareSpiritReport();
    const bool ok = previewOrPrint(doc, APreview, parent);
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(true);
    return ok;
}

bool TCardReports::GasPreviewPrint(bool APreview, QWidget *parent)
{
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(false);
    const report::Document doc = PrepareGasReport();
    const bool ok = previewOrPrint(doc, APreview, parent);
    if (m_hooks.SetMarkerVisible)
        m_hooks.SetMarkerVisible(true);
    return ok;
}

bool TCardReports::PreviewPrintCard(bool APreview, QWidget *parent)
{
    switch (m_card.SourceData.CardType) {
    case TCardType::cardttypeRSpirt:
        return VodkaPreviewPrint(APreview, parent);
    case TCardType::cardttypeXGas:
        return GasPreviewPrint(APreview, parent);
    default:
        return PreviewPrint(APreview, parent);
    }
}

// The spirit and gas reports picture the chart on white and leave the on-screen chart with the
// button-face background.
void TCardReports::putChartOnWhite(TReportTemplate &target)
{
    // The on-screen chart is switched to white only for the render, then set back to the button
    // face.
    if (m_hooks.SetChartBackground)
        m_hooks.SetChartBackground(Qt::white);
    PutChartIntoReport(target, Qt::white);
    if (m_hooks.SetChartBackground)
        m_hooks.SetChartBackground(ChartFace());
}

QColor TCardReports::ChartFace()
{
    // The colour is read from the application palette each time, so it follows a palette change.
    return QGuiApplication::palette().color(QPalette::Button);
}
