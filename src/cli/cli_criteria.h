#pragma once
// The special-cause criteria in the output of `calc`: which criteria the user's settings ask
// for, and the findings as JSON and as summary lines.

#include "card/special_causes.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace cli {

struct CriteriaChoice
{
    bool check = false; // "CheckSpecialCauses"
    int mask = 0xFF;    // "SpecialCauseCriteria": bit N − 1 for criterion N
};

// The user's choice, read without writing anything; off (all eight chosen) when the settings
// hold none or a value of the wrong type.
CriteriaChoice userCriteria();

// [{"criterion": 2, "first": 3, "last": 11, "signal": 11}, …]: the subgroups numbered as the
// analyst sees them, by their numbers in the card (SubGroupIndex).
QByteArray criteriaJson(const TCardDataModule &card,
                        const std::vector<SpecialCauseFinding> &findings);

// Lines for the summary: a heading, then "Критерий N: подгруппы A–B" per finding.
QString criteriaSummary(const TCardDataModule &card,
                        const std::vector<SpecialCauseFinding> &findings);

} // namespace cli
