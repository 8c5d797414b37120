#pragma once
// Building blocks shared by the three report forms: label and value rows, headings, the chart
// picture and the conclusion.

#include "reports/report_builder.h"
#include "reports/report_variables.h"

class TCardDataModule;

namespace report::forms {

inline constexpr double RowHeight = 18;
inline constexpr double TableRowHeight = 16;

Cell textCell(const QString &name, double x, double width, const QString &text, Style style,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A label in ValueHeader and its value in Value, side by side.
Band labelValueRow(const QString &bandName, const QString &label, double labelWidth,
                   const QString &valueName, const QString &value, double valueWidth,
                   bool valueBold = false);
// The value rows of the spirit and gas forms: the label, and the memo expanded into the value.
inline constexpr double ShortLabelWidth = 400;
inline constexpr double ShortValueWidth = 123;
Band shortValueRow(const Variables &vars, const QString &bandName, const QString &label,
                   const QString &valueName, const QString &memo);
// The passport lines above the table of the spirit and gas forms ("1 Характеристика
// качества: …" to "4 Лаборатория: …", the first bold), in bands that repeat their heading.
// fontPx 0: the style's.
void addPassportLines(Builder &builder, const Variables &vars, double width, double rowHeight,
                      Style style, int fontPx = 0);
// One row of a table of the first `count` columns of those widths: the header row and the
// first column centred, the others to the left.
Band columnsRow(const QString &bandName, const double *widths, int count, const QStringList &names,
                const QStringList &texts, Style style, int fontPx = 0);
Band heading(const QString &bandName, const QString &text, double width,
             Style style = Style::SubTopicHeader);
Band pictureBand(const QImage &picture, double width, double height);
// The heading and the conclusion memo (675 wide, as tall as its text, split over pages).
void addConclusion(Builder &builder, const QString &headingText, const QString &memoName,
                   const QString &text, double pageWidth);

// The full value of the number variable `name` given to a cell that shows it (its text begins
// with the variable's text), for the spreadsheet exporters; attachNumbers does it for every cell
// of the band by the cell's own name.
void attachNumber(Cell &cell, const Variables &vars, const QString &name);
void attachNumbers(Band &band, const Variables &vars);

// Under the limits: why they are not computed (the card's CalcMessage). Nothing when they are.
void addCalcMessage(Builder &builder, const TCardDataModule &card, double pageWidth);

// Under the data table: the excluded subgroups that carry a note, one line each (number in the
// card, when, who, why). Nothing when there are none.
void addExcludeNotes(Builder &builder, const TCardDataModule &card, double pageWidth);

// Whether value j of subgroup k of the calculation was typed by hand over its chromatogram's.
bool isHandValue(const TCardDataModule &card, int k, int j);
// Marks the cell of such a value: its background, as the window's table does; the text stays
// the number, so that every export keeps it a number.
void markHandValue(Cell &cell);
// Under the data table, when it shows a value typed by hand: the mark (as wide as the table's
// first column, so that spreadsheet exports get no column of their own for it) and what it
// means.
void addHandValueNote(Builder &builder, const TCardDataModule &card, double pageWidth,
                      double markWidth);
// The card's rules and what they found (rejections and warnings named apart), and its stages:
// each stage's subgroups, reference period, limits, and when, by whom and why they were fixed.
// Nothing for a card with the eight patterns and without stages.
void addRulesAndStages(Builder &builder, const TCardDataModule &card, double pageWidth);
// The note of subgroup k of the calculation in a report's table: the limits' note and the rules.
QString subgroupNote(const TCardDataModule &card, int k);

} // namespace report::forms
