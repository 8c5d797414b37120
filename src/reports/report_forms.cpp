/*
 * Helpers that the card report forms share for building bands and appending them to a Builder.
 * textCell sets the common cell defaults, and the row and heading helpers place such cells side by
 * side from x 0. Each add function appends its titled block only when the card has something to
 * show in it. The longer texts go through addSplittableBand so they may break between lines across
 * pages. attachNumbers gives a named cell the number behind its shown text.
 */
#include "reports/report_forms.h"

#include "card/card_data_module.h"
#include "common/value_marks.h"

#include <algorithm>

namespace report::forms {

Cell textCell(const QString &name, double x, double width, const QString &text, Style style,
              Qt::Alignment align)
{
    Cell c;
    c.name = name;
    c.x = x;
    c.width = width;
    // Table styles start at TableRowHeight and every other style at RowHeight; layout can still
    // make the cell taller.
    c.height = style == Style::ValueHeader || style == Style::Value || style == Style::ValueFooter
                   ? TableRowHeight
                   : RowHeight;
    c.text = text;
    c.style = style;
    c.align = align;
    return c;
}

Band labelValueRow(const QString &bandName, const QString &label, double labelWidth,
                   const QString &valueName, const QString &value, double valueWidth,
                   bool valueBold)
{
    Band b;
    b.name = bandName;
    b.height = RowHeight;
    b.cells << textCell(QString(), 0, labelWidth, label, Style::ValueHeader);
    // The value cell starts right after the label, at x equal to labelWidth.
    Cell v = textCell(valueName, labelWidth, valueWidth, value, Style::Value);
    if (valueBold)
        v.bold = true;
    b.cells << v;
    return b;
}

Band shortValueRow(const Variables &vars, const QString &bandName, const QString &label,
                   const QString &valueName, const QString &memo)
{
    // The memo is expanded against the variables, so "[CL]" becomes the shown value of CL, before
    // the numbers are attached.
    Band band = labelValueRow(bandName, label, ShortLabelWidth, valueName, vars.expand(memo),
                              ShortValueWidth);
    attachNumbers(band, vars);
    return band;
}

void attachNumber(Cell &cell, const Variables &vars, const QString &name)
{
    const QString shown = vars.value(name);
    // The number is attached only when the cell's text begins with the variable's shown text. With
    // StandartS shown as "0,12", a text "0,12" or "0,12%" gets the number. A variable shown empty,
    // or text that does not start with it, gets none.
    if (!shown.isEmpty() && cell.text.startsWith(shown))
        cell.number = vars.number(name);
}

void attachNumbers(Band &band, const Variables &vars)
{
    for (Cell &cell : band.cells) {
        // A cell's name doubles as the variable name; unnamed cells such as labels are skipped.
        if (!cell.name.isEmpty())
            attachNumber(cell, vars, cell.name);
    }
}

void addCalcMessage(Builder &builder, const TCardDataModule &card, double pageWidth)
{
    if (card.CalcMessage.isEmpty())
        return;
    Band band;
    band.name = QStringLiteral("CalcMessage");
    band.height = RowHeight;
    Cell c = textCell(QStringLiteral("CalcMessage"), 0, pageWidth, card.CalcMessage, Style::None);
    c.bold = true;
    // Height 0 lets layout size the message to its lines, so a long message wraps over several.
    c.height = 0;
    band.cells << c;
    builder.addBand(band);
}

void addPassportLines(Builder &builder, const Variables &vars, double width, double rowHeight,
                      Style style, int fontPx)
{
    const auto line = [&](const QString &name, const QString &memo, bool bold) {
        Band band;
        band.name = QStringLiteral("ResultInfo");
        band.height = rowHeight;
        Cell c = textCell(name, 0, width, vars.expand(memo), style);
        c.fontPx = fontPx;
        if (bold)
            c.bold = true;
        band.cells << c;
        // Each passport line asks to stay with the band after it, so no line is left alone at a
        // page foot.
        builder.addBand(band, true);
    };
    // Only the first line, the quality characteristic, is bold.
    line(QStringLiteral("Param"), QStringLiteral("1 Характеристика качества: [Param]"), true);
    line(QStringLiteral("Metod"), QStringLiteral("2 Метод анализа: [Metod]"), false);
    line(QStringLiteral("Period"), QStringLiteral("3 Период: [Period]"), false);
    line(QStringLiteral("Org"), QStringLiteral("4 Лаборатория: [Org]"), false);
}

Band columnsRow(const QString &bandName, const double *widths, int count, const QStringList &names,
                const QStringList &texts, Style style, int fontPx)
{
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    Band band;
    band.name = bandName;
    band.height = TableRowHeight;
    double x = 0;
    for (int i = 0; i < count; ++i) {
        // Header rows are centred throughout; in other rows only the first column is centred and
        // the rest are left-aligned.
        const Qt::Alignment align =
            style == Style::ValueHeader || i == 0 ? centre : Qt::AlignLeft | Qt::AlignVCenter;
        // names and texts need at least count entries and widths count values. x accumulates, so
        // the cells sit edge to edge.
        Cell c = textCell(names.at(i), x, widths[i], texts.at(i), style, align);
        c.fontPx = fontPx;
        band.cells << c;
        x += widths[i];
    }
    return band;
}

Band heading(const QString &bandName, const QString &text, double width, Style style)
{
    Band b;
    b.name = bandName;
    b.height = 24;
    // The text sits at the bottom of the 24-unit band, next to what follows it.
    Cell c = textCell(QString(), 0, width, text, style, Qt::AlignLeft | Qt::AlignBottom);
    b.cells << c;
    return b;
}

Band pictureBand(const QImage &picture, double width, double height)
{
    Band b;
    b.name = QStringLiteral("Picture");
    b.height = height + 6;
    Cell c;
    c.name = QStringLiteral("Picture1");
    c.kind = CellKind::Picture;
    // The picture starts 6 below the band's top, which is why the band is 6 taller than the
    // picture.
    c.y = 6;
    c.width = width;
    c.height = height;
    c.picture = picture;
    c.frame = FrameAll;
    c.stretch = false;
    b.cells << c;
    return b;
}

void addConclusion(Builder &builder, const QString &headingText, const QString &memoName,
                   const QString &text, double pageWidth)
{
    builder.addBand(heading(QStringLiteral("ConclusionHeader"), headingText, pageWidth), true);
    Band memo;
    memo.name = QStringLiteral("Conclusion");
    // The memo is laid out 675 wide. Height 0 lets layout size it to its lines, which
    // addSplittableBand then places one band per line.
    Cell c = textCell(memoName, 0, 675, text, Style::None, Qt::AlignLeft | Qt::AlignTop);
    c.height = 0;
    memo.cells << c;
    builder.addSplittableBand(memo);
}

void addExcludeNotes(Builder &builder, const TCardDataModule &card, double pageWidth)
{
    QStringList lines;
    // Subgroups are numbered from 1, and the count is clamped to 0..MaxSubGroups, so a negative
    // count adds nothing.
    const int count = std::clamp(card.SourceData.SubGroupCount, 0, MaxSubGroups);
    for (int i = 1; i <= count; ++i) {
        const QString note = card.ExcludeNoteText(i);
        if (!note.isEmpty())
            lines << QStringLiteral("Подгруппа %1. %2").arg(i).arg(note);
    }
    // With no notes neither the heading nor the memo appears.
    if (lines.isEmpty())
        return;
    builder.addBand(heading(QStringLiteral("ExcludeNoteHeader"),
                            QStringLiteral("Выключенные подгруппы"), pageWidth),
                    true);
    Band memo;
    memo.name = QStringLiteral("ExcludeNotes");
    Cell c = textCell(QStringLiteral("ExcludeNoteText"), 0, pageWidth,
                      lines.join(QLatin1Char('\n')), Style::None, Qt::AlignLeft | Qt::AlignTop);
    c.height = 0;
    memo.cells << c;
    builder.addSplittableBand(memo);
}

bool isHandValue(const TCardDataModule &card, int k, int j)
{
    // Indexes run from 1, and anything outside the arrays reads as not entered by hand.
    if (k < 1 || k > MaxSubGroups || j < 1 || j > MaxMeasures)
        return false;
    const TSubGroupData &sub = card.CalcData.Data[k];
    // A value counts as entered by hand only when it is flagged so and also has a source file
    // name.
    return sub.SourceByHand[j] && !sub.SourceFileNames[j].isEmpty();
}

void markHandValue(Cell &cell)
{
    cell.fill = HandValueColor();
}

void addHandValueNote(Builder &builder, const TCardDataModule &card, double pageWidth,
                      double markWidth)
{
    // The counts come from the calculated data and are clamped to the array sizes before the
    // search.
    const int count = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    const int measures = std::clamp(card.CalcData.MeasureCount, 0, MaxMeasures);
    bool any = false;
    // Both loops stop at the first hand value, and the note is printed once for the whole card.
    for (int k = 1; k <= count && !any; ++k)
        for (int j = 1; j <= measures && !any; ++j)
            any = isHandValue(card, k, j);
    if (!any)
        return;
    Band band;
    band.name = QStringLiteral("HandValueNote");
    band.height = RowHeight;
    // A cell with the mark, then its meaning.
    Cell mark = textCell(QString(), 0, markWidth, QString(), Style::Value);
    markHandValue(mark);
    band.cells << mark;
    band.cells << textCell(QStringLiteral("HandValueNote"), markWidth, pageWidth - markWidth,
                           HandValueLegend(), Style::None);
    builder.addBand(band);
}

QString subgroupNote(const TCardDataModule &card, int k)
{
    const QString prim = card.GetPrim(k);
    const QString rules = cardrules::NoteAt(card.RuleResult, k);
    if (rules.isEmpty())
        return prim;
    // A note "A" and rule text "B" give "A; B". Without rule text the note alone is returned, even
    // when empty.
    return prim.isEmpty() ? rules : prim + QStringLiteral("; ") + rules;
}

void addRulesAndStages(Builder &builder, const TCardDataModule &card, double pageWidth)
{
    const auto memo = [&](const QString &name, const QString &headingText,
                          const QStringList &lines) {
        // An empty list adds neither heading nor text.
        if (lines.isEmpty())
            return;
        builder.addBand(heading(name + QStringLiteral("Header"), headingText, pageWidth), true);
        Band band;
        band.name = name;
        Cell c = textCell(name + QStringLiteral("Text"), 0, pageWidth,
                          lines.join(QLatin1Char('\n')), Style::None, Qt::AlignLeft | Qt::AlignTop);
        c.height = 0;
        band.cells << c;
        builder.addSplittableBand(band);
    };
    if (card.Rules.IsWestgard()) {
        QStringList lines;
        lines << QStringLiteral("Правила: ") + westgard::RuleSetText(card.Rules);
        // The level line appears only for a card in a set of more than one level. It names how
        // series are matched: by a window of minutes or by subgroup number.
        if (card.RuleResult.LevelCount > 1)
            lines << QStringLiteral("Карта — уровень %1 из %2; серии: %3")
                         .arg(card.RuleResult.OwnLevel)
                         .arg(card.RuleResult.LevelCount)
                         .arg(card.Rules.RunMatch == westgard::TRunMatch::Minutes
                                  ? QStringLiteral("значения в пределах %1 мин")
                                        .arg(card.Rules.RunMinutes)
                                  : QStringLiteral("подгруппы с одинаковым номером"));
        lines += card.RuleResult.Messages;
        int rejections = 0;
        int warnings = 0;
        for (const cardrules::TRuleMark &m : card.RuleResult.Marks) {
            lines << m.Text;
            (m.Severity == westgard::TSeverity::Rejection ? rejections : warnings) += 1;
        }
        // With no marks the block still ends with a line saying no rule was broken.
        if (card.RuleResult.Marks.empty())
            lines << QStringLiteral("Ни одно правило не нарушено.");
        else
            lines << QStringLiteral("Итого: отбраковка — %1, предупреждений — %2.")
                         .arg(rejections)
                         .arg(warnings);
        memo(QStringLiteral("Rules"), QStringLiteral("Правила контроля"), lines);
    }
    if (!card.Stages.empty()) {
        QStringList lines;
        for (int s = 0; s < static_cast<int>(card.Stages.Items.size()); ++s) {
            lines << stages::StageText(card, s);
            const std::size_t i = static_cast<std::size_t>(s);
            // A stage gets its limits line only when the stage result has an entry for it with
            // valid limits.
            if (i < card.StageResult.Stages.size() && card.StageResult.Stages[i].Limits.Valid) {
                const stages::TLimitSet &l = card.StageResult.Stages[i].Limits;
                QString limits = QStringLiteral("    CL = %1, UCL = %2, LCL = %3")
                                     .arg(card.FormatValue(l.CL), card.FormatValue(l.UCL),
                                          card.FormatValue(l.LCL));
                // The warning limits are added only when at least one of them is non-zero.
                if (l.UCL_P != 0 || l.LCL_P != 0)
                    limits += QStringLiteral(", UCL_пр = %1, LCL_пр = %2")
                                  .arg(card.FormatValue(l.UCL_P), card.FormatValue(l.LCL_P));
                lines << limits;
            }
        }
        memo(QStringLiteral("Stages"), QStringLiteral("Этапы и опорные периоды"), lines);
    }
}

} // namespace report::forms
