// The uncertainty page of the card's report forms (uncertainty_report.h).

#include "reports/uncertainty_report.h"

#include "card/card_data_module.h"
#include "card/number_text.h"
#include "card/uncertainty_card.h"
#include "reports/report_forms.h"

#include <QFileInfo>

#include <cmath>

namespace report::forms {

namespace {

// Width of the label column in the control-value rows; the value cell takes the rest of the page
// width.
constexpr double LabelWidth = 330;
// Pixel font size of the table cells and of the card-type meaning line.
constexpr int SmallFont = 11;

// One band of RowHeight holding a single text cell across the given width, bold only when asked.
Band textLine(const QString &bandName, const QString &cellName, const QString &text, double width,
              bool bold = false)
{
    Band band;
    band.name = bandName;
    band.height = RowHeight;
    Cell c = textCell(cellName, 0, width, text, Style::None);
    if (bold)
        c.bold = true;
    band.cells << c;
    return band;
}

// A table of the given column widths: the header row, then the rows (first column to the left,
// the others to the right).
void addTable(Builder &b, const QString &name, const QList<double> &widths,
              const QStringList &header, const QList<QStringList> &rows)
{
    // Places the cells left to right at the running x. A row with fewer texts than widths gets
    // empty cells, and texts beyond the widths are dropped. Cells are named after the table and
    // the index, for example UncertaintyRound_0.
    const auto row = [&](const QStringList &texts, Style style) {
        Band band;
        band.name = name;
        band.height = TableRowHeight;
        double x = 0;
        for (int i = 0; i < widths.size(); ++i) {
            // Header cells are centred. In body rows column 0 is left-aligned and the others are
            // right-aligned, all of them centred vertically.
            const Qt::Alignment align = style == Style::ValueHeader ? Qt::AlignCenter
                                        : i == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                 : Qt::AlignRight | Qt::AlignVCenter;
            Cell c = textCell(QStringLiteral("%1_%2").arg(name).arg(i), x, widths.at(i),
                              i < texts.size() ? texts.at(i) : QString(), style, align);
            c.fontPx = SmallFont;
            band.cells << c;
            x += widths.at(i);
        }
        return band;
    };
    // The header row goes to beginTable; the body rows are added between it and endTable.
    b.beginTable(row(header, Style::ValueHeader));
    for (const QStringList &texts : rows)
        b.addBand(row(texts, Style::Value));
    b.endTable();
}

// A non-finite value, such as NaN, prints as empty text. Other values go through GeneralNumberText
// with the locale's decimal point and 6 as its last argument.
QString number(const TCardDataModule &card, double v)
{
    return std::isfinite(v) ? GeneralNumberText(v, card.FormatLocale.decimalPoint(), 6) : QString();
}

// An entry the evaluation did not use shows no number at all. It shows "не учит." when its Problem
// text is empty, and a dash when there is a problem. Used entries are printed with 4 instead of 6
// as the last argument.
QString computed(const TCardDataModule &card, const uncertainty::TBiasEntry &e, double v)
{
    if (!e.Used)
        return e.Problem.isEmpty() ? QStringLiteral("не учит.") : QStringLiteral("—");
    return std::isfinite(v) ? GeneralNumberText(v, card.FormatLocale.decimalPoint(), 4) : QString();
}

} // namespace

void addUncertaintyPage(Builder &b, const TCardDataModule &card, double width, bool force)
{
    using namespace uncertainty;
    const TUncertaintyInput &in = card.Uncertainty;
    // Without force, a card that does not want the page gets nothing added, not even the page
    // break.
    if (!force && !in.WantsReportPage())
        return;
    // Evaluated once; the control rows, the entry tables, the budget and the U line all read this
    // one evaluation.
    const TEvaluation e = Evaluate(card);
    const TResult &r = e.Result;
    // In relative mode the bias and u(Cref) headers get ", %" appended; in absolute mode they stay
    // bare.
    const QString unit = in.Mode == TMode::Relative ? QStringLiteral(", %") : QString();

    b.addPageBreak();
    b.addBand(heading(QStringLiteral("UncertaintyHeader"),
                      QStringLiteral("Неопределённость "
                                     "измерений"),
                      width, Style::TopicHeader),
              true);
    // Only the file-name part of the card's path is printed, or "(новая карта)" when the card has
    // no file name. An empty component name prints as "не задан".
    b.addBand(textLine(QStringLiteral("UncertaintyCard"), QStringLiteral("UncertaintyCard"),
                       QStringLiteral("Карта: %1; %2; компонент: %3")
                           .arg(card.Settings.LastCardFileName.isEmpty()
                                    ? QStringLiteral("(новая карта)")
                                    : QFileInfo(card.Settings.LastCardFileName).fileName(),
                                TCardDataModule::DecodeCardType(card.SourceData.CardType),
                                card.PaspData.CompName.isEmpty() ? QStringLiteral("не задан")
                                                                 : card.PaspData.CompName),
                       width));
    Band meaning =
        textLine(QStringLiteral("UncertaintyMeaning"), QStringLiteral("UncertaintyMeaning"),
                 CardTypeMeaning(card.SourceData.CardType), width);
    // textLine adds exactly one cell, so first() is the meaning text itself.
    meaning.cells.first().fontPx = SmallFont;
    b.addBand(meaning);

    // The control values and the subgroups they came from.
    b.addBand(heading(QStringLiteral("UncertaintyControlHeader"),
                      QStringLiteral("Контрольные значения"), width),
              true);
    // A relative value is appended in parentheses: a value 0.52 with relative 1.3 prints as "0.52
    // (1.3 %)".
    for (const TTextRow &row : ControlRows(e, card)) {
        QString value = row.Value;
        if (!row.Relative.isEmpty())
            value += QStringLiteral("  (%1 %)").arg(row.Relative);
        // Only the "Подгруппы" row gets a named value cell, UncertaintySubGroups; the other rows
        // pass an empty name.
        b.addBand(labelValueRow(QStringLiteral("UncertaintyControl"), row.Label, LabelWidth,
                                row.Label == QStringLiteral("Подгруппы")
                                    ? QStringLiteral("UncertaintySubGroups")
                                    : QString(),
                                value, width - LabelWidth));
    }

    // The entries.
    if (!in.RefMaterials.empty() || !in.Rounds.empty() || !in.Recoveries.empty())
        b.addBand(heading(QStringLiteral("UncertaintyEntriesHeader"),
                          QStringLiteral("Данные о смещении"), width),
                  true);
    // Looks up the computed entry by kind and by row number, searching linearly. A null result
    // leaves that row's computed columns empty.
    const auto entryOf = [&](TEntryKind kind, int row) -> const TBiasEntry * {
        for (const TBiasEntry &x : r.Entries)
            if (x.Kind == kind && x.Row == row)
                return &x;
        return nullptr;
    };
    if (!in.RefMaterials.empty()) {
        QList<QStringList> rows;
        for (std::size_t i = 0; i < in.RefMaterials.size(); ++i) {
            const TReferenceMaterial &m = in.RefMaterials[i];
            // Input index i is looked up as row i + 1, so the first standard sample is row 1.
            const TBiasEntry *x = entryOf(TEntryKind::RefMaterial, int(i) + 1);
            // A count of zero or less prints as an empty cell, in the same way as a non-finite
            // number.
            rows << QStringList{m.Name,
                                number(card, m.Certified),
                                number(card, m.Expanded),
                                number(card, m.K),
                                number(card, m.LabMean),
                                number(card, m.LabSD),
                                m.Count > 0 ? QString::number(m.Count) : QString(),
                                x ? computed(card, *x, x->Bias) : QString(),
                                x ? computed(card, *x, x->RefU) : QString()};
        }
        // Nine widths totalling 645, matching the nine header texts and the nine texts of each
        // row.
        addTable(b, QStringLiteral("UncertaintyRefMaterial"), {150, 70, 55, 35, 70, 60, 35, 85, 85},
                 {QStringLiteral("Стандартный образец"), QStringLiteral("Аттест."),
                  QStringLiteral("U"), QStringLiteral("k"), QStringLiteral("Среднее"),
                  QStringLiteral("СКО"), QStringLiteral("n"), QStringLiteral("Смещение") + unit,
                  QStringLiteral("u(Cref)") + unit},
                 rows);
    }
    if (!in.Rounds.empty()) {
        QList<QStringList> rows;
        for (std::size_t i = 0; i < in.Rounds.size(); ++i) {
            const TProficiencyRound &p = in.Rounds[i];
            const TBiasEntry *x = entryOf(TEntryKind::Round, int(i) + 1);
            // The spread always ends in " (s_R)" or " (u)" according to SpreadIsSD. A non-finite
            // spread therefore shows only that suffix.
            rows << QStringList{p.Name,
                                number(card, p.LabResult),
                                number(card, p.Assigned),
                                number(card, p.Spread) + (p.SpreadIsSD ? QStringLiteral(" (s_R)")
                                                                       : QStringLiteral(" (u)")),
                                p.Participants > 0 ? QString::number(p.Participants) : QString(),
                                x ? computed(card, *x, x->Bias) : QString(),
                                x ? computed(card, *x, x->RefU) : QString()};
        }
        // Seven columns, again 645 in all.
        addTable(b, QStringLiteral("UncertaintyRound"), {150, 80, 85, 90, 75, 85, 80},
                 {QStringLiteral("Раунд проверки квалификации"), QStringLiteral("Лаб."),
                  QStringLiteral("Приписанное"), QStringLiteral("s_R или u"),
                  QStringLiteral("Участников"), QStringLiteral("Смещение") + unit,
                  QStringLiteral("u(Cref)") + unit},
                 rows);
    }
    if (!in.Recoveries.empty()) {
        QList<QStringList> rows;
        for (std::size_t i = 0; i < in.Recoveries.size(); ++i) {
            const TRecovery &c = in.Recoveries[i];
            const TBiasEntry *x = entryOf(TEntryKind::Recovery, int(i) + 1);
            // For spike recoveries the two computed columns are the recovery and the bias, not the
            // bias and u(Cref).
            rows << QStringList{c.Name,
                                number(card, c.Unspiked),
                                number(card, c.Spiked),
                                number(card, c.Added),
                                number(card, c.AddedUncertainty),
                                x ? computed(card, *x, x->Recovery) : QString(),
                                x ? computed(card, *x, x->Bias) : QString()};
        }
        // Seven columns, 645 in all.
        addTable(b, QStringLiteral("UncertaintyRecovery"), {160, 80, 80, 80, 80, 80, 85},
                 {QStringLiteral("Введено–найдено"), QStringLiteral("Без добавки"),
                  QStringLiteral("С добавкой"), QStringLiteral("Добавлено"),
                  QStringLiteral("u добавки, %"), QStringLiteral("Извлечение, %"),
                  QStringLiteral("Смещение") + unit},
                 rows);
    }

    // The budget.
    b.addBand(heading(QStringLiteral("UncertaintyBudgetHeader"),
                      QStringLiteral("Бюджет неопределённости"), width),
              true);
    // Each budget row carries its label, value, relative value and share straight into the four
    // columns, which total 675.
    QList<QStringList> budget;
    for (const TTextRow &row : BudgetRows(e, card))
        budget << QStringList{row.Label, row.Value, row.Relative, row.Share};
    addTable(b, QStringLiteral("UncertaintyBudget"), {330, 115, 115, 115},
             {QStringLiteral("Составляющая"), QStringLiteral("Значение"), QStringLiteral("%"),
              QStringLiteral("Доля в u_c², %")},
             budget);
    // The U line is added only when the evaluation produced a result.
    if (r.HasResult) {
        const QString sep = card.FormatLocale.decimalPoint();
        // The absolute U is printed in the card's number format, or as a dash when it is not
        // finite. The relative part and k are printed whatever it is.
        const double absU = r.Absolute(r.U);
        b.addBand(textLine(
            QStringLiteral("UncertaintyResult"), QStringLiteral("UncertaintyU"),
            QStringLiteral("U = %1 (%2 %), k = %3; u_c = √(u(Rw)² + u(bias)²)")
                .arg(std::isfinite(absU) ? card.FormatValue(absU) : QStringLiteral("—"),
                     PercentText(r.Relative(r.U), sep), GeneralNumberText(r.Coverage, sep, 6)),
            width, true));
    }
    if (!r.Warnings.isEmpty()) {
        b.addBand(heading(QStringLiteral("UncertaintyWarningsHeader"), QStringLiteral("Замечания"),
                          width),
                  true);
        Band memo;
        memo.name = QStringLiteral("UncertaintyWarnings");
        QStringList lines;
        // Each warning becomes one bulleted line. Joining them with '\n' makes every warning start
        // a new line when the text is broken into lines.
        for (const QString &w : r.Warnings)
            lines << QStringLiteral("• ") + w;
        Cell c = textCell(QStringLiteral("UncertaintyWarningText"), 0, width,
                          lines.join(QLatin1Char('\n')), Style::None, Qt::AlignLeft | Qt::AlignTop);
        // Height 0 instead of a fixed row height. Unlike every other band here, this one is added
        // with addSplittableBand.
        c.height = 0;
        memo.cells << c;
        b.addSplittableBand(memo);
    }
}

} // namespace report::forms
