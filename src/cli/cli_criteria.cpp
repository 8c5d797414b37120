/*
 * Reads the user's special-cause preferences from the program settings without writing them, and
 * renders a card's special-cause findings as a JSON array or as summary text. Both renderers take
 * the card, so findings are shown with the card's own subgroup numbers and criterion mask.
 */
#include "cli/cli_criteria.h"

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "cli/cli_common.h"

namespace cli {

CriteriaChoice userCriteria()
{
    CriteriaChoice choice;
    // Only read: nothing is written, so that CloseKey's sync leaves the store as it was.
    SettingsStore store(ProgramSettingsKey());
    if (!store.OpenKey(false))
        return choice;
    bool ok = false;
    const QString checkName = QStringLiteral("CheckSpecialCauses");
    // The value is read only when it exists. If it is missing or of the wrong type, ok stays false
    // and both defaults are kept: off, with mask 0xFF.
    const bool check = store.ValueExists(checkName) && store.ReadBool(checkName, &ok);
    if (ok) {
        choice.check = check;
        const QString maskName = QStringLiteral("SpecialCauseCriteria");
        if (store.ValueExists(maskName)) {
            const int mask = store.ReadInteger(maskName, &ok);
            // A mask of the wrong type keeps 0xFF while the check setting just read is still used.
            if (ok)
                choice.mask = mask;
        }
    }
    store.CloseKey();
    return choice;
}

QByteArray criteriaJson(const TCardDataModule &card,
                        const std::vector<SpecialCauseFinding> &findings)
{
    QByteArray json = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const SpecialCauseFinding &f = findings[i];
        // Items are indented four spaces and the closing bracket two. This lines the array up as a
        // member of an object written with toJson(true) at the default indent. No findings give
        // "[]".
        json += i > 0 ? ",\n    " : "\n    ";
        json += JsonObject()
                    .integer("criterion", f.Criterion)
                    .integer("first", SpecialCauseSubGroupNumber(card, f.First))
                    .integer("last", SpecialCauseSubGroupNumber(card, f.Last))
                    .integer("signal", SpecialCauseSubGroupNumber(card, f.Signal))
                    .toJson();
    }
    return json + (findings.empty() ? "]" : "\n  ]");
}

QString criteriaSummary(const TCardDataModule &card,
                        const std::vector<SpecialCauseFinding> &findings)
{
    QString heading = QStringLiteral("Критерии особых причин");
    // Bits outside SpecialCauseAllCriteria are ignored. Chosen criteria are listed only when not
    // all are chosen; mask 0b101 gives " (1, 3)".
    const unsigned mask =
        static_cast<unsigned>(card.Settings.SpecialCauseMask) & SpecialCauseAllCriteria;
    if (mask != SpecialCauseAllCriteria) {
        QStringList chosen;
        for (int c = 1; c <= SpecialCauseCriterionCount; ++c) {
            if ((mask >> (c - 1)) & 1u)
                chosen << QString::number(c);
        }
        heading +=
            QStringLiteral(" (%1)").arg(chosen.isEmpty() ? QStringLiteral("ни один не выбран")
                                                         : chosen.join(QStringLiteral(", ")));
    }
    // When the card type has no zones, this message is returned before the findings are looked at.
    if (!SpecialCauseZonesOf(card, nullptr))
        return heading + QStringLiteral(": не проверяются для этого типа карты\n");
    if (findings.empty())
        return heading + QStringLiteral(": не выявлены\n");
    QString text = heading + QStringLiteral(":\n");
    for (const SpecialCauseFinding &f : findings)
        text += QStringLiteral("  ") + SpecialCauseText(card, f) + QLatin1Char('\n');
    return text;
}

} // namespace cli
