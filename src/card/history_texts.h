#pragma once
// How a history record names who made it and what it did, the same in the history window and
// in the report's appendix.

#include "card/card_history.h"

#include <QStringList>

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

// The files of a fill ("a.chr; b.chr; …") for a printed page: up to six whole, longer lists
// as their first three, "…", the last and how many there are, so that a first fill of a
// thousand chromatograms does not take pages of the report. The file keeps every name.
inline QString FilesText(const QString &AFiles)
{
    const QStringList names = AFiles.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    const qsizetype n = names.size();
    if (n <= 6)
        return AFiles;
    const qsizetype last = n % 10;
    const qsizetype tens = n % 100;
    const QString word = last == 1 && tens != 11 ? QStringLiteral("файл")
                         : last >= 2 && last <= 4 && (tens < 12 || tens > 14)
                             ? QStringLiteral("файла")
                             : QStringLiteral("файлов");
    return QStringList{names.at(0), names.at(1), names.at(2), QStringLiteral("…"), names.last()}
               .join(QStringLiteral("; ")) +
           QStringLiteral(" (%1 %2)").arg(n).arg(word);
}

// An old or new value as the analyst reads it: the numbers of values and standard values with
// the decimal sign of the window's numbers. The record keeps them with a point, and the
// chromatogram names in brackets and texts of other kinds are shown as kept.
inline QString ShownValueText(const TRecord &ARecord, const QString &AText, QChar ADecimal)
{
    switch (ARecord.kind()) {
    case TKind::Value:
    case TKind::Pasted:
    case TKind::Cleared:
    case TKind::Standard:
    case TKind::Undo:
    case TKind::Redo:
        break;
    default:
        return AText;
    }
    if (ADecimal == QLatin1Char('.'))
        return AText;
    QString shown = AText;
    int inName = 0;
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c == QLatin1Char('['))
            ++inName;
        else if (c == QLatin1Char(']') && inName > 0)
            --inName;
        else if (c == QLatin1Char('.') && inName == 0 && shown.at(i - 1).isDigit() &&
                 shown.at(i + 1).isDigit())
            shown[i] = ADecimal;
    }
    return shown;
}

} // namespace cardhistory
