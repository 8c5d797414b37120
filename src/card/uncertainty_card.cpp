// The card module's card as inputs of the uncertainty computation, and the shared texts.

#include "card/uncertainty_card.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "card/memory_settings_store.h"
#include "card/number_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace uncertainty {

// Copies the card's subgroups and their first MeasureCount values into plain values, so the
// computation never touches the module itself. The value and date arrays are read from index 1,
// which makes each subgroup's Number the same as its row in the card.
TCardValues CardValuesOf(const TMeasure &card, const TCardPasport &pasp)
{
    TCardValues values;
    values.Type = card.CardType;
    values.Component = pasp.CompName;
    // Counts may come from a damaged file; nothing beyond the model's capacities is read.
    const int count = std::clamp(card.SubGroupCount, 0, MaxSubGroups);
    const int measures = std::clamp(card.MeasureCount, 0, MaxMeasures);
    values.SubGroups.reserve(static_cast<std::size_t>(count));
    // The loop stops at the clamped count, so a damaged SubGroupCount or MeasureCount cannot index
    // past Data or Source.
    for (int i = 1; i <= count; ++i) {
        const TSubGroupData &data = card.Data[i];
        TSubGroupValues sub;
        sub.Number = i;
        sub.Exclude = data.Exclude;
        for (int j = 1; j <= measures; ++j) {
            // Missing values are kept as they are. ControlStats decides later whether the subgroup
            // is complete, so skipping them here would make an incomplete subgroup look complete.
            sub.Values.push_back(data.Source[j]);
            const double date = data.SourceDateTime[j];
            // Keeps the earliest finite, non-zero date of the subgroup. For example, dates
            // 45000.5, 0 and 44999.2 give 44999.2. A subgroup with no such date keeps 0, and a
            // date period cannot place it.
            if (std::isfinite(date) && date != 0 && (sub.Date == 0 || date < sub.Date))
                sub.Date = date;
        }
        values.SubGroups.push_back(std::move(sub));
    }
    return values;
}

// A relative pair-card name is taken from the card's own folder. For example, "pairs/r.xml" with
// the card "/data/cards/a.xml" gives "/data/cards/pairs/r.xml", and cleanPath folds any "..". An
// empty or absolute name is returned unchanged, and so is any name when the card has no file yet.
QString ResolvePairCard(const QString &pairCard, const QString &cardFileName)
{
    if (pairCard.isEmpty() || QDir::isAbsolutePath(pairCard) || cardFileName.isEmpty())
        return pairCard;
    return QDir::cleanPath(QFileInfo(cardFileName).absoluteDir().filePath(pairCard));
}

// Gives the cleaned absolute path of the chosen file. ResolvePairCard then returns such a stored
// name unchanged.
QString StoredPairCardName(const QString &chosenFile)
{
    return QDir::cleanPath(QFileInfo(chosenFile).absoluteFilePath());
}

// Loads the file into a separate module with its own in-memory settings store, so the open card's
// module is not used. `values` must not be null. On failure it returns false and leaves *values as
// it was.
bool ReadCardValues(const QString &fileName, TCardValues *values, QString *error)
{
    TCardDataModule other(std::make_unique<MemorySettingsStore>());
    if (!other.LoadXMLFile(fileName, error))
        return false;
    *values = CardValuesOf(other.SourceData, other.PaspData);
    return true;
}

// Needs no file access, so it can be called with values already read. The pair card's
// repeatability is taken over all its subgroups, because no period is passed. PairCardRead is set
// whenever a pair card is given, even if it yields no repeatability. Combine receives PairRepeat,
// which may be empty.
TEvaluation Evaluate(const TCardValues &card, const TUncertaintyInput &input,
                     const std::optional<TCardValues> &pairCard)
{
    TEvaluation e;
    e.Card = card;
    e.Rw = ControlStats(card, input);
    if (pairCard) {
        e.PairCardRead = true;
        e.PairComponent = pairCard->Component;
        e.PairRepeat = RepeatabilityStats(*pairCard);
    }
    e.Result = Combine(e.Rw, e.PairRepeat, input);
    return e;
}

// Reads the pair card only when it can matter: the control sample does not cover the whole
// procedure, the source is PairCard and a file is named. It then evaluates, and adds the warnings
// about the pair card to the result.
TEvaluation Evaluate(const TCardDataModule &card)
{
    const TUncertaintyInput &input = card.Uncertainty;
    std::optional<TCardValues> pair;
    QString pairFile;
    QString pairError;
    const bool usesPair = !input.WholeProcedure && input.RepeatSource == TRepeatSource::PairCard;
    if (usesPair && !input.PairCard.isEmpty()) {
        // A relative stored name is resolved against the folder of the card's last file name.
        pairFile = ResolvePairCard(input.PairCard, card.Settings.LastCardFileName);
        TCardValues values;
        if (ReadCardValues(pairFile, &values, &pairError))
            pair = std::move(values);
    }
    TEvaluation e = Evaluate(CardValuesOf(card.SourceData, card.PaspData), input, pair);
    e.PairCardFile = pairFile;
    e.PairCardError = pairError;
    // At most one of this warning, the read error and the no-pairs warning applies in a single
    // run. Each of them is prepended so it comes before the warnings Combine produced.
    if (usesPair && input.PairCard.isEmpty())
        e.Result.Warnings.prepend(QStringLiteral("Карта параллельных определений не выбрана."));
    // Line breaks in the loader's error are replaced by spaces so the warning stays on one line.
    if (!pairError.isEmpty())
        e.Result.Warnings.prepend(QStringLiteral("Карту параллельных определений прочитать не "
                                                 "удалось: ") +
                                  QString(pairError).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    else if (pair && !e.PairRepeat)
        e.Result.Warnings.prepend(QStringLiteral("В карте параллельных определений нет подгрупп "
                                                 "из двух и более значений."));
    // Compares component names after trimming and without regard to case. It says nothing when
    // either name is empty. Unlike the other warnings, this one is appended at the end.
    if (pair && !pair->Component.trimmed().isEmpty() &&
        !card.PaspData.CompName.trimmed().isEmpty() &&
        pair->Component.trimmed().compare(card.PaspData.CompName.trimmed(), Qt::CaseInsensitive) !=
            0)
        e.Result.Warnings << QStringLiteral("Карта параллельных определений ведётся по другому "
                                            "компоненту: «%1», а эта карта — по «%2».")
                                 .arg(pair->Component.trimmed(), card.PaspData.CompName.trimmed());
    return e;
}

// Explains to the analyst what u(Rw) means for the card's type. The mean card (X) gets the ANOVA
// note, individual and gas cards share one text, and range and s cards share another. Any value
// outside these cases gives an empty string.
QString CardTypeMeaning(TCardType type)
{
    switch (type) {
    case TCardType::cardttypeX:
        return QStringLiteral(
            "Карта средних: u(Rw) — СКО всех отдельных значений контрольного образца за период. "
            "Отдельно показаны повторяемость внутри подгрупп (серий) и разброс между ними "
            "(однофакторный дисперсионный анализ).");
    case TCardType::cardttypeXGas:
    case TCardType::cardttypeXInd:
        return QStringLiteral("Карта индивидуальных значений: u(Rw) — СКО значений контрольного "
                              "образца за период.");
    case TCardType::cardttypeR:
    case TCardType::cardttypeS:
    case TCardType::cardttypeRInd:
        return QStringLiteral(
            "Карта следит за разбросом внутри подгрупп, а не за уровнем: по ней вычисляется "
            "только повторяемость s_r (объединённое СКО внутри подгрупп). u(Rw) берётся по "
            "карте средних или индивидуальных значений контрольного образца; эту карту можно "
            "выбрать там как карту параллельных определений.");
    case TCardType::cardttypeRSpirt:
        return QStringLiteral(
            "Карта пар параллельных результатов: по ней вычисляется повторяемость s_r по парам "
            "(абсолютная и в % от среднего пары). u(Rw) берётся по карте уровня контрольного "
            "образца; эту карту можно выбрать там как карту параллельных определений.");
    }
    return {};
}

// For example, Used {1,2,3,5}, four subgroups used, a total of 6 and subgroup 6 switched off give
// "подгруппы 1–3, 5 (4 из 6); выключены: 6". Counts of incomplete and out-of-period subgroups are
// added only when they are non-zero.
QString UsedSubGroupsText(const TRwStats &rw, int total)
{
    QString text = rw.Used.isEmpty()
                       ? QStringLiteral("ни одной подгруппы")
                       : QStringLiteral("подгруппы %1").arg(SubGroupListText(rw.Used));
    text += QStringLiteral(" (%1 из %2)").arg(rw.SubGroups).arg(total);
    if (!rw.ExcludedNumbers.isEmpty())
        text += QStringLiteral("; выключены: %1").arg(SubGroupListText(rw.ExcludedNumbers));
    if (rw.Incomplete > 0)
        text += QStringLiteral("; с пропущенными значениями: %1").arg(rw.Incomplete);
    if (rw.OutOfPeriod > 0)
        text += QStringLiteral("; вне периода: %1").arg(rw.OutOfPeriod);
    return text;
}

// The day count is inclusive: the same day gives 1, and the 1st to the 10th gives 10. A first date
// of 0 means that no subgroup used was dated.
QString PeriodSpanText(double first, double last, const QLocale &dateLocale)
{
    const QDateTime a = cardtime::ToDateTime(first);
    const QDateTime b = cardtime::ToDateTime(last);
    if (first == 0 || !a.isValid() || !b.isValid())
        return QStringLiteral("без дат");
    const qint64 days = a.date().daysTo(b.date()) + 1;
    return QStringLiteral("%1 – %2 (дней: %3)")
        .arg(dateLocale.toString(a.date(), QLocale::ShortFormat),
             dateLocale.toString(b.date(), QLocale::ShortFormat))
        .arg(days);
}

// Describes the chosen period rather than the subgroups actually used.
QString PeriodChoiceText(const TUncertaintyInput &input, const QLocale &dateLocale)
{
    switch (input.Period) {
    case TPeriodKind::All:
        return QStringLiteral("все подгруппы, участвующие в расчёте карты");
    case TPeriodKind::SubGroups: {
        // A zero or negative bound is shown as an open end: 1 or MaxSubGroups. Reversed bounds are
        // shown in order, so from 30 to 12 reads "с 12 по 30".
        const int from = input.SubGroupFrom > 0 ? input.SubGroupFrom : 1;
        const int to = input.SubGroupTo > 0 ? input.SubGroupTo : MaxSubGroups;
        return QStringLiteral("подгруппы с %1 по %2")
            .arg(std::min(from, to))
            .arg(std::max(from, to));
    }
    case TPeriodKind::Dates: {
        // A date of 0 or one that does not convert is shown as "…".
        const auto day = [&](double d) {
            const QDateTime dt = cardtime::ToDateTime(d);
            return d != 0 && dt.isValid() ? dateLocale.toString(dt.date(), QLocale::ShortFormat)
                                          : QStringLiteral("…");
        };
        return QStringLiteral("даты с %1 по %2").arg(day(input.DateFrom), day(input.DateTo));
    }
    }
    return {};
}

// Non-finite figures show as a dash. Others get exactly two decimals, with the given separator.
QString PercentText(double value, const QString &separator)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    return FixedNumberText(value, 2, separator);
}

namespace {

// Formats in the card's own way, so absolute figures look as they do on the card.
QString valueText(const TCardDataModule &card, double value)
{
    return std::isfinite(value) ? card.FormatValue(value) : QStringLiteral("—");
}

} // namespace

// Each row holds a label, an absolute text, a percent text and an empty share column. Level cards
// show the mean and the SD of all values, and non-level cards show only the pooled repeatability.
// The repeatability section appears only when the control sample does not cover the whole
// procedure.
std::vector<TTextRow> ControlRows(const TEvaluation &e, const TCardDataModule &card)
{
    const QString sep = card.FormatLocale.decimalPoint();
    const TRwStats &rw = e.Rw;
    std::vector<TTextRow> rows;
    const auto text = [&](const QString &label, const QString &value) {
        rows.push_back({label, value, {}, {}});
    };
    const auto figure = [&](const QString &label, double abs, double rel) {
        rows.push_back({label, valueText(card, abs), PercentText(rel, sep), {}});
    };
    text(QStringLiteral("Период расчёта"), PeriodChoiceText(card.Uncertainty, card.DateLocale));
    text(QStringLiteral("Подгруппы"),
         UsedSubGroupsText(rw, static_cast<int>(e.Card.SubGroups.size())));
    text(QStringLiteral("Даты"), PeriodSpanText(rw.FirstDate, rw.LastDate, card.DateLocale));
    text(QStringLiteral("Значений"), QString::number(rw.Values));
    if (rw.Level) {
        rows.push_back({QStringLiteral("Среднее"), valueText(card, rw.Mean), {}, {}});
        figure(QStringLiteral("СКО всех значений"), rw.SD, rw.RelSD);
        if (rw.Anova) {
            const auto rel = [&](double v) {
                // Relative figures need a positive mean. For example, WithinSD 0.2 at a mean of 10
                // gives 2 %. Otherwise the percent column shows a dash.
                return std::isfinite(rw.Mean) && rw.Mean > 0 ? v / rw.Mean * 100 : NoValue;
            };
            figure(QStringLiteral("Повторяемость внутри подгрупп s_r"), rw.WithinSD,
                   rel(rw.WithinSD));
            figure(QStringLiteral("Разброс между подгруппами s_b"), rw.BetweenSD,
                   rel(rw.BetweenSD));
        }
        // The SD of subgroup means differs from the SD of all values only when subgroups hold two
        // or more values.
        if (rw.PerSubGroup >= 2 && std::isfinite(rw.SDOfMeans))
            figure(QStringLiteral("СКО средних подгрупп"), rw.SDOfMeans,
                   std::isfinite(rw.Mean) && rw.Mean > 0 ? rw.SDOfMeans / rw.Mean * 100 : NoValue);
    } else if (rw.Repeat) {
        figure(QStringLiteral("Повторяемость s_r (объединённое СКО внутри подгрупп)"),
               rw.Repeat->SD, rw.Repeat->RelSD);
    }
    if (!card.Uncertainty.WholeProcedure) {
        switch (card.Uncertainty.RepeatSource) {
        case TRepeatSource::PairCard:
            // Only the file name is shown. PairCardFile is empty when no pair card was named, or
            // when it is not the repeatability source, and then the row reads "не выбрана".
            text(QStringLiteral("Карта параллельных определений"),
                 e.PairCardFile.isEmpty() ? QStringLiteral("не выбрана")
                                          : QFileInfo(e.PairCardFile).fileName());
            if (e.PairRepeat)
                figure(QStringLiteral("Повторяемость по ней s_r (пар: %1)")
                           .arg(e.PairRepeat->SubGroups),
                       e.PairRepeat->SD, e.PairRepeat->RelSD);
            break;
        case TRepeatSource::Typed:
            // The typed value is shown as entered. The % sign is added only in the relative mode,
            // and the pair count only when it is known.
            text(QStringLiteral("Повторяемость по дубликатам (введена)"),
                 std::isfinite(card.Uncertainty.RepeatValue)
                     ? GeneralNumberText(card.Uncertainty.RepeatValue, sep) +
                           (card.Uncertainty.Mode == TMode::Relative ? QStringLiteral(" %")
                                                                     : QString()) +
                           (card.Uncertainty.RepeatCount > 0
                                ? QStringLiteral(" (пар: %1)").arg(card.Uncertainty.RepeatCount)
                                : QString())
                     : QStringLiteral("—"));
            break;
        case TRepeatSource::None:
            text(QStringLiteral("Повторяемость по дубликатам"), QStringLiteral("не задана"));
            break;
        }
    }
    return rows;
}

// Each figure is in the mode's units and is shown both absolute and relative through the result's
// level. The share column comes from the component with the matching key, and stays empty when
// there is none.
std::vector<TTextRow> BudgetRows(const TEvaluation &e, const TCardDataModule &card)
{
    const QString sep = card.FormatLocale.decimalPoint();
    const TResult &r = e.Result;
    std::vector<TTextRow> rows;
    const auto shareOf = [&](const QString &key) {
        for (const TComponent &c : r.Components)
            if (c.Key == key)
                return PercentText(c.Share, sep);
        return QString();
    };
    const auto row = [&](const QString &label, double modeValue, const QString &share = {}) {
        rows.push_back({label, valueText(card, r.Absolute(modeValue)),
                        PercentText(r.Relative(modeValue), sep), share});
    };
    if (r.HasRw) {
        if (r.RepeatAdded) {
            row(QStringLiteral("u(Rw) контрольного образца"), r.URwControl,
                shareOf(QStringLiteral("rw")));
            row(QStringLiteral("Повторяемость дубликатов s_r"), r.URepeat,
                shareOf(QStringLiteral("r")));
            // The combined u(Rw) gets no share because its parts already carry theirs. The same
            // holds for the u(bias) rows below.
            row(QStringLiteral("u(Rw) = √(u(Rw)контр² + s_r²)"), r.URw);
        } else {
            row(QStringLiteral("u(Rw)"), r.URw, shareOf(QStringLiteral("rw")));
        }
    }
    switch (r.BiasKind) {
    case TBiasKind::SingleReference:
        row(QStringLiteral("Смещение |b| по стандартному образцу"), r.BiasTerm,
            shareOf(QStringLiteral("bias")));
        row(QStringLiteral("s/√n результатов по образцу"), r.MeanSDTerm,
            shareOf(QStringLiteral("meansd")));
        row(QStringLiteral("u(Cref) аттестованного значения"), r.URef,
            shareOf(QStringLiteral("cref")));
        row(QStringLiteral("u(bias) = √(b² + (s/√n)² + u(Cref)²)"), r.UBias);
        break;
    case TBiasKind::Rms:
        row(QStringLiteral("RMS смещений (оценок: %1)").arg(r.BiasCount), r.BiasTerm,
            shareOf(QStringLiteral("bias")));
        row(QStringLiteral("u(Cref), среднее"), r.URef, shareOf(QStringLiteral("cref")));
        row(QStringLiteral("u(bias) = √(RMS² + u(Cref)²)"), r.UBias);
        break;
    case TBiasKind::None:
        rows.push_back({QStringLiteral("u(bias)"), QStringLiteral("нет данных"), {}, {}});
        break;
    }
    if (r.HasResult) {
        // u_c is the whole of u_c², so its share is 100 % by definition.
        row(QStringLiteral("Суммарная стандартная u_c"), r.Uc, PercentText(100, sep));
        row(QStringLiteral("Расширенная U = %1·u_c").arg(GeneralNumberText(r.Coverage, sep, 6)),
            r.U);
    }
    return rows;
}

} // namespace uncertainty
