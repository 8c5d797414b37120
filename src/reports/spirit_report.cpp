// The report of the spirit card (relative range of pairs): upper limits in %, the table of the
// pairs with their relative ranges, their mean and their sum.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "reports/report_forms.h"

using namespace report;
using report::forms::textCell;

namespace {

// Pixel font size used by the pair table, its two footer rows and the legend lines.
constexpr int SmallFont = 11;

// Widths of the table columns "№", "X1", "X2", "Wi", "X", "Wi отн", "Примечание".
constexpr double Widths[] = {50, 80, 80, 80, 80, 80, 230.9};

// Takes the cell by value and returns the changed copy. A freshly made cell can therefore be
// wrapped in a single expression.
Cell small(Cell c)
{
    c.fontPx = SmallFont;
    return c;
}

} // namespace

void TCardReports::FillSpiritReportVariables()
{
    // Fills the variables that belong to the whole card. The per-pair variables of the table are
    // set by fillSpiritRow, one subgroup at a time.
    Variables &v = VodkaReport.Variables;
    const TCardDataModule &c = m_card;
    fillLimitVariables(v, c);
    // WiSumma and WiAverage are read back below for the sum and mean footer rows of the table.
    putCardFigure(v, c, QStringLiteral("WiSumma"), c.SummaDiapasonPer);
    putCardFigure(v, c, QStringLiteral("WiAverage"), c.GlobalDiapasonPer);
    putCardFigure(v, c, QStringLiteral("StandartS"), c.CalcData.Standart_S);
    putCardFigure(v, c, QStringLiteral("O_StdDev"), c.O_StdDev);
    fillPassportVariables(v, c);
    // The passport result goes into the report's conclusion text, not into a variable.
    VodkaReport.ConclusionText = c.PaspData.Result;
}

void TCardReports::fillSpiritRow(int s)
{
    Variables &v = VodkaReport.Variables;
    const TCardDataModule &c = m_card;
    // s is mapped once to k. The same k then selects the subgroup in CalcData.Data, in ResultData
    // and in the note.
    const int k = subgroupEntry(s);
    const TSubGroupResult &r = c.ResultData[k];
    // Measurements 1 and 2 of the pair; the legend calls them X1 and X2.
    putNumber(v, c, QStringLiteral("X1"), c.CalcData.Data[k].Source[1]);
    putNumber(v, c, QStringLiteral("X2"), c.CalcData.Data[k].Source[2]);
    // The subgroup number is set as a plain integer, not a quoted literal, so evaluate() returns
    // it unchanged.
    v.setInt(QStringLiteral("NValue"), c.CalcData.SubGroupIndex[k]);
    putNumber(v, c, QStringLiteral("X"), r.Calc_Average);
    putNumber(v, c, QStringLiteral("Wi"), r.Calc_Diapason);
    putNumber(v, c, QStringLiteral("WiOtn"), r.Calc_DiapasonPer);
    // The note is quoted so that value() gives back its text, with its tabs and line breaks turned
    // into blanks.
    v.set(QStringLiteral("Prim"), QuoteReportText(c.GetPrim(k)));
}

Document TCardReports::PrepareSpiritReport()
{
    // Starts at zero and is filled by beginShortForm through the pointer. Every band, table and
    // note added afterwards takes this page width.
    double width = 0;
    Builder b = beginShortForm(VodkaReport, &TCardReports::FillSpiritReportVariables, &width);
    const Variables &v = VodkaReport.Variables;
    // Each call adds one labelled value band. It takes the band name, the label text, the
    // variable, and the memo in which that variable is expanded.
    const auto valueRow = [&](const QString &band, const QString &label, const QString &name,
                              const QString &memo) {
        b.addBand(forms::shortValueRow(v, band, label, name, memo));
    };
    valueRow(QStringLiteral("Standart"),
             QStringLiteral("Стандартное отклонение промежуточной прецизионности"),
             QStringLiteral("StandartS"), QStringLiteral("[StandartS] %"));
    valueRow(QStringLiteral("Standart"),
             QStringLiteral("Оценка отклонения промежуточной прецизионности"),
             QStringLiteral("O_StdDev"), QStringLiteral(" [O_StdDev] %"));
    // The lower limits stay hidden: a spirit card has upper limits only.
    valueRow(QStringLiteral("Limit"), QStringLiteral("CL(Центральная линия)"), QStringLiteral("CL"),
             QStringLiteral("[CL] %"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("UCL(Верхняя контрольная граница)"),
             QStringLiteral("UCL"), QStringLiteral("[UCL] %"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("UCL_пр(Верхняя граница предупреждения)"),
             QStringLiteral("UCLP"), QStringLiteral("[UCLP] %"));
    forms::addCalcMessage(b, m_card, width);

    // The table of the pairs (sub-report "ResultData").
    forms::addPassportLines(b, v, width, forms::TableRowHeight, Style::Value, SmallFont);
    // The seven variable names fill the columns in the order of Widths, under the seven header
    // texts. X1 and X2 are handed over again in a separate list.
    addSubgroupTable(
        b, v, QStringLiteral("WiHeader"), QStringLiteral("WiRow"),
        {QStringLiteral("NValue"), QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("Wi"),
         QStringLiteral("X"), QStringLiteral("WiOtn"), QStringLiteral("Prim")},
        {QStringLiteral("№"), QStringLiteral("X1"), QStringLiteral("X2"), QStringLiteral("Wi"),
         QStringLiteral("X"), QStringLiteral("Wi отн"), QStringLiteral("Примечание")},
        Widths, {QStringLiteral("X1"), QStringLiteral("X2")}, SmallFont);
    // The footer rows use the same seven columns. Index 5 is the "Wi отн" column, so the mean and
    // the sum stand under the relative ranges, with the caption in column 0.
    const QStringList empty(7, QString());
    QStringList average = empty;
    average[0] = QStringLiteral("Среднее");
    average[5] = v.value(QStringLiteral("WiAverage"));
    QStringList sum = empty;
    sum[0] = QStringLiteral("Сумма");
    sum[5] = v.value(QStringLiteral("WiSumma"));
    // Only cell 5 is named, after its variable, for attachNumbers. The list is renamed to WiSumma
    // for the sum row after the mean row has already been built from it.
    QStringList footerNames(7, QString());
    footerNames[5] = QStringLiteral("WiAverage");
    Band averageRow = forms::columnsRow(QStringLiteral("WiAverage"), Widths, 7, footerNames,
                                        average, Style::Value, SmallFont);
    forms::attachNumbers(averageRow, v);
    b.addBand(averageRow);
    footerNames[5] = QStringLiteral("WiSumma");
    Band sumRow = forms::columnsRow(QStringLiteral("WiSumma"), Widths, 7, footerNames, sum,
                                    Style::Value, SmallFont);
    forms::attachNumbers(sumRow, v);
    b.addBand(sumRow);

    // Legend of the table.
    const QStringList legend{
        QStringLiteral(
            "№ - номер подгруппы                            Wi - расхождение двух измерений"),
        QStringLiteral(
            "X1 - результат первого измерения    Wi отн - относительное расхождение двух "
            "измерений(%)"),
        QStringLiteral("X2 - результат второго измерения     X - среднее двух измерений")};
    // Each legend text gets a band of its own, 14 high. It holds one unnamed small-font cell that
    // spans the whole page width.
    for (const QString &text : legend) {
        Band band;
        band.name = QStringLiteral("Legend");
        band.height = 14;
        Cell c = small(textCell(QString(), 0, width, text, Style::None));
        c.height = 14;
        band.cells << c;
        b.addBand(band);
    }

    // Receives the width of the "№" column as well as the page width.
    forms::addHandValueNote(b, m_card, width, Widths[0]);
    endShortForm(b, VodkaReport, QStringLiteral("Memo46"), width);
    return b.build();
}
