#pragma once
// The card's Westgard rules and stages as the tool prints them (calc, status).

#include <QByteArray>
#include <QString>

class TCardDataModule;

namespace cli {

// Reads the card's linked level cards (read-only) into the card before it is computed.
void readLinkedLevels(TCardDataModule &card, const QString &fileName);
// JSON arrays: the rules' findings, and the stages with their limits and fixings.
QByteArray rulesJson(const TCardDataModule &card);
QByteArray stagesJson(const TCardDataModule &card);
// The text parts: nothing for a card with the eight patterns, or without stages.
QString rulesSummary(const TCardDataModule &card);
QString stagesSummary(const TCardDataModule &card);

} // namespace cli
