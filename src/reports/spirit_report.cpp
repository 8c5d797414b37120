// The report of the spirit card (relative range of pairs): upper limits in %, the table of the
// pairs with their relative ranges, their mean and their sum.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "reports/report_forms.h"

using namespace report;
using report::forms::labelValueRow;
using report::forms::textCell;

namespace {

constexpr double LabelWidth = 400;
constexpr double ValueWidth = 123;
constexpr int SmallFont = 11;
const Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// Widths of the table columns "№", "X1", "X2", "Wi", "X", "Wi отн", "Примечание".
constexpr double Widths[] = {50, 80, 80, 80, 80, 80, 230.9};

Cell small(Cell c)
{
    c.fontPx = SmallFont;
    return c;
}

} // namespace

void TCardReports::fillPassportVariables(Variables &v, const TCardDataModule &c)
{
    v.set(QStringLiteral("CardType"),
          TCardDataModule::QuoteReportText(TCardDataModule::DecodeCardType(c.SourceData.CardType)));
    v.set(QStringLiteral("Metod"), TCardDataModule::QuoteReportText(c.PaspData.PaspMethod));
    v.set(QStringLiteral("Operator"), TCardDataModule::QuoteReportText(c.PaspData.PaspOperator));
    v.set(QStringLiteral("Period"), TCardDataModule::QuoteReportText(c.PaspData.PaspPeriod));
    v.set(QStringLiteral("Param"), TCardDataModule::QuoteReportText(c.GetPaspParametrString()));
    v.set(QStringLiteral("Org"), TCardDataModule::QuoteReportText(c.PaspData.PaspLaboratory));
    v.set(QStringLiteral("Factor"), TCardDataModule::QuoteReportText(c.PaspData.PaspChangeFactors));
}

void TCardReports::FillSpiritReportVariables()
{
    Variables &v = VodkaReport.Variables;
    const TCardDataModule &c = m_card;
    v.set(QStringLiteral("LCL"), c.FmF(c.LCL));
    v.set(QStringLiteral("CL"), c.FmF(c.CL));
    v.set(QStringLiteral("UCL"), c.FmF(c.UCL));
    v.set(QStringLiteral("LCLP"), c.FmF(c.LCL_P));
    v.set(QStringLiteral("UCLP"), c.FmF(c.UCL_P));
    v.set(QStringLiteral("WiSumma"), c.FmF(c.SummaDiapasonPer));
    v.set(QStringLiteral("WiAverage"), c.FmF(c.GlobalDiapasonPer));
    v.set(QStringLiteral("StandartS"), c.FmF(c.CalcData.Standart_S));
    v.set(QStringLiteral("O_StdDev"), c.FmF(c.O_StdDev));
    fillPassportVariables(v, c);
    VodkaReport.ConclusionText = c.PaspData.Result;
}

void TCardReports::fillVodkaRow(int s)
{
    Variables &v = VodkaReport.Variables;
    const TCardDataModule &c = m_card;
    const int k = subgroupEntry(s);
    const TSubGroupResult &r = c.ResultData[k];
    v.set(QStringLiteral("X1"), c.FmF(c.CalcData.Data[k].Source[1]));
    v.set(QStringLiteral("X2"), c.FmF(c.CalcData.Data[k].Source[2]));
    v.setInt(QStringLiteral("NValue"), c.CalcData.SubGroupIndex[k]);
    v.set(QStringLiteral("X"), c.FmF(r.Calc_Average));
    v.set(QStringLiteral("Wi"), c.FmF(r.Calc_Diapason));
    v.set(QStringLiteral("WiOtn"), c.FmF(r.Calc_DiapasonPer));
    v.set(QStringLiteral("Prim"), TCardDataModule::QuoteReportText(c.GetPrim(k)));
}

Document TCardReports::PrepareVodkaReport()
{
    putChartOnWhite(VodkaReport);
    FillSpiritReportVariables();
    Variables &v = VodkaReport.Variables;
    fillDateTime(v);
    SourceSetSubGroupCount = std::clamp(m_card.CalcData.SubGroupCount, 0, MaxSubGroups);
    VodkaReport.Orientation = QPageLayout::Portrait;

    double width = 0;
    Builder b = beginShortForm(v, &width);
    const auto valueRow = [&](const QString &band, const QString &label, const QString &name,
                              const QString &memo) {
        b.addBand(labelValueRow(band, label, LabelWidth, name, v.expand(memo), ValueWidth));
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

    // The table of the pairs (sub-report "ResultData").
    const auto line = [&](const QString &name, const QString &memo, bool bold) {
        Band band;
        band.name = QStringLiteral("ResultInfo");
        band.height = forms::TableRowHeight;
        Cell c = small(textCell(name, 0, width, v.expand(memo), Style::Value));
        if (bold)
            c.bold = true;
        band.cells << c;
        b.addBand(band, true);
    };
    line(QStringLiteral("Param"), QStringLiteral("1 Характеристика качества: [Param]"), true);
    line(QStringLiteral("Metod"), QStringLiteral("2 Метод анализа: [Metod]"), false);
    line(QStringLiteral("Period"), QStringLiteral("3 Период: [Period]"), false);
    line(QStringLiteral("Org"), QStringLiteral("4 Лаборатория: [Org]"), false);

    const auto tableRow = [&](const QString &bandName, const QStringList &names,
                              const QStringList &texts, Style style) {
        Band band;
        band.name = bandName;
        band.height = forms::TableRowHeight;
        double x = 0;
        for (int i = 0; i < 7; ++i) {
            const Qt::Alignment align =
                style == Style::ValueHeader || i == 0 ? Centre : Qt::AlignLeft | Qt::AlignVCenter;
            band.cells << small(textCell(names.at(i), x, Widths[i], texts.at(i), style, align));
            x += Widths[i];
        }
        return band;
    };
    const QStringList columns{QStringLiteral("NValue"), QStringLiteral("X1"),
                              QStringLiteral("X2"),     QStringLiteral("Wi"),
                              QStringLiteral("X"),      QStringLiteral("WiOtn"),
                              QStringLiteral("Prim")};
    b.beginTable(tableRow(QStringLiteral("WiHeader"), columns,
                          {QStringLiteral("№"), QStringLiteral("X1"), QStringLiteral("X2"),
                           QStringLiteral("Wi"), QStringLiteral("X"), QStringLiteral("Wi отн"),
                           QStringLiteral("Примечание")},
                          Style::ValueHeader));
    for (int s = 0; s < SourceSetSubGroupCount; ++s) {
        FillRowVariables(s, 0);
        QStringList texts;
        for (const QString &name : columns)
            texts << v.value(name);
        b.addBand(tableRow(QStringLiteral("WiRow"), columns, texts, Style::Value));
    }
    b.endTable();
    const QStringList empty(7, QString());
    QStringList average = empty;
    average[0] = QStringLiteral("Среднее");
    average[5] = v.value(QStringLiteral("WiAverage"));
    QStringList sum = empty;
    sum[0] = QStringLiteral("Сумма");
    sum[5] = v.value(QStringLiteral("WiSumma"));
    QStringList footerNames(7, QString());
    footerNames[5] = QStringLiteral("WiAverage");
    b.addBand(tableRow(QStringLiteral("WiAverage"), footerNames, average, Style::Value));
    footerNames[5] = QStringLiteral("WiSumma");
    b.addBand(tableRow(QStringLiteral("WiSumma"), footerNames, sum, Style::Value));

    // Legend of the table.
    const QStringList legend{
        QStringLiteral(
            "№ - номер подгруппы                            Wi - расхождение двух измерений"),
        QStringLiteral(
            "X1 - результат первого измерения    Wi отн - относительное расхождение двух "
            "измерений(%)"),
        QStringLiteral("X2 - результат второго измерения     X - среднее двух измерений")};
    for (const QString &text : legend) {
        Band band;
        band.name = QStringLiteral("Legend");
        band.height = 14;
        Cell c = small(textCell(QString(), 0, width, text, Style::None));
        c.height = 14;
        band.cells << c;
        b.addBand(band);
    }

    forms::addExcludeNotes(b, m_card, width);
    b.addBand(forms::pictureBand(VodkaReport.Picture1, ChartWidth, ChartHeight));
    forms::addConclusion(b, QStringLiteral("Заключение:"), QStringLiteral("Memo46"),
                         VodkaReport.ConclusionText, width);
    return b.build();
}
