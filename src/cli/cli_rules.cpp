// The card's Westgard rules and stages in the tool's output.

#include "cli/cli_rules.h"

#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "card/special_causes.h"
#include "cli/cli_common.h"

namespace cli {

// Both linked collections are cleared first. A card without Westgard rules, or without levels,
// therefore keeps nothing from an earlier read. Otherwise a TLevelReader fills LinkedLevels and
// writes its messages into LinkedMessages. The report command calls this before Calc.
void readLinkedLevels(TCardDataModule &card, const QString &fileName)
{
    card.LinkedLevels.clear();
    card.LinkedMessages.clear();
    if (!card.Rules.IsWestgard() || card.Rules.Levels.isEmpty())
        return;
    cardrules::TLevelReader reader;
    card.LinkedLevels = reader.Read(card, fileName, &card.LinkedMessages);
}

QByteArray rulesJson(const TCardDataModule &card)
{
    // The array is built by hand so that each object sits on its own line indented four spaces and
    // the closing bracket is indented two. An empty list gives "[]".
    QByteArray json = "[";
    const std::vector<cardrules::TRuleMark> &marks = card.RuleResult.Marks;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const cardrules::TRuleMark &m = marks[i];
        json += i > 0 ? ",\n    " : "\n    ";
        // Signal, first and last are written as SpecialCauseSubGroupNumber returns them, not as
        // stored in the mark. Only Rejection is written as "rejection"; every other severity is
        // written as "warning".
        json += JsonObject()
                    .string("rule", westgard::RuleCode(m.Rule))
                    .string("severity", m.Severity == westgard::TSeverity::Rejection
                                            ? QStringLiteral("rejection")
                                            : QStringLiteral("warning"))
                    .integer("signal", SpecialCauseSubGroupNumber(card, m.Signal))
                    .integer("first", SpecialCauseSubGroupNumber(card, m.First))
                    .integer("last", SpecialCauseSubGroupNumber(card, m.Last))
                    .boolean("acrossLevels", m.AcrossLevels)
                    .string("text", m.Text)
                    .toJson();
    }
    return json + (marks.empty() ? "]" : "\n  ]");
}

QByteArray stagesJson(const TCardDataModule &card)
{
    QByteArray json = "[";
    // The subgroup count is clamped before StageLastRow sees it. A count of -3 becomes 0, and a
    // count above MaxSubGroups is cut to MaxSubGroups.
    const int rows = std::clamp(card.SourceData.SubGroupCount, 0, MaxSubGroups);
    for (std::size_t s = 0; s < card.Stages.Items.size(); ++s) {
        const stages::TCardStage &stage = card.Stages.Items[s];
        JsonObject o;
        // Stage numbers are one-based: the item at index 0 is written as stage 1.
        o.integer("stage", static_cast<qint64>(s) + 1)
            .integer("firstSubGroup", stage.Start)
            .integer("lastSubGroup", stages::StageLastRow(card.Stages, static_cast<int>(s), rows))
            .string("startReason", stage.StartReason)
            .boolean("fixed", stage.Fixed());
        // StageResult may hold fewer entries than Stages.Items. A stage without a result gets no
        // held, limit or message keys.
        if (s < card.StageResult.Stages.size()) {
            const stages::TStageResult::TStage &r = card.StageResult.Stages[s];
            o.boolean("held", r.Held)
                .number("CL", r.Limits.CL)
                .number("UCL", r.Limits.UCL)
                .number("LCL", r.Limits.LCL)
                .number("UCL_P", r.Limits.UCL_P)
                .number("LCL_P", r.Limits.LCL_P)
                .number("sigma", r.Limits.Sigma);
            if (!r.Message.isEmpty())
                o.string("message", r.Message);
        }
        // The fixing keys are written only when Current returns a fixing. "fixings" counts every
        // entry in Fixings, not just the current one.
        if (const stages::TFixing *f = stage.Current()) {
            o.integer("referenceFirst", f->RefFirst)
                .integer("referenceLast", f->RefLast)
                .number("fixedAt", f->At)
                .string("fixedBy", f->User)
                .string("reason", f->Reason)
                .integer("fixings", static_cast<qint64>(stage.Fixings.size()));
        }
        json += s > 0 ? ",\n    " : "\n    ";
        json += o.toJson();
    }
    return json + (card.Stages.empty() ? "]" : "\n  ]");
}

QString rulesSummary(const TCardDataModule &card)
{
    // An empty string comes back for non-Westgard cards, so callers can append the result without
    // checking first.
    if (!card.Rules.IsWestgard())
        return {};
    QString text = QStringLiteral("Правила контроля: ") + westgard::RuleSetText(card.Rules) +
                   QLatin1Char('\n');
    // The level line appears only for more than one level, for example "Уровень 2 из 3".
    if (card.RuleResult.LevelCount > 1)
        text += QStringLiteral("Уровень %1 из %2\n")
                    .arg(card.RuleResult.OwnLevel)
                    .arg(card.RuleResult.LevelCount);
    for (const QString &message : card.RuleResult.Messages)
        text += QStringLiteral("  ") + message + QLatin1Char('\n');
    // The explicit line means the rules part never ends after the messages with no verdict at all.
    if (card.RuleResult.Marks.empty())
        text += QStringLiteral("  ни одно правило не нарушено\n");
    for (const cardrules::TRuleMark &m : card.RuleResult.Marks)
        text += QStringLiteral("  ") + m.Text + QLatin1Char('\n');
    return text;
}

QString stagesSummary(const TCardDataModule &card)
{
    if (card.Stages.empty())
        return {};
    QString text = QStringLiteral("Этапы:\n");
    for (int s = 0; s < static_cast<int>(card.Stages.Items.size()); ++s) {
        text += QStringLiteral("  ") + stages::StageText(card, s) + QLatin1Char('\n');
        const std::size_t i = static_cast<std::size_t>(s);
        // Limits are printed only when the stage has a result and its Limits are Valid.
        // FormatValue makes them follow the card's own number format.
        if (i < card.StageResult.Stages.size() && card.StageResult.Stages[i].Limits.Valid) {
            const stages::TLimitSet &l = card.StageResult.Stages[i].Limits;
            text +=
                QStringLiteral("    CL = %1, UCL = %2, LCL = %3\n")
                    .arg(card.FormatValue(l.CL), card.FormatValue(l.UCL), card.FormatValue(l.LCL));
        }
    }
    return text;
}

} // namespace cli
