/*
 * Adds the card's change history as a page of its own. Nothing is added when the caller does not
 * want it or there are no records. Otherwise it adds a page break, a heading kept with the next
 * band, and a line with the verdict's message and detail when the history is not intact. A table
 * follows whose header repeats on each page, with one row per record in stored order.
 */
#include "reports/history_report.h"

#include "card/card_data_module.h"
#include "card/history_texts.h"
#include "reports/report_forms.h"

namespace report::forms {

void addHistoryPage(Builder &b, const TCardDataModule &card, double width, bool wanted)
{
    const std::vector<cardhistory::TRecord> &records = card.History.Records;
    if (!wanted || records.empty())
        return;
    b.addPageBreak();
    b.addBand(heading(QStringLiteral("HistoryHeader"), QStringLiteral("История изменений карты"),
                      width, Style::TopicHeader),
              true);
    if (!card.HistoryVerdict.Intact)
        b.addBand(
            heading(QStringLiteral("HistoryFinding"),
                    card.HistoryVerdict.Message + QStringLiteral(". ") + card.HistoryVerdict.Detail,
                    width));
    // №, time, who, what, subgroup, old, new, reason: shares of the page's width.
    const double shares[] = {0.05, 0.13, 0.12, 0.16, 0.08, 0.16, 0.14, 0.16};
    // The eight shares add up to 1.00, so the columns fill the width exactly; with a width of 700
    // the "№" column gets 35 and the time 91.
    constexpr int count = 8;
    double widths[count];
    for (int i = 0; i < count; ++i)
        widths[i] = width * shares[i];
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("History_%1").arg(i);
    constexpr int fontPx = 10;
    b.beginTable(
        columnsRow(QStringLiteral("HistoryColumns"), widths, count, names,
                   {QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Кто"),
                    QStringLiteral("Что"), QStringLiteral("Подгр."), QStringLiteral("Было"),
                    QStringLiteral("Стало"), QStringLiteral("Причина")},
                   Style::ValueHeader, fontPx));
    // Values are shown with the first character of the decimal separator of the card's number
    // format.
    const QChar decimal = card.FormatLocale.decimalPoint().front();
    const auto shown = [decimal](const cardhistory::TRecord &r, const QString &AText) {
        return cardhistory::ShownValueText(r, AText, decimal);
    };
    for (std::size_t k = 0; k < records.size(); ++k) {
        const cardhistory::TRecord &r = records[k];
        const QString who = cardhistory::WhoText(r);
        const QString what = cardhistory::WhatText(r);
        QString where = r.SubGroups;
        // A position above zero is appended to the subgroups, so subgroups "5" with position 2
        // read "5/2"; zero or less leaves them as stored.
        if (r.Position > 0)
            where += QLatin1Char('/') + QString::number(r.Position);
        // A fill's lists of files shortened: the file and the window keep them whole.
        const bool fill = r.kind() == cardhistory::TKind::Fill;
        // Row numbers start at 1. For a fill the old and new cells hold FilesText; for any other
        // record they hold the values through ShownValueText.
        b.addBand(columnsRow(QStringLiteral("HistoryRow"), widths, count, names,
                             {QString::number(k + 1), cardhistory::LocalTimeText(r.Time), who, what,
                              where, fill ? cardhistory::FilesText(r.Old) : shown(r, r.Old),
                              fill ? cardhistory::FilesText(r.New) : shown(r, r.New), r.Reason},
                             Style::Value, fontPx));
    }
    b.endTable();
}

} // namespace report::forms
