#pragma once
// How a history record names who made it and what it did, the same in the history window and
// in the report's appendix.

#include "card/card_history.h"

namespace cardhistory {

// The login name, after the analyst's name when one is set: "Иванова (ivanova)".
inline QString WhoText(const TRecord &ARecord)
{
    if (ARecord.Analyst.isEmpty())
        return ARecord.User;
    return ARecord.Analyst + QStringLiteral(" (") + ARecord.User + QLatin1Char(')');
}

// The kind of the record, with its note when it has one.
inline QString WhatText(const TRecord &ARecord)
{
    QString what = KindText(ARecord.Kind);
    if (!ARecord.Note.isEmpty())
        what += QStringLiteral(": ") + ARecord.Note;
    return what;
}

} // namespace cardhistory
