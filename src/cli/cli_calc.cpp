// shewhart-cli calc CARD.crd2 [--json] [--criteria]: load a card, compute it and print the
// results.

#include "cli/cli_common.h"
#include "cli/cli_criteria.h"
#include "cli/cli_rules.h"

#include <algorithm>
#include <functional>

namespace {

// When the card's limits could not be computed (CalcMessage says why), the centre line, the
// limits, the zones and the card's statistics over the subgroups are not numbers at all.
bool limitsComputed(const TCardDataModule &card)
{
    return card.CalcMessage.isEmpty();
}

// Builds the JSON of the calc command: the card's figures, then a subgroup array assembled by hand
// as raw text, one indented row per line. Optional keys are appended only under their conditions,
// so a card without them keeps the same output.
QByteArray resultsJson(const TCardDataModule &card)
{
    const TMeasure &data = card.CalcData;
    QByteArray subgroups = "[";
    // Clamping keeps k within 1…MaxSubGroups whatever SubGroupCount holds; a negative count gives
    // an empty array. Subgroups are numbered from 1, so ResultData[k], SubGroupIndex[k] and
    // Data[k] all run 1…count.
    const int count = std::clamp(data.SubGroupCount, 0, MaxSubGroups);
    for (int k = 1; k <= count; ++k) {
        const TSubGroupResult &r = card.ResultData[k];
        // The first row gets no comma, and every row starts on a new line with a four-space
        // indent.
        subgroups += k > 1 ? ",\n    " : "\n    ";
        cli::JsonObject row;
        row.integer("SubGroupIndex", data.SubGroupIndex[k])
            .number("Calc_Average", r.Calc_Average)
            .number("Calc_StdDev", r.Calc_StdDev)
            .number("Calc_Diapason", r.Calc_Diapason)
            .number("Calc_DiapasonPer", r.Calc_DiapasonPer)
            .number("Calc_DiapasonPerSqr", r.Calc_DiapasonPerSqr)
            .boolean("Etalon", data.Data[k].Etalon)
            .string("Prim", card.GetPrim(k));
        // The rules' note of the subgroup, only on a card judged by them.
        if (card.RuleResult.Judged)
            row.string("Rules", cardrules::NoteAt(card.RuleResult, k));
        subgroups += row.toJson();
    }
    // An empty list stays "[]" on one line; otherwise the closing bracket goes on its own line,
    // indented two spaces.
    subgroups += count > 0 ? "\n  ]" : "]";

    const bool computed = limitsComputed(card);
    // Figures of the card as a whole are written as NoValue when the limits were not computed,
    // instead of whatever the fields hold. Per-subgroup figures and Standart_S are written as they
    // are in either case.
    const auto stat = [computed](double value) { return computed ? value : NoValue; };
    cli::JsonObject json;
    // The card type goes out as the numeric code from ConvertCardTypeBack, the same code the text
    // summary shows for an unnamed type.
    json.integer("CardType", TCardDataModule::ConvertCardTypeBack(data.CardType))
        .integer("SubGroupCount", data.SubGroupCount)
        .integer("MeasureCount", data.MeasureCount)
        .number("Standart_S", data.Standart_S)
        .number("CL", stat(card.CL))
        .number("UCL", stat(card.UCL))
        .number("LCL", stat(card.LCL))
        .number("UCL_P", stat(card.UCL_P))
        .number("LCL_P", stat(card.LCL_P))
        .number("A1Zone", stat(card.A1Zone))
        .number("B1Zone", stat(card.B1Zone))
        .number("C1Zone", stat(card.C1Zone))
        .number("A2Zone", stat(card.A2Zone))
        .number("B2Zone", stat(card.B2Zone))
        .number("C2Zone", stat(card.C2Zone))
        .number("GlobalAverage", stat(card.GlobalAverage))
        .number("GlobalDiapason", stat(card.GlobalDiapason))
        .number("GlobalDiapasonPer", stat(card.GlobalDiapasonPer))
        .number("GlobalDiapasonPerSqr", stat(card.GlobalDiapasonPerSqr))
        .number("GlobalStdDev", stat(card.GlobalStdDev))
        .number("SummaDiapason", stat(card.SummaDiapason))
        .number("SummaDiapasonPer", stat(card.SummaDiapasonPer))
        .number("SummaDiapasonPerSqr", stat(card.SummaDiapasonPerSqr))
        .number("XGlobalStdDev", stat(card.XGlobalStdDev))
        .number("XGlobalStdDevOtn", stat(card.XGlobalStdDevOtn))
        .number("RGlobalStdDev", stat(card.RGlobalStdDev))
        .number("RGlobalStdDevPer", stat(card.RGlobalStdDevPer))
        .number("O_StdDev", stat(card.O_StdDev))
        .raw("subgroups", subgroups);
    // Only when the limits are not computed, so that the output is otherwise unchanged.
    if (!computed)
        json.string("CalcMessage", card.CalcMessage);
    // Only when the special-cause check is on, so that the output is otherwise unchanged.
    if (card.Settings.CheckSpecialCauses)
        json.raw("criteria", cli::criteriaJson(card, CardSpecialCauses(card)));
    // The rules and the stages only on cards that have them, likewise.
    if (card.RuleResult.Judged)
        json.string("rules", westgard::RuleSetText(card.Rules))
            .raw("ruleFindings", cli::rulesJson(card));
    if (!card.Stages.empty())
        json.raw("stages", cli::stagesJson(card));
    return json.toJson(true);
}

// Lays out the text report. It starts with a two-column table of the card, its limits and its
// overall figures. Next comes a table with one row per subgroup, then notes, the special-cause and
// rule findings, the stages and the card's conclusion. Which rows and columns appear depends on
// the card type.
QString resultsSummary(const TCardDataModule &card, const QString &fileName)
{
    const TMeasure &data = card.CalcData;
    const auto v = [&](double value) { return card.FormatValue(value); };
    // A figure of the card as a whole: a dash when the limits are not computed.
    const bool computed = limitsComputed(card);
    // Unlike v, g turns every figure of the whole card into a dash when CalcMessage is set. Values
    // that do not depend on the calculation use v, so they still show.
    const auto g = [&](double value) {
        return computed ? card.FormatValue(value) : QStringLiteral("—");
    };
    const TCardType type = data.CardType;
    // Cards of type cardttypeRSpirt and cardttypeXGas drop or rename rows and columns below; every
    // other type gets the full set.
    const bool spirit = type == TCardType::cardttypeRSpirt;
    const bool gas = type == TCardType::cardttypeXGas;
    QString name = TCardDataModule::DecodeCardType(type);
    // A type without a name is shown by its code, for example "код 7".
    if (name.isEmpty())
        name = QStringLiteral("код %1").arg(TCardDataModule::ConvertCardTypeBack(type));
    QString standard = QStringLiteral("не заданы");
    // For cardttypeRSpirt the flag is read from SourceData, not CalcData, and only σ0 is shown.
    // Other types show all three standard values from CalcData.
    if (data.StandartYes && !spirit) {
        standard = QStringLiteral("X0 = %1, R0 = %2, σ0 = %3")
                       .arg(v(data.Standart_X), v(data.Standart_R), v(data.Standart_S));
    } else if (card.SourceData.StandartYes && spirit) {
        standard = QStringLiteral("σ0 = %1").arg(v(data.Standart_S));
    }

    QList<QStringList> lines;
    // The subgroup line sets the calculated count against the card's own, for example "20 из 25"
    // when five subgroups were left out of the calculation.
    lines << QStringList{QStringLiteral("Файл карты:"), fileName}
          << QStringList{QStringLiteral("Тип карты:"), name}
          << QStringList{QStringLiteral("Параметр:"), card.GetPaspParametrString()}
          << QStringList{QStringLiteral("Подгрупп в расчёте:"),
                         QStringLiteral("%1 из %2")
                             .arg(data.SubGroupCount)
                             .arg(card.SourceData.SubGroupCount)}
          << QStringList{QStringLiteral("Измерений в подгруппе:"),
                         QString::number(data.MeasureCount)}
          << QStringList{QStringLiteral("Стандартные значения:"), standard};
    // The range used for the estimate is listed only for a cardttypeXGas card whose CalcData has
    // StandartWithDiapason set.
    if (gas && data.StandartWithDiapason) {
        lines << QStringList{QStringLiteral("Диапазон для оценки:"),
                             QStringLiteral("подгруппы %1 … %2")
                                 .arg(data.StartStandartDiapason)
                                 .arg(data.EndStandartDiapason)};
    }
    lines << QStringList{} << QStringList{QStringLiteral("Средняя линия (CL):"), g(card.CL)}
          << QStringList{QStringLiteral("Верхний предел действия (UCL):"), g(card.UCL)}
          << QStringList{QStringLiteral("Нижний предел действия (LCL):"), g(card.LCL)};
    // The warning limits get rows only when at least one of them is non-zero, so a card with both
    // at 0 shows no such rows.
    if (card.UCL_P != 0 || card.LCL_P != 0) {
        lines << QStringList{QStringLiteral("Верхний предел предупреждения (UCL_P):"),
                             g(card.UCL_P)}
              << QStringList{QStringLiteral("Нижний предел предупреждения (LCL_P):"),
                             g(card.LCL_P)};
    }
    // Zones are listed only on a cardttypeX card without standard values. The second set is
    // printed in the order C2, B2, A2.
    if (type == TCardType::cardttypeX && !data.StandartYes) {
        lines << QStringList{QStringLiteral("Зоны A1, B1, C1:"),
                             QStringList{g(card.A1Zone), g(card.B1Zone), g(card.C1Zone)}.join(
                                 QStringLiteral("; "))}
              << QStringList{QStringLiteral("Зоны C2, B2, A2:"),
                             QStringList{g(card.C2Zone), g(card.B2Zone), g(card.A2Zone)}.join(
                                 QStringLiteral("; "))};
    }
    lines << QStringList{} << QStringList{QStringLiteral("Общее среднее:"), g(card.GlobalAverage)};
    if (!gas) {
        lines << QStringList{QStringLiteral("Средний размах:"), g(card.GlobalDiapason)}
              << QStringList{QStringLiteral("Средний относительный размах, %:"),
                             g(card.GlobalDiapasonPer)};
    }
    if (!gas && !spirit)
        lines << QStringList{QStringLiteral("Среднее СКО подгрупп:"), g(card.GlobalStdDev)};
    if (!spirit) {
        lines << QStringList{gas ? QStringLiteral("СКО:") : QStringLiteral("СКО средних:"),
                             g(card.XGlobalStdDev)}
              << QStringList{gas ? QStringLiteral("СКО, % от среднего:")
                                 : QStringLiteral("СКО средних, % от среднего:"),
                             g(card.XGlobalStdDevOtn)};
    } else {
        // σ is Standart_S printed through v, not g, so it still shows when the limits are not
        // computed.
        lines << QStringList{QStringLiteral("σ, %:"), v(data.Standart_S)}
              << QStringList{QStringLiteral("Средний относительный размах / d2, %:"),
                             g(card.O_StdDev)};
    }
    QString text = cli::textTable(lines);

    // Per subgroup: the figures the card type charts and reports.
    QStringList header{QStringLiteral("№")};
    // Each chosen column adds a header title and a function that formats one field of a subgroup
    // through a pointer to member. The row loop below is therefore the same for every card type.
    std::vector<std::function<QString(const TSubGroupResult &)>> columns;
    const auto add = [&](const QString &title, double TSubGroupResult::*field) {
        header << title;
        // The column captures v by reference. This holds only because the columns are called
        // inside this function, while v is alive.
        columns.push_back([&v, field](const TSubGroupResult &r) { return v(r.*field); });
    };
    if (gas) {
        add(QStringLiteral("Значение"), &TSubGroupResult::Calc_Average);
    } else {
        add(QStringLiteral("Среднее"), &TSubGroupResult::Calc_Average);
        add(QStringLiteral("Размах"), &TSubGroupResult::Calc_Diapason);
        add(QStringLiteral("Отн. размах, %"), &TSubGroupResult::Calc_DiapasonPer);
        if (!spirit)
            add(QStringLiteral("СКО"), &TSubGroupResult::Calc_StdDev);
    }
    header << QStringLiteral("Примечание");
    QList<QStringList> rows{header};
    const int count = std::clamp(data.SubGroupCount, 0, MaxSubGroups);
    for (int k = 1; k <= count; ++k) {
        // The first cell is the subgroup's own index, with * after an Etalon subgroup. The
        // footnote explaining * is printed only for cardttypeXGas cards with StandartWithDiapason.
        QStringList row{QString::number(data.SubGroupIndex[k]) +
                        (data.Data[k].Etalon ? QStringLiteral("*") : QString())};
        for (const auto &column : columns)
            row << column(card.ResultData[k]);
        const QString rules = cardrules::NoteAt(card.RuleResult, k);
        const QString prim = card.GetPrim(k);
        // The note column merges the two notes: only the prim, only the rules' note, or "prim;
        // rules" when both are present.
        rows << (row << (rules.isEmpty()  ? prim
                         : prim.isEmpty() ? rules
                                          : prim + QStringLiteral("; ") + rules));
    }
    text += QLatin1Char('\n') + cli::textTable(rows);
    if (gas && data.StandartWithDiapason)
        text += QStringLiteral("* — подгруппа из диапазона для оценки средней линии и СКО\n");
    if (!computed)
        text += QStringLiteral("\nГраницы не рассчитаны: ") + card.CalcMessage + QLatin1Char('\n');
    // Special causes are listed here only when the check is on and the card's rule set is not a
    // Westgard set.
    if (card.Settings.CheckSpecialCauses && !card.Rules.IsWestgard())
        text += QLatin1Char('\n') + cli::criteriaSummary(card, CardSpecialCauses(card));
    if (const QString rules = cli::rulesSummary(card); !rules.isEmpty())
        text += QLatin1Char('\n') + rules;
    if (const QString staged = cli::stagesSummary(card); !staged.isEmpty())
        text += QLatin1Char('\n') + staged;
    // The conclusion is printed trimmed, and only when something is left after trimming.
    if (!card.PaspData.Result.trimmed().isEmpty())
        text +=
            QStringLiteral("\nЗаключение:\n") + card.PaspData.Result.trimmed() + QLatin1Char('\n');
    return text;
}

// Takes one card file argument and the two flags. It loads the card, sets its special-cause
// settings for this run, reads linked levels and computes before printing. The exit code tells a
// script whether the limits were computed.
int runCalc(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    // On a parse failure, parseArguments leaves the exit code in status, which is returned as it
    // is.
    if (!cli::parseArguments(QStringLiteral("calc"), args, 1,
                             {QStringLiteral("--json"), QStringLiteral("--criteria")}, {}, &parsed,
                             &status))
        return status;
    QString error;
    const QString fileName = parsed.positionals.first();
    const std::unique_ptr<cli::Module> module = cli::Module::openCard(fileName, &error);
    if (!module)
        return cli::fileError(error);
    TCardDataModule &card = module->card();
    // The special-cause check as the user's settings have it; --criteria: all eight this time.
    const cli::CriteriaChoice criteria = parsed.has(QStringLiteral("--criteria"))
                                             ? cli::CriteriaChoice{true, 0xFF}
                                             : cli::userCriteria();
    // These settings are written into the loaded card before Calc, so both the calculation and the
    // criteria output follow this run's choice.
    card.Settings.CheckSpecialCauses = criteria.check;
    card.Settings.SpecialCauseMask = criteria.mask;
    // Read after the card is opened and before Calc, using the card file's name.
    cli::readLinkedLevels(card, fileName);
    card.Calc();
    // The reason also goes to standard error, so it reaches the user when standard output is
    // parsed as JSON.
    if (!card.CalcMessage.isEmpty())
        cli::err() << card.CalcMessage << '\n';
    if (parsed.has(QStringLiteral("--json")))
        cli::out() << resultsJson(card) << '\n';
    else
        cli::out() << resultsSummary(card, fileName);
    // Results without limits are no all-clear to a script.
    return limitsComputed(card) ? cli::ExitOk : cli::ExitAttention;
}

// Registers calc with its usage and help texts and runCalc as the handler. The help text promises
// code 3 for the case where runCalc returns ExitAttention.
const cli::CommandRegistration registration({
    QStringLiteral("calc"),
    QStringLiteral("CARD.crd2 [--json] [--criteria]"),
    QStringLiteral("загрузить карту, рассчитать её и вывести результаты (--json: в виде JSON; "
                   "--criteria: с проверкой критериев особых причин); код 3, если границы не "
                   "рассчитаны"),
    10,
    runCalc,
    {},
});

} // namespace
