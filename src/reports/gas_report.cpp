// The report of the gas card of individual values: limits at two and three standard deviations
// and the table of the values with the date-time and the name of their chromatogram.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "reports/report_forms.h"

using namespace report;
using report::forms::labelValueRow;
using report::forms::textCell;

namespace {

constexpr double LabelWidth = 400;
constexpr double ValueWidth = 123;
const Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// Widths of the columns "№", "X", "Дата/Время", "Примечание", "Хроматограмма".
constexpr double Widths[] = {40, 100, 120, 200, 220.9};

// The name part of a chromatogram path, whichever separator the path was written with.
QString fileNamePart(const QString &path)
{
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

void TCardReports::FillGasReportVariables()
{
    Variables &v = GasReport.Variables;
    const TCardDataModule &c = m_card;
    v.set(QStringLiteral("LCL"), c.FmF(c.LCL));
    v.set(QStringLiteral("CL"), c.FmF(c.CL));
    v.set(QStringLiteral("UCL"), c.FmF(c.UCL));
    v.set(QStringLiteral("LCLP"), c.FmF(c.LCL_P));
    v.set(QStringLiteral("UCLP"), c.FmF(c.UCL_P));
    v.set(QStringLiteral("StandartS"), c.FmF(c.XGlobalStdDev));
    v.set(QStringLiteral("XGlobalStdDevOtn"), c.FmF(c.XGlobalStdDevOtn));
    fillPassportVariables(v, c);
    GasReport.ConclusionText = c.PaspData.Result;
}

void TCardReports::fillGasRow(int s)
{
    Variables &v = GasReport.Variables;
    const TCardDataModule &c = m_card;
    const int k = subgroupEntry(s);
    const TSubGroupData &data = c.CalcData.Data[k];
    v.set(QStringLiteral("X1"), c.FmF(data.Source[1]));
    v.setInt(QStringLiteral("NValue"), c.CalcData.SubGroupIndex[k]);
    v.set(QStringLiteral("Prim"), TCardDataModule::QuoteReportText(c.GetPrim(k)));
    v.set(QStringLiteral("ChromName"),
          TCardDataModule::QuoteReportText(fileNamePart(data.SourceFileNames[1])));
    QString when = QStringLiteral("-");
    if (data.SourceDateTime[1] > 0) {
        const QDateTime dt = cardtime::ToDateTime(data.SourceDateTime[1]);
        if (dt.isValid()) {
            const QLocale &locale = c.DateLocale;
            QString timeFormat = locale.timeFormat(QLocale::LongFormat);
            timeFormat.remove(QLatin1Char('t'));
            when = locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(dt.time(), timeFormat.trimmed());
        }
    }
    v.set(QStringLiteral("ChromTime"), TCardDataModule::QuoteReportText(when));
}

Document TCardReports::PrepareGasReport()
{
    putChartOnWhite(GasReport);
    FillGasReportVariables();
    Variables &v = GasReport.Variables;
    fillDateTime(v);
    SourceSetSubGroupCount = std::clamp(m_card.CalcData.SubGroupCount, 0, MaxSubGroups);
    GasReport.Orientation = QPageLayout::Portrait;

    double width = 0;
    Builder b = beginShortForm(v, &width);
    const auto valueRow = [&](const QString &band, const QString &label, const QString &name,
                              const QString &memo) {
        b.addBand(labelValueRow(band, label, LabelWidth, name, v.expand(memo), ValueWidth));
    };
    valueRow(QStringLiteral("Standart"), QStringLiteral("Среднеквадратическое отклонение(СКО)"),
             QStringLiteral("StandartS"), QStringLiteral("[StandartS]"));
    valueRow(QStringLiteral("Standart"),
             QStringLiteral("Относительное среднеквадратическое отклонение(СКО)"),
             QStringLiteral("XGlobalStdDevOtn"), QStringLiteral("[XGlobalStdDevOtn]%"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("CL(Центральная линия)"), QStringLiteral("CL"),
             QStringLiteral("[CL]"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("UCL(Верхняя контрольная граница,+3СКО)"),
             QStringLiteral("UCL"), QStringLiteral("[UCL]"));
    valueRow(QStringLiteral("Limit"),
             QStringLiteral("UCL_пр(Верхняя граница предупреждения,+2СКО)"), QStringLiteral("UCLP"),
             QStringLiteral("[UCLP]"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("LCL(Нижняя контрольная граница,-3СКО)"),
             QStringLiteral("LCL"), QStringLiteral("[LCL]"));
    valueRow(QStringLiteral("Limit"), QStringLiteral("LCL_пр(Нижняя граница предупреждения,-2СКО)"),
             QStringLiteral("LCLP"), QStringLiteral("[LCLP]"));

    const auto line = [&](const QString &name, const QString &memo, bool bold) {
        Band band;
        band.name = QStringLiteral("ResultInfo");
        band.height = forms::RowHeight;
        Cell c = textCell(name, 0, width, v.expand(memo), Style::None);
        if (bold)
            c.bold = true;
        band.cells << c;
        b.addBand(band, true);
    };
    line(QStringLiteral("Param"), QStringLiteral("1 Характеристика качества: [Param]"), true);
    line(QStringLiteral("Metod"), QStringLiteral("2 Метод анализа: [Metod]"), false);
    line(QStringLiteral("Period"), QStringLiteral("3 Период: [Period]"), false);
    line(QStringLiteral("Org"), QStringLiteral("4 Лаборатория: [Org]"), false);

    const QStringList columns{QStringLiteral("NValue"), QStringLiteral("X1"),
                              QStringLiteral("ChromTime"), QStringLiteral("Prim"),
                              QStringLiteral("ChromName")};
    const auto tableRow = [&](const QString &bandName, const QStringList &names,
                              const QStringList &texts, Style style, int count) {
        Band band;
        band.name = bandName;
        band.height = forms::TableRowHeight;
        double x = 0;
        for (int i = 0; i < count; ++i) {
            const Qt::Alignment align =
                style == Style::ValueHeader || i == 0 ? Centre : Qt::AlignLeft | Qt::AlignVCenter;
            band.cells << textCell(names.at(i), x, Widths[i], texts.at(i), style, align);
            x += Widths[i];
        }
        return band;
    };
    b.beginTable(tableRow(QStringLiteral("GasHeader"), columns,
                          {QStringLiteral("№"), QStringLiteral("X"), QStringLiteral("Дата/Время"),
                           QStringLiteral("Примечание"), QStringLiteral("Хроматограмма")},
                          Style::ValueHeader, 5));
    for (int s = 0; s < SourceSetSubGroupCount; ++s) {
        FillRowVariables(s, 0);
        QStringList texts;
        for (const QString &name : columns)
            texts << v.value(name);
        b.addBand(tableRow(QStringLiteral("GasRow"), columns, texts, Style::Value, 5));
    }
    b.endTable();
    b.addBand(tableRow(QStringLiteral("GasFooter"), {QString(), QStringLiteral("StandartS")},
                       {QStringLiteral("СКО"), v.value(QStringLiteral("StandartS"))}, Style::Value,
                       2));
    b.addBand(tableRow(QStringLiteral("GasFooter"), {QString(), QStringLiteral("CL")},
                       {QStringLiteral("Сред."), v.value(QStringLiteral("CL"))}, Style::Value, 2));
    forms::addExcludeNotes(b, m_card, width);

    b.addBand(forms::pictureBand(GasReport.Picture1, ChartWidth, ChartHeight));
    forms::addConclusion(b, QStringLiteral("Заключение:"), QStringLiteral("Memo4"),
                         GasReport.ConclusionText, width);
    return b.build();
}
