// The report of the gas card of individual values: limits at two and three standard deviations
// and the table of the values with the date-time and the name of their chromatogram.

#include "reports/card_reports.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "reports/report_forms.h"

using namespace report;

namespace {

// Widths of the columns "№", "X", "Дата/Время", "Примечание", "Хроматограмма".
constexpr double Widths[] = {40, 100, 120, 200, 220.9};

// The name part of a chromatogram path, whichever separator the path was written with.
QString fileNamePart(const QString &path)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger of the two is whichever
    // separator comes last. With neither, slash is -1 and mid(0) keeps the whole path; for
    // D:\runs\a.chr the last backslash is at 7 and the result is a.chr.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

// Puts the card's figures into GasReport.Variables under the names the form's memos refer to: the
// limits, the standard deviation as "StandartS", the relative deviation, and the passport fields.
// The conclusion text comes from the passport's result. PrepareGasReport hands this method to
// beginShortForm and reads the variables only after that call.
void TCardReports::FillGasReportVariables()
{
    Variables &v = GasReport.Variables;
    const TCardDataModule &c = m_card;
    fillLimitVariables(v, c);
    putCardFigure(v, c, QStringLiteral("StandartS"), c.XGlobalStdDev);
    putCardFigure(v, c, QStringLiteral("XGlobalStdDevOtn"), c.XGlobalStdDevOtn);
    fillPassportVariables(v, c);
    GasReport.ConclusionText = c.PaspData.Result;
}

// Fills the variables of one table row for entry s. subgroupEntry maps s to the index k into
// CalcData, and only measure 1 of that subgroup is shown, since the arrays are read from index 1.
// The five names set here (X1, NValue, ChromTime, Prim, ChromName) are the column names
// PrepareGasReport gives addSubgroupTable for the "GasRow" band.
void TCardReports::fillGasRow(int s)
{
    Variables &v = GasReport.Variables;
    const TCardDataModule &c = m_card;
    const int k = subgroupEntry(s);
    const TSubGroupData &data = c.CalcData.Data[k];
    putNumber(v, c, QStringLiteral("X1"), data.Source[1]);
    // The number printed is the index kept in SubGroupIndex at k, not s itself.
    v.setInt(QStringLiteral("NValue"), c.CalcData.SubGroupIndex[k]);
    v.set(QStringLiteral("Prim"), QuoteReportText(forms::subgroupNote(c, k)));
    v.set(QStringLiteral("ChromName"), QuoteReportText(fileNamePart(data.SourceFileNames[1])));
    // A dash stays when no time was stored (zero or negative) or when the stored days do not
    // convert to a valid date-time.
    QString when = QStringLiteral("-");
    if (data.SourceDateTime[1] > 0) {
        const QDateTime dt = cardtime::ToDateTime(data.SourceDateTime[1]);
        if (dt.isValid()) {
            const QLocale &locale = c.DateLocale;
            QString timeFormat = locale.timeFormat(QLocale::LongFormat);
            // In a Qt time format 't' prints the time zone. Dropping it and trimming turns, for
            // example, "HH:mm:ss t" into "HH:mm:ss", so the cell shows the short date and the long
            // time without a zone.
            timeFormat.remove(QLatin1Char('t'));
            when = locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(dt.time(), timeFormat.trimmed());
        }
    }
    v.set(QStringLiteral("ChromTime"), QuoteReportText(when));
}

// beginShortForm fills the variables and sets width. Then come, in order: the value rows with the
// deviations and limits, the calculation message, the passport lines, the table of values, two
// footer rows and the hand-value note. endShortForm closes the form.
Document TCardReports::PrepareGasReport()
{
    double width = 0;
    Builder b = beginShortForm(GasReport, &TCardReports::FillGasReportVariables, &width);
    const Variables &v = GasReport.Variables;
    const auto valueRow = [&](const QString &band, const QString &label, const QString &name,
                              const QString &memo) {
        b.addBand(forms::shortValueRow(v, band, label, name, memo));
    };
    valueRow(QStringLiteral("Standart"), QStringLiteral("Среднеквадратическое отклонение(СКО)"),
             QStringLiteral("StandartS"), QStringLiteral("[StandartS]"));
    // The percent sign follows the relative deviation only when the calculation left no message;
    // with a message the figure is printed bare.
    const bool computed = m_card.CalcMessage.isEmpty();
    valueRow(QStringLiteral("Standart"),
             QStringLiteral("Относительное среднеквадратическое отклонение(СКО)"),
             QStringLiteral("XGlobalStdDevOtn"),
             computed ? QStringLiteral("[XGlobalStdDevOtn]%")
                      : QStringLiteral("[XGlobalStdDevOtn]"));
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
    forms::addCalcMessage(b, m_card, width);

    forms::addPassportLines(b, v, width, forms::RowHeight, Style::None);
    addSubgroupTable(b, v, QStringLiteral("GasHeader"), QStringLiteral("GasRow"),
                     {QStringLiteral("NValue"), QStringLiteral("X1"), QStringLiteral("ChromTime"),
                      QStringLiteral("Prim"), QStringLiteral("ChromName")},
                     {QStringLiteral("№"), QStringLiteral("X"), QStringLiteral("Дата/Время"),
                      QStringLiteral("Примечание"), QStringLiteral("Хроматограмма")},
                     Widths, {QStringLiteral("X1")});
    // With a count of 2 only the first two widths are used, so the label falls under "№" and the
    // figure under "X". Naming the second cell after the variable lets attachNumbers give it the
    // number behind its text.
    Band deviation = forms::columnsRow(
        QStringLiteral("GasFooter"), Widths, 2, {QString(), QStringLiteral("StandartS")},
        {QStringLiteral("СКО"), v.value(QStringLiteral("StandartS"))}, Style::Value);
    forms::attachNumbers(deviation, v);
    b.addBand(deviation);
    Band centre =
        forms::columnsRow(QStringLiteral("GasFooter"), Widths, 2, {QString(), QStringLiteral("CL")},
                          {QStringLiteral("Сред."), v.value(QStringLiteral("CL"))}, Style::Value);
    forms::attachNumbers(centre, v);
    b.addBand(centre);
    // The mark cell is Widths[0], 40 wide, the same as the "№" column above it.
    forms::addHandValueNote(b, m_card, width, Widths[0]);
    endShortForm(b, GasReport, QStringLiteral("Memo4"), width);
    return b.build();
}
