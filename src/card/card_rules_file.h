#pragma once
// The stages and the rules in the card file: the elements STAGES and RULES beside HEADER under
// the root. Readers that know only HEADER take their values from it by name and never look at
// these, so a card with stages or rules still opens in them (computed as a card without). A
// card without stages, with the eight patterns and no linked levels is written without them,
// as it always was.
//
//   <STAGES>
//     <Stage>
//       <Start>21</Start> <StartReason>…</StartReason> <StartedAt>…</StartedAt>
//       <StartedBy>…</StartedBy> <Fixing>
//         <At>…</At> <User>…</User> <Reason>…</Reason> <RefFirst>1</RefFirst> <RefLast>20</RefLast>
//         <RefDateFrom>0</RefDateFrom> <RefDateTo>0</RefDateTo>
//         <CardType>4</CardType> <MeasureCount>1</MeasureCount> <RInPercent>false</RInPercent>
//         <CL>…</CL> <UCL>…</UCL> … <Sigma>…</Sigma>
//       </Fixing> …
//     </Stage> …
//   </STAGES>
//   <RULES>
//     <Set>westgard</Set> (patterns, westgard, custom) <Rules>1-3s 2-2s R-4s</Rules>
//     <WarningGate>true</WarningGate> <RunMatch>number</RunMatch> (number, minutes)
//     <RunMinutes>30</RunMinutes> <Level>…/level2.crd2</Level> …
//   </RULES>

#include "card/card_stages.h"
#include "card/uncertainty_file.h"
#include "card/westgard.h"

#include <QXmlStreamWriter>

namespace cardrulesfile {

inline QString StagesElementName()
{
    return QStringLiteral("STAGES");
}
inline QString RulesElementName()
{
    return QStringLiteral("RULES");
}

void WriteStages(QXmlStreamWriter &xml, const stages::TCardStages &AStages,
                 const QString &ASeparator);
void WriteRules(QXmlStreamWriter &xml, const westgard::TCardRules &ARules);

// Additions of the program's own: a value that cannot be read keeps its default, a stage or
// fixing that makes no sense (a start out of order, a period outside the card) is dropped
// rather than refusing the card.
stages::TCardStages ReadStages(const uncertainty::TXmlNode &AElement, const QString &ASeparator);
westgard::TCardRules ReadRules(const uncertainty::TXmlNode &AElement);

} // namespace cardrulesfile
