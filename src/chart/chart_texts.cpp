/*
 * Derives, from a calculated TCardDataModule, the texts and values that the chart needs: the
 * charted value per subgroup, number formatting, axis and series titles, the limit-label texts
 * with their visibility, and which limit lines are drawn. Every choice turns on the card type and
 * on CalcMessage. A non-empty CalcMessage means the limits were not computed, and then no limit
 * value appears anywhere. The functions have no shared state, and they can be called in any order
 * after a calculation.
 */
#include "chart/chart_texts.h"

#include "card/card_data_module.h"
#include "card/number_text.h"

#include <cmath>

double PointValue(const TCardDataModule &card, int k)
{
    // k indexes ResultData directly, so the valid subgroups are 1 … MaxSubGroups. For example, k =
    // 0 gives 0 and does not read entry 0.
    if (k < 1 || k > MaxSubGroups)
        return 0;
    const TSubGroupResult &r = card.ResultData[k];
    switch (card.CalcData.CardType) {
    case TCardType::cardttypeX:
    case TCardType::cardttypeXGas:
        return r.Calc_Average;
    case TCardType::cardttypeR:
        // An R card charts the percentage range when RInPercent is set, and the absolute range
        // otherwise.
        return card.CalcData.RInPercent ? r.Calc_DiapasonPer : r.Calc_Diapason;
    case TCardType::cardttypeS:
        return r.Calc_StdDev;
    case TCardType::cardttypeRSpirt:
        return r.Calc_DiapasonPer;
    default:
        return 0;
    }
}

QString GeneralNumberText(double value, const QLocale &locale, int digits)
{
    // NaN or infinity prints as "0" instead of a non-numeric text.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return GeneralNumberText(value, locale.decimalPoint(), digits, digits);
}

QString ValueAxisLabelText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The 7 here gives at most seven decimals, as in the axis format "0.#######".
    return TrimmedFixedText(value, 7, locale.decimalPoint());
}

TCardChartTitles CardChartTitles(const TCardDataModule &card)
{
    const QLocale &loc = card.FormatLocale;
    TCardChartTitles t;
    switch (card.CalcData.CardType) {
    case TCardType::cardttypeX:
        t.ValueAxis = t.ValueSeries = QStringLiteral("X");
        break;
    case TCardType::cardttypeR:
        t.ValueAxis = QStringLiteral("R");
        // For example, an R card with RInPercent gets the axis and series title "R%".
        if (card.CalcData.RInPercent)
            t.ValueAxis += QStringLiteral("%");
        t.ValueSeries = t.ValueAxis;
        break;
    case TCardType::cardttypeS:
        t.ValueAxis = t.ValueSeries = QStringLiteral("S");
        break;
    case TCardType::cardttypeRSpirt:
        t.ValueAxis = QStringLiteral("W отн%");
        t.ValueSeries = QStringLiteral(" Wi отн");
        break;
    // The gas axis carries two lines: the passport parameters, then the global deviations or the
    // note that they were not computed.
    case TCardType::cardttypeXGas:
        // A deviation that is not computed is no number on the axis either.
        t.ValueAxis = card.GetPaspParametrString() + QLatin1Char('\n') +
                      (card.CalcMessage.isEmpty()
                           ? QStringLiteral("CКО=") + GeneralNumberText(card.XGlobalStdDev, loc) +
                                 QStringLiteral(" СКО(отн)=") +
                                 GeneralNumberText(card.XGlobalStdDevOtn, loc) + QStringLiteral("%")
                           : QStringLiteral("СКО не рассчитано"));
        t.ValueSeries = QStringLiteral("X");
        break;
    default:
        break;
    }
    return t;
}

TLimitLabels CardLimitLabels(const TCardDataModule &card)
{
    const QLocale &loc = card.FormatLocale;
    const TCardType type = card.CalcData.CardType;
    const bool gas = type == TCardType::cardttypeXGas;
    // The unit is "%" only for an R card in percent and for RSpirt. A gas card therefore gets no
    // unit, apart from the relative deviation, which adds "%" itself.
    const QString unit = (type == TCardType::cardttypeR && card.CalcData.RInPercent) ||
                                 type == TCardType::cardttypeRSpirt
                             ? QStringLiteral("%")
                             : QString();
    auto num = [&](double v) { return GeneralNumberText(v, loc); };

    TLimitLabels l;
    // Only two labels are shown in this case: UCLEdit carries the caption and OmegaEdit the
    // reason. The rest keep their default empty text and Visible = false.
    if (!card.CalcMessage.isEmpty()) {
        l.UCLEdit.Text = QStringLiteral("Контрольные границы не рассчитаны:");
        l.UCLEdit.Visible = true;
        // The reason in the label without a limit's colour.
        l.OmegaEdit.Text = card.CalcMessage;
        l.OmegaEdit.Visible = true;
        return l;
    }
    l.CLEdit.Text = QStringLiteral("Центральная линия(CL)=") + num(card.CL) + unit;
    // The gas labels name the 3-deviation and 2-deviation spans. Their Omega and StdDev lines show
    // the global deviations rather than the intermediate-precision ones.
    if (gas) {
        l.LCLEdit.Text =
            QStringLiteral("Нижняя контрольная граница(LCL,-3СКО)=") + num(card.LCL) + unit;
        l.UCLEdit.Text =
            QStringLiteral("Верхняя контрольная граница(UCL,+3СКО)=") + num(card.UCL) + unit;
        l.LCLPEdit.Text =
            QStringLiteral("Нижняя граница предупреждения(LCL_пр,-2СКО)=") + num(card.LCL_P) + unit;
        l.UCLPEdit.Text = QStringLiteral("Верхняя граница предупреждения(UCL_пр,+2СКО)=") +
                          num(card.UCL_P) + unit;
        l.OmegaEdit.Text = QStringLiteral("CКО=") + num(card.XGlobalStdDev) + unit;
        l.StdDevEdit.Text =
            QStringLiteral("Относительное СКО=") + num(card.XGlobalStdDevOtn) + QStringLiteral("%");
    } else {
        l.LCLEdit.Text = QStringLiteral("Нижняя контрольная граница(LCL)=") + num(card.LCL) + unit;
        l.UCLEdit.Text = QStringLiteral("Верхняя контрольная граница(UCL)=") + num(card.UCL) + unit;
        l.LCLPEdit.Text =
            QStringLiteral("Нижняя граница предупреждения(LCL_пр)=") + num(card.LCL_P) + unit;
        l.UCLPEdit.Text =
            QStringLiteral("Верхняя граница предупреждения(UCL_пр)=") + num(card.UCL_P) + unit;
        l.OmegaEdit.Text = QStringLiteral("Стандартное отклонение промежут. прецизионности=") +
                           num(card.CalcData.Standart_S) + unit;
        l.StdDevEdit.Text =
            QStringLiteral("Оценка стандартного отклонения промежут. прецизионности=") +
            num(card.O_StdDev) + unit;
    }

    l.UCLEdit.Visible = true;
    l.CLEdit.Visible = true;
    // A limit of exactly 0 counts as absent. For example, LCL = 0 hides the LCL label, while the
    // CL and UCL labels always show.
    l.LCLEdit.Visible = card.LCL != 0;
    l.UCLPEdit.Visible = card.UCL_P != 0;
    l.LCLPEdit.Visible = card.LCL_P != 0;
    l.OmegaEdit.Visible = false;
    l.StdDevEdit.Visible = false;
    if (type == TCardType::cardttypeRSpirt) {
        // RSpirt always shows the upper warning label, even when UCL_P is 0. Its lower warning
        // label keeps the zero test from above.
        l.OmegaEdit.Visible = l.StdDevEdit.Visible = l.UCLPEdit.Visible = true;
    } else if (gas) {
        l.OmegaEdit.Visible = l.StdDevEdit.Visible = true;
        // A gas card shows both warning labels whatever their values.
        l.UCLPEdit.Visible = l.LCLPEdit.Visible = true;
    }
    return l;
}

TLimitSeriesActive LimitSeriesActive(const TCardDataModule &card)
{
    TLimitSeriesActive a;
    // No line is drawn at all, and no zones either.
    if (!card.CalcMessage.isEmpty()) {
        a.CL = a.LCL = a.UCL = a.LCLP = a.UCLP = a.Zones = false;
        return a;
    }
    // The choice uses SourceData's card type, while the functions above use CalcData's.
    switch (card.SourceData.CardType) {
    case TCardType::cardttypeR:
        // An R card draws its warning lines only where the limit is non-zero.
        a.LCLP = card.LCL_P != 0;
        a.UCLP = card.UCL_P != 0;
        break;
    case TCardType::cardttypeRSpirt:
        // RSpirt is one-sided: it drops the lower limits and always draws the upper warning line.
        a.LCL = false;
        a.LCLP = false;
        a.UCLP = true;
        break;
    case TCardType::cardttypeXGas:
        a.LCLP = a.UCLP = true;
        break;
    case TCardType::cardttypeX:
        // Only the X card gets zone lines. S and the other types keep the defaults, which are CL,
        // LCL and UCL without warning lines.
        a.Zones = true;
        break;
    default:
        break;
    }
    return a;
}
