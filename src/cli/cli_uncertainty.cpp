// shewhart-cli uncertainty CARD.crd2 [--json]: the card's measurement uncertainty from its control
// values and its uncertainty entries, as the window "Неопределённость измерений" shows it.

#include "cli/cli_common.h"

#include "card/date_time.h"
#include "card/number_text.h"
#include "card/uncertainty_card.h"

#include <QFileInfo>

#include <cmath>

namespace {

using namespace uncertainty;

// The date is converted first, but zero days still gives null. An invalid conversion also gives
// null.
QByteArray dateJson(double days)
{
    const QDateTime dt = cardtime::ToDateTime(days);
    return days != 0 && dt.isValid() ? cli::jsonString(dt.toString(Qt::ISODate))
                                     : QByteArrayLiteral("null");
}

// The array is compact with no spaces: {3, 5, 8} becomes "[3,5,8]", and an empty list becomes
// "[]".
QByteArray intsJson(const QList<int> &numbers)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            json += ',';
        json += QByteArray::number(numbers.at(i));
    }
    return json + ']';
}

// Any iterable works, as long as toJson returns a QByteArray for each item. The first flag chooses
// the separator and, after the loop, tells an empty array ("[]") from a filled one whose bracket
// is indented two spaces.
template <typename T, typename F> QByteArray arrayJson(const T &items, F toJson)
{
    QByteArray json = "[";
    bool first = true;
    for (const auto &item : items) {
        json += first ? "\n    " : ",\n    ";
        json += toJson(item);
        first = false;
    }
    return json + (first ? "]" : "\n  ]");
}

// Missing repeatability statistics become the literal null, not an empty object.
QByteArray repeatJson(const std::optional<TRepeatStats> &r)
{
    if (!r)
        return QByteArrayLiteral("null");
    return cli::JsonObject()
        .integer("SubGroups", r->SubGroups)
        .integer("Values", r->Values)
        .integer("Df", r->Df)
        .number("SD", r->SD)
        .number("RelSD", r->RelSD)
        .raw("FirstDate", dateJson(r->FirstDate))
        .raw("LastDate", dateJson(r->LastDate))
        .toJson();
}

// A kind not listed in the switch falls past it and yields an empty string.
QString kindKey(TEntryKind kind)
{
    switch (kind) {
    case TEntryKind::RefMaterial:
        return QStringLiteral("reference-material");
    case TEntryKind::Round:
        return QStringLiteral("proficiency-round");
    case TEntryKind::Recovery:
        return QStringLiteral("recovery");
    }
    return {};
}

// None breaks out of the switch, so None and any unlisted value share the "none" fallback.
QString biasKey(TBiasKind kind)
{
    switch (kind) {
    case TBiasKind::SingleReference:
        return QStringLiteral("single-reference-material");
    case TBiasKind::Rms:
        return QStringLiteral("rms");
    case TBiasKind::None:
        break;
    }
    return QStringLiteral("none");
}

// All shares the "all" fallback with any unlisted value, in the same way as biasKey.
QString periodKey(TPeriodKind kind)
{
    switch (kind) {
    case TPeriodKind::Dates:
        return QStringLiteral("dates");
    case TPeriodKind::SubGroups:
        return QStringLiteral("subgroups");
    case TPeriodKind::All:
        break;
    }
    return QStringLiteral("all");
}

// Each nested part is built first as finished JSON and then inserted with raw. Period and the mode
// come from the card's input settings, while control, pair, entries and the result come from the
// evaluation.
QByteArray evaluationJson(const TCardDataModule &card, const TEvaluation &e,
                          const QString &fileName)
{
    const TUncertaintyInput &in = card.Uncertainty;
    const TRwStats &rw = e.Rw;
    const TResult &r = e.Result;
    // The period echoes the requested limits from the input. All five keys are written whatever
    // Kind is.
    const QByteArray period = cli::JsonObject()
                                  .string("Kind", periodKey(in.Period))
                                  .raw("DateFrom", dateJson(in.DateFrom))
                                  .raw("DateTo", dateJson(in.DateTo))
                                  .integer("SubGroupFrom", in.SubGroupFrom)
                                  .integer("SubGroupTo", in.SubGroupTo)
                                  .toJson();
    // The used and excluded subgroup numbers go through intsJson. The repeatability block goes
    // through repeatJson, so it is null when absent.
    const QByteArray control = cli::JsonObject()
                                   .boolean("Level", rw.Level)
                                   .integer("Values", rw.Values)
                                   .integer("SubGroups", rw.SubGroups)
                                   .integer("PerSubGroup", rw.PerSubGroup)
                                   .raw("UsedSubGroups", intsJson(rw.Used))
                                   .raw("ExcludedSubGroups", intsJson(rw.ExcludedNumbers))
                                   .integer("Incomplete", rw.Incomplete)
                                   .integer("OutOfPeriod", rw.OutOfPeriod)
                                   .integer("Undated", rw.Undated)
                                   .raw("FirstDate", dateJson(rw.FirstDate))
                                   .raw("LastDate", dateJson(rw.LastDate))
                                   .number("Mean", rw.Mean)
                                   .number("SD", rw.SD)
                                   .number("RelSD", rw.RelSD)
                                   .number("SDOfMeans", rw.SDOfMeans)
                                   .boolean("Anova", rw.Anova)
                                   .number("SSBetween", rw.SSBetween)
                                   .integer("DfBetween", rw.DfBetween)
                                   .number("MSBetween", rw.MSBetween)
                                   .number("SSWithin", rw.SSWithin)
                                   .integer("DfWithin", rw.DfWithin)
                                   .number("MSWithin", rw.MSWithin)
                                   .number("WithinSD", rw.WithinSD)
                                   .number("BetweenSD", rw.BetweenSD)
                                   .raw("Repeatability", repeatJson(rw.Repeat))
                                   .toJson();
    // The pair card keys are written even when Read is false; in that case Error carries the
    // reason.
    const QByteArray pair = cli::JsonObject()
                                .string("File", e.PairCardFile)
                                .boolean("Read", e.PairCardRead)
                                .string("Error", e.PairCardError)
                                .raw("Repeatability", repeatJson(e.PairRepeat))
                                .toJson();
    // Every entry is listed, including unused ones. Used and Problem show whether an entry counted
    // and why not.
    const QByteArray entries = arrayJson(r.Entries, [](const TBiasEntry &x) {
        return cli::JsonObject()
            .string("Kind", kindKey(x.Kind))
            .integer("Row", x.Row)
            .string("Name", x.Name)
            .boolean("Used", x.Used)
            .string("Problem", x.Problem)
            .number("Bias", x.Bias)
            .number("RefU", x.RefU)
            .number("MeanSD", x.MeanSD)
            .number("Recovery", x.Recovery)
            .toJson();
    });
    const QByteArray components = arrayJson(r.Components, [](const TComponent &c) {
        return cli::JsonObject()
            .string("Key", c.Key)
            .string("Label", c.Label)
            .number("U", c.U)
            .number("Share", c.Share)
            .toJson();
    });
    // The warnings are strings, so they are joined by hand, with each one escaped through
    // jsonString and laid out like arrayJson.
    QByteArray warnings = "[";
    for (qsizetype i = 0; i < r.Warnings.size(); ++i)
        warnings += (i > 0 ? ",\n    " : "\n    ") + cli::jsonString(r.Warnings.at(i));
    warnings += r.Warnings.isEmpty() ? "]" : "\n  ]";

    cli::JsonObject json;
    // Uc and U are written both in absolute and in relative form through Absolute and Relative,
    // whatever the Mode is.
    json.string("File", fileName)
        .integer("CardType", TCardDataModule::ConvertCardTypeBack(card.SourceData.CardType))
        .string("CardTypeName", TCardDataModule::DecodeCardType(card.SourceData.CardType))
        .string("Component", card.PaspData.CompName)
        .string("Mode", in.Mode == TMode::Relative ? QStringLiteral("relative")
                                                   : QStringLiteral("absolute"))
        .number("Coverage", r.Coverage)
        .raw("Period", period)
        .raw("Control", control)
        .boolean("WholeProcedure", in.WholeProcedure)
        .raw("PairCard", pair)
        .raw("Entries", entries)
        .number("Level", r.Level)
        .boolean("HasRw", r.HasRw)
        .number("URwControl", r.URwControl)
        .boolean("RepeatAdded", r.RepeatAdded)
        .number("URepeat", r.URepeat)
        .number("URw", r.URw)
        .string("BiasKind", biasKey(r.BiasKind))
        .integer("BiasCount", r.BiasCount)
        .number("BiasTerm", r.BiasTerm)
        .number("MeanSDTerm", r.MeanSDTerm)
        .number("URef", r.URef)
        .number("UBias", r.UBias)
        .boolean("HasResult", r.HasResult)
        .number("Uc", r.Uc)
        .number("U", r.U)
        .number("UcAbsolute", r.Absolute(r.Uc))
        .number("UcRelative", r.Relative(r.Uc))
        .number("UAbsolute", r.Absolute(r.U))
        .number("URelative", r.Relative(r.U))
        .raw("Components", components)
        .raw("Warnings", warnings);
    return json.toJson(true);
}

// The text has five parts in order: a head table with the card-type meaning line, the control
// values, the budget table, the U line or a note that u_c is missing, and the warnings.
QString evaluationText(const TCardDataModule &card, const TEvaluation &e, const QString &fileName)
{
    const TResult &r = e.Result;
    // The decimal separator comes from the card's FormatLocale, so the percent and coverage texts
    // match the card's number format.
    const QString sep = card.FormatLocale.decimalPoint();
    QString type = TCardDataModule::DecodeCardType(card.SourceData.CardType);
    QList<QStringList> head{
        {QStringLiteral("Файл карты:"), fileName},
        {QStringLiteral("Тип карты:"), type},
        {QStringLiteral("Компонент:"), card.PaspData.CompName},
        {QStringLiteral("Расчёт:"), card.Uncertainty.Mode == TMode::Relative
                                        ? QStringLiteral("в относительных величинах, %")
                                        : QStringLiteral("в единицах карты")}};
    QString text = cli::textTable(head);
    text += CardTypeMeaning(card.SourceData.CardType) + QLatin1Char('\n');

    QList<QStringList> control;
    // A row with a relative value shows as "value (relative %)"; otherwise only the value is
    // shown.
    for (const TTextRow &row : ControlRows(e, card))
        control << QStringList{row.Label + QLatin1Char(':'),
                               row.Relative.isEmpty()
                                   ? row.Value
                                   : QStringLiteral("%1 (%2 %)").arg(row.Value, row.Relative)};
    text += QStringLiteral("\nКонтрольные значения\n") + cli::textTable(control);

    QList<QStringList> budget{{QStringLiteral("Составляющая"), QStringLiteral("Значение"),
                               QStringLiteral("%"), QStringLiteral("Доля u_c², %")}};
    // Each budget row fills the four header columns in order: label, value, relative value and
    // share.
    for (const TTextRow &row : BudgetRows(e, card))
        budget << QStringList{row.Label, row.Value, row.Relative, row.Share};
    text += QStringLiteral("\nБюджет неопределённости\n") + cli::textTable(budget);
    if (r.HasResult) {
        // A non-finite absolute U is shown as a dash. The coverage factor goes through
        // GeneralNumberText with 6 as its argument.
        const double absU = r.Absolute(r.U);
        text += QStringLiteral("\nU = %1 (%2 %), k = %3\n")
                    .arg(std::isfinite(absU) ? card.FormatValue(absU) : QStringLiteral("—"),
                         PercentText(r.Relative(r.U), sep), GeneralNumberText(r.Coverage, sep, 6));
    } else {
        text += QStringLiteral("\nu_c не рассчитана.\n");
    }
    // The remarks section is left out completely when there are no warnings.
    if (!r.Warnings.isEmpty()) {
        text += QStringLiteral("\nЗамечания:\n");
        for (const QString &w : r.Warnings)
            text += QStringLiteral("- ") + w + QLatin1Char('\n');
    }
    return text;
}

int runUncertainty(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    // The parser gets one positional, --json as the only flag, and no value options.
    if (!cli::parseArguments(QStringLiteral("uncertainty"), args, 1, {QStringLiteral("--json")}, {},
                             &parsed, &status))
        return status;
    const QString fileName = parsed.positionals.first();
    QString error;
    const std::unique_ptr<cli::Module> module = cli::Module::openCard(fileName, &error);
    if (!module)
        return cli::fileError(error);
    TCardDataModule &card = module->card();
    // The pair card is named relative to this card's folder.
    card.Settings.LastCardFileName = QFileInfo(fileName).absoluteFilePath();
    // Evaluate runs once, and the JSON and text outputs are both built from the same result.
    const TEvaluation e = Evaluate(card);
    if (parsed.has(QStringLiteral("--json")))
        cli::out() << evaluationJson(card, e, fileName) << '\n';
    else
        cli::out() << evaluationText(card, e, fileName);
    // The output is printed before this check. A pair-card error still reaches stderr and turns
    // the exit code into a file error, even though the evaluation was written.
    if (!e.PairCardError.isEmpty()) {
        cli::err() << e.PairCardError << '\n';
        return cli::ExitFileError;
    }
    return cli::ExitOk;
}

const cli::CommandRegistration registration({
    QStringLiteral("uncertainty"),
    QStringLiteral("CARD.crd2 [--json]"),
    QStringLiteral("неопределённость измерений по карте и её данным о смещении (--json: в виде "
                   "JSON)"),
    15,
    runUncertainty,
    {},
});

} // namespace
