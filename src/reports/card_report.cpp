// The card report of the mean, range and s cards: passport, legend, card type, the cross table
// of the measurements, the standard values, the limits, the chart and the conclusion.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "card/special_causes.h"
#include "reports/history_report.h"
#include "reports/report_forms.h"
#include "reports/uncertainty_report.h"

using namespace report;
using report::forms::labelValueRow;
using report::forms::textCell;

namespace {

// Width of the label column in the legend rows and in the standard-value and limit rows; the
// right-hand legend cell starts at this offset.
constexpr double LabelWidth = 300;
constexpr double ValueWidth = 123;
// The passport rows use their own, wider label and value widths, passed to labelValueRow.
constexpr double PaspLabelWidth = 200;
constexpr double PaspValueWidth = 480.9;
// Width of the "№" column at the left of the table. Its cells are named NHeader, NValue and
// NFooter, which CardReportBeforePrint does not resize, so they keep this width.
constexpr double NumberWidth = 30;

const Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// Takes the cell by value and returns a bold copy. Used for the per-subgroup X, R and S cells and
// for the GX, GR and GS totals.
Cell boldCell(Cell c)
{
    c.bold = true;
    return c;
}

} // namespace

// Returns the width that ApplyReportLayout last stored in the card's settings.
int TCardReports::ColumnWidth() const
{
    return m_card.Settings.ColumnWidth;
}

// The remark column gets what is left of a 1000-wide (wide table) or 650-wide row after the
// measurement columns plus X, R and S. For example, 6 measurements with ColumnWidth 68 give 9*68 =
// 612, so 1000-612 = 388. A result of zero or less makes CardReportBeforePrint hide the remark
// cells.
double TCardReports::RemarkColumnWidth() const
{
    const int tableWidth = (m_card.SourceData.MeasureCount + 3) * m_card.Settings.ColumnWidth;
    return (m_tableWide ? 1000 : 650) - tableWidth;
}

// Writes into the card's own settings: ColumnWidth = 7*FloatFormat + 40, so FloatFormat 4 gives
// 68. The table counts as wide when (MeasureCount+3)*ColumnWidth exceeds 500, which also switches
// the page to landscape. It must run before ColumnWidth or RemarkColumnWidth are read for the
// table.
void TCardReports::ApplyReportLayout()
{
    m_card.Settings.ColumnWidth = 7 * m_card.Settings.FloatFormat + 40;
    m_tableWide = (m_card.SourceData.MeasureCount + 3) * m_card.Settings.ColumnWidth > 500;
    CardReport.Orientation = m_tableWide ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Normalises a band's cells and re-lays them left to right. Measurement columns and the X/R/S and
// GX/GR/GS columns take ColumnWidth, and the Prim columns take the remark width. Cells of no width
// are dropped, and each x is recomputed, so the x values given when the cells were built are
// overwritten.
void TCardReports::CardReportBeforePrint(Band &band) const
{
    static const QStringList valueColumns{
        QStringLiteral("XHeader"), QStringLiteral("RHeader"), QStringLiteral("SHeader"),
        QStringLiteral("X"),       QStringLiteral("R"),       QStringLiteral("S"),
        QStringLiteral("GX"),      QStringLiteral("GR"),      QStringLiteral("GS")};
    static const QStringList remarkColumn{QStringLiteral("PrimHeader"), QStringLiteral("Prim"),
                                          QStringLiteral("PrimFooter")};
    // Matches a prefix followed by exactly one character that is a digit: "Value3" matches, but
    // "Value12" and "Value" do not.
    const auto measurement = [](const QString &name) {
        for (const char *prefix : {"Header", "Value", "Footer"})
            if (name.startsWith(QLatin1String(prefix)) && name.size() == int(qstrlen(prefix)) + 1 &&
                name.back().isDigit())
                return true;
        return false;
    };
    QList<Cell> shown;
    double x = 0;
    // Each cell is a copy, so changes reach the band only through the rebuilt list.
    for (Cell cell : band.cells) {
        if (measurement(cell.name) || valueColumns.contains(cell.name))
            cell.width = m_card.Settings.ColumnWidth;
        else if (remarkColumn.contains(cell.name))
            cell.width = RemarkColumnWidth();
        // A dropped cell does not advance x, so the next shown cell takes its place.
        if (cell.width <= 0)
            continue; // an object of no width is hidden
        cell.x = x;
        x += cell.width;
        shown << cell;
    }
    band.cells = shown;
}

// R and GR come from the percent figures when RInPercent is set, and the "Percent" variable
// becomes "%" so the R header reads "R%".
void TCardReports::FillCardReportVariables()
{
    Variables &v = CardReport.Variables;
    const TCardDataModule &c = m_card;
    const bool percent = c.CalcData.RInPercent;
    putCardFigure(v, c, QStringLiteral("GX"), c.GlobalAverage);
    putCardFigure(v, c, QStringLiteral("GR"), percent ? c.GlobalDiapasonPer : c.GlobalDiapason);
    putCardFigure(v, c, QStringLiteral("GS"), c.GlobalStdDev);
    fillLimitVariables(v, c);
    v.set(QStringLiteral("CardType"),
          QuoteReportText(TCardDataModule::DecodeCardType(c.SourceData.CardType)));
    putNumber(v, c, QStringLiteral("StandartX"), c.CalcData.Standart_X);
    putNumber(v, c, QStringLiteral("StandartR"), c.CalcData.Standart_R);
    putNumber(v, c, QStringLiteral("StandartS"), c.CalcData.Standart_S);
    v.set(QStringLiteral("Operator"), QuoteReportText(c.PaspData.PaspOperator));
    v.set(QStringLiteral("Param"), QuoteReportText(c.GetPaspParametrString()));
    v.set(QStringLiteral("Org"), QuoteReportText(c.PaspData.PaspLaboratory));
    v.set(QStringLiteral("Metod"), QuoteReportText(c.PaspData.PaspMethod));
    v.set(QStringLiteral("Factor"), QuoteReportText(c.PaspData.PaspChangeFactors));
    v.set(QStringLiteral("Percent"), QuoteReportText(percent ? QStringLiteral("%") : QString()));
    // Used as a loop count of 0 or 1. It decides whether the standard rows and the warning-limit
    // rows print, and which heading the limit section gets.
    StandartDataSetCount = c.CalcData.StandartYes ? 1 : 0;
    CardReport.ConclusionText = c.PaspData.Result;
}

// s is the displayed subgroup row, mapped to the card's entry k by subgroupEntry. m is 0-based,
// while Source is read 1-based: m=0 reads Source[1], and m+1 is clamped to 1..MaxMeasures.
void TCardReports::fillCardRow(int s, int m)
{
    Variables &v = CardReport.Variables;
    const TCardDataModule &c = m_card;
    const int k = subgroupEntry(s);
    const int j = std::clamp(m + 1, 1, MaxMeasures);
    const TSubGroupResult &r = c.ResultData[k];
    // Only Header and Value depend on m. The X, R, S and Prim values depend only on the subgroup,
    // so they are the same for every m.
    v.set(QStringLiteral("Header"), QuoteReportText(QStringLiteral("X%1").arg(m + 1)));
    putNumber(v, c, QStringLiteral("Value"), c.CalcData.Data[k].Source[j]);
    v.setInt(QStringLiteral("NValue"), c.CalcData.SubGroupIndex[k]);
    putNumber(v, c, QStringLiteral("X"), r.Calc_Average);
    v.set(QStringLiteral("Prim"), QuoteReportText(forms::subgroupNote(c, k)));
    putNumber(v, c, QStringLiteral("R"),
              c.CalcData.RInPercent ? r.Calc_DiapasonPer : r.Calc_Diapason);
    putNumber(v, c, QStringLiteral("S"), r.Calc_StdDev);
}

// The order matters. The chart picture and the variables are filled first, then the counts, then
// the layout that sets column widths and orientation. Only after that is the page width taken and
// the bands built.
Document TCardReports::PrepareCardReport()
{
    PutChartIntoReport(CardReport, ChartFace());
    FillCardReportVariables();
    Variables &v = CardReport.Variables;
    fillDateTime(v);
    // Clamping means a negative count prints an empty table, and a count above the maximum is cut
    // to the maximum.
    SourceSetColumnCount = std::clamp(m_card.CalcData.MeasureCount, 0, MaxMeasures);
    SourceSetSubGroupCount = std::clamp(m_card.CalcData.SubGroupCount, 0, MaxSubGroups);
    // Must come before the column width and remark width are read below, and before the page
    // orientation is copied into the setup.
    ApplyReportLayout();

    PageSetup setup;
    setup.orientation = CardReport.Orientation;
    // The printable width depends on the orientation that ApplyReportLayout chose. Headings, the
    // legend and the note bands span it.
    const double width = setup.printableWidth();
    Builder b(setup, QStringLiteral("Карты Шухарта"));
    b.setPageHeader(pageHeader(v, width));
    b.setPageFooter(pageFooter(v, width));

    // Passport.
    const auto pasp = [&](const QString &label, const QString &name, bool bold = false) {
        b.addBand(labelValueRow(QStringLiteral("Passport"), label, PaspLabelWidth, name,
                                v.value(name), PaspValueWidth, bold));
    };
    pasp(QStringLiteral("Оператор"), QStringLiteral("Operator"));
    pasp(QStringLiteral("Лаборатория"), QStringLiteral("Org"));
    // The quality characteristic is the only passport row printed in bold.
    pasp(QStringLiteral("Характеристика качества"), QStringLiteral("Param"), true);
    pasp(QStringLiteral("Изменяющиеся факторы"), QStringLiteral("Factor"));
    pasp(QStringLiteral("Метод анализа"), QStringLiteral("Metod"));

    // Legend.
    b.addBand(forms::heading(QStringLiteral("LegendHeader"), QStringLiteral("Обозначения величин"),
                             width),
              true);
    // The right-hand cell is added only when its text is non-empty, so the R and s legend lines
    // have a single cell.
    const auto legend = [&](const QString &left, const QString &right) {
        Band band;
        band.name = QStringLiteral("Legend");
        band.height = forms::RowHeight;
        band.cells << textCell(QString(), 0, LabelWidth, left, Style::None);
        if (!right.isEmpty())
            band.cells << textCell(QString(), LabelWidth, width - LabelWidth, right, Style::None);
        b.addBand(band);
    };
    legend(QStringLiteral("X-Математическое ожидание"),
           QStringLiteral("Xn(где n = 1..6) -измеряемая величина"));
    legend(QStringLiteral("R-Размах"), QString());
    legend(QStringLiteral("s-стандартное отклонение"), QString());

    // The [CardType] placeholder is replaced by the quoted card type set in
    // FillCardReportVariables.
    b.addBand(forms::heading(QStringLiteral("CardType"),
                             v.expand(QStringLiteral("Тип карты: [CardType]")), width));

    // The data table: rows are subgroups, measurement columns repeat once per measurement.
    const double cw = m_card.Settings.ColumnWidth;
    const double remark = RemarkColumnWidth();
    // Appends one cell to a band. Despite its name it adds a cell, not a row.
    const auto addRow = [](Band &band, const Cell &cell) { band.cells << cell; };
    {
        Band header;
        header.name = QStringLiteral("SourceHeader");
        header.height = forms::TableRowHeight;
        double x = 0;
        addRow(header, textCell(QStringLiteral("NHeader"), x, NumberWidth, QStringLiteral("№"),
                                Style::ValueHeader, Centre));
        x += NumberWidth;
        for (int m = 0; m < SourceSetColumnCount; ++m) {
            // Called with row 0 only so that [Header] expands to the label of measurement m, "X1"
            // for m=0.
            FillRowVariables(0, m);
            addRow(header,
                   textCell(QStringLiteral("Header%1").arg(m + 1), x, cw,
                            v.expand(QStringLiteral("[Header]")), Style::ValueHeader, Centre));
            x += cw;
        }
        addRow(header, textCell(QStringLiteral("XHeader"), x, cw, QStringLiteral("X"),
                                Style::ValueHeader, Centre));
        // Reads "R%" or "R", depending on the Percent variable.
        addRow(header,
               textCell(QStringLiteral("RHeader"), x + cw, cw,
                        v.expand(QStringLiteral("R[Percent]")), Style::ValueHeader, Centre));
        addRow(header, textCell(QStringLiteral("SHeader"), x + 2 * cw, cw, QStringLiteral("S"),
                                Style::ValueHeader, Centre));
        addRow(header, textCell(QStringLiteral("PrimHeader"), x + 3 * cw, remark,
                                QStringLiteral("Примечание"), Style::ValueHeader, Centre));
        // Laid out by the same rule as the rows, so the header columns line up with them. It must
        // be normalised before beginTable receives it.
        CardReportBeforePrint(header);
        b.beginTable(header);
    }
    for (int s = 0; s < SourceSetSubGroupCount; ++s) {
        Band row;
        row.name = QStringLiteral("SourceRow");
        row.height = forms::TableRowHeight;
        double x = 0;
        // Fills the subgroup's variables before the loop, so NValue is set even when there are no
        // measurement columns.
        FillRowVariables(s, 0);
        addRow(row, textCell(QStringLiteral("NValue"), x, NumberWidth,
                             v.value(QStringLiteral("NValue")), Style::Value, Centre));
        x += NumberWidth;
        for (int m = 0; m < SourceSetColumnCount; ++m) {
            FillRowVariables(s, m);
            Cell value = textCell(QStringLiteral("Value%1").arg(m + 1), x, cw,
                                  v.value(QStringLiteral("Value")), Style::Value);
            forms::attachNumber(value, v, QStringLiteral("Value"));
            // Uses the same mapped entry and 1-based measurement index as the value that was read.
            if (forms::isHandValue(m_card, subgroupEntry(s), m + 1))
                forms::markHandValue(value);
            addRow(row, value);
            x += cw;
        }
        addRow(row, boldCell(textCell(QStringLiteral("X"), x, cw, v.value(QStringLiteral("X")),
                                      Style::Value)));
        addRow(row, boldCell(textCell(QStringLiteral("R"), x + cw, cw, v.value(QStringLiteral("R")),
                                      Style::Value)));
        addRow(row, boldCell(textCell(QStringLiteral("S"), x + 2 * cw, cw,
                                      v.value(QStringLiteral("S")), Style::Value)));
        addRow(row, textCell(QStringLiteral("Prim"), x + 3 * cw, remark,
                             v.value(QStringLiteral("Prim")), Style::Value));
        // The number data is attached before the layout pass, which may drop the remark cell.
        forms::attachNumbers(row, v);
        CardReportBeforePrint(row);
        b.addBand(row);
    }
    // The footer is added after the table is closed, so it is a separate band following the table
    // rather than a table row.
    b.endTable();
    {
        Band footer;
        footer.name = QStringLiteral("SourceFooter");
        footer.height = forms::TableRowHeight;
        double x = 0;
        Cell avg = textCell(QStringLiteral("NFooter"), x, NumberWidth, QStringLiteral("Сред."),
                            Style::ValueFooter, Centre);
        avg.fontPx = 9;
        addRow(footer, avg);
        x += NumberWidth;
        // Only the totals are filled in the footer; each measurement column shows a dash.
        for (int m = 0; m < SourceSetColumnCount; ++m) {
            addRow(footer, textCell(QStringLiteral("Footer%1").arg(m + 1), x, cw,
                                    QStringLiteral("-"), Style::ValueFooter, Centre));
            x += cw;
        }
        addRow(footer, boldCell(textCell(QStringLiteral("GX"), x, cw, v.value(QStringLiteral("GX")),
                                         Style::ValueFooter)));
        addRow(footer, boldCell(textCell(QStringLiteral("GR"), x + cw, cw,
                                         v.value(QStringLiteral("GR")), Style::ValueFooter)));
        addRow(footer, boldCell(textCell(QStringLiteral("GS"), x + 2 * cw, cw,
                                         v.value(QStringLiteral("GS")), Style::ValueFooter)));
        addRow(footer, textCell(QStringLiteral("PrimFooter"), x + 3 * cw, remark, QString(),
                                Style::ValueFooter));
        forms::attachNumbers(footer, v);
        CardReportBeforePrint(footer);
        b.addBand(footer);
    }
    // The hand-value note and the exclusion notes follow the table, before the limit section.
    forms::addHandValueNote(b, m_card, width, NumberWidth);
    forms::addExcludeNotes(b, m_card, width);

    // Standard values, then the limits; the standard rows and the warning limits print only
    // when standard values are given.
    const auto valueRow = [&](const QString &band, const QString &label, const QString &name) {
        // The value comes from the variables filled earlier, by fillLimitVariables or the
        // putNumber calls, under the same name.
        Band row = labelValueRow(band, label, LabelWidth, name, v.value(name), ValueWidth);
        forms::attachNumbers(row, v);
        b.addBand(row);
    };
    // The heading says what follows: standard values and the limits from them, or only the
    // limits computed from the card.
    b.addBand(forms::heading(QStringLiteral("StandartHeader"),
                             StandartDataSetCount > 0 ? QStringLiteral("Стандартные значения")
                                                      : QStringLiteral("Контрольные границы"),
                             width),
              true);
    // Runs once when standard values are given, otherwise not at all.
    for (int i = 0; i < StandartDataSetCount; ++i) {
        valueRow(QStringLiteral("Standart"), QStringLiteral("Среднее значение для подгруппы(X)"),
                 QStringLiteral("StandartX"));
        valueRow(QStringLiteral("Standart"), QStringLiteral("Размах подгруппы(R)"),
                 QStringLiteral("StandartR"));
        valueRow(QStringLiteral("Standart"),
                 QStringLiteral("Стандартное внутригрупповое отклонение(s)"),
                 QStringLiteral("StandartS"));
    }
    // LCL, CL and UCL always print, whether or not standard values are given.
    valueRow(QStringLiteral("Limit"), QStringLiteral("LCL(Нижняя контрольная граница)"),
             QStringLiteral("LCL"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("CL(Центральная линия)"),
             QStringLiteral("CL"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("UCL(Верхняя контрольная граница)"),
             QStringLiteral("UCL"));
    // The warning limits print only with standard values, in the order upper then lower.
    for (int i = 0; i < StandartDataSetCount; ++i) {
        valueRow(QStringLiteral("WarningLimit"),
                 QStringLiteral("UCL_пр(Верхняя граница предупреждения)"), QStringLiteral("UCLP"));
        valueRow(QStringLiteral("WarningLimit"),
                 QStringLiteral("LCL_пр(Нижняя граница предупреждения)"), QStringLiteral("LCLP"));
    }
    forms::addCalcMessage(b, m_card, width);

    // The special-cause findings, only while the check is on and finds something.
    const std::vector<SpecialCauseFinding> causes = CardSpecialCauses(m_card);
    // An empty finding list adds neither the heading nor any rows.
    if (!causes.empty()) {
        b.addBand(forms::heading(QStringLiteral("SpecialCauseHeader"),
                                 QStringLiteral("Особые причины"), width),
                  true);
        for (const SpecialCauseFinding &f : causes) {
            Band band;
            band.name = QStringLiteral("SpecialCause");
            band.height = forms::RowHeight;
            band.cells << textCell(QStringLiteral("SpecialCauseText"), 0, width,
                                   SpecialCauseText(m_card, f), Style::None);
            b.addBand(band);
        }
    }

    forms::addRulesAndStages(b, m_card, width);
    // The picture was placed into CardReport by PutChartIntoReport at the start of this method.
    b.addBand(forms::pictureBand(CardReport.Picture1, ChartWidth, ChartHeight));
    forms::addConclusion(b, QStringLiteral("Заключение"), QStringLiteral("Memo46"),
                         CardReport.ConclusionText, width);
    // The uncertainty page and the history appendix come last. The flags ForceUncertaintyPage and
    // HistoryAppendix are passed through to the helpers that add them.
    forms::addUncertaintyPage(b, m_card, width, ForceUncertaintyPage);
    forms::addHistoryPage(b, m_card, width, HistoryAppendix);
    return b.build();
}
