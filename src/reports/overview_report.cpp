/*
 * Turns the overview rows into a landscape document. It starts with a title and a summary line
 * giving the time, the number of cards and how many are in any state but Normal. A table follows
 * with its header band repeated on each page. The columns take shares of the printable width left
 * after a fixed chart column, which sits right after the state column in the header and in every
 * row. Each row band carries the state text on its state colour, a picture of the card's recent
 * values, and the row's texts.
 */
#include "reports/overview_report.h"

#include "card/date_time.h"
#include "chart/mini_chart.h"
#include "reports/report_builder.h"
#include "reports/report_forms.h"

namespace report {

namespace {

constexpr double kChartWidth = 110;
constexpr double kChartHeight = 30;

QString shownDateTime(double days)
{
    // Zero days means no time and gives an empty cell, as does a value that does not convert to a
    // valid date-time.
    const QDateTime dt = days != 0 ? cardtime::ToDateTime(days) : QDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

struct Column
{
    QString title;
    // The nine shares add up to 1.00, so together with the chart a row spans the printable width.
    double width; // share of the printable width left beside the chart
};

} // namespace

Document OverviewReport(const std::vector<TOverviewRow> &ARows, const QDateTime &AWhen)
{
    PageSetup setup;
    setup.orientation = QPageLayout::Landscape;
    const QString title = QStringLiteral("Обзор карт");
    Builder builder(setup, title);
    const double width = setup.printableWidth();

    builder.addBand(forms::heading(QStringLiteral("Title"), title, width, Style::TopicHeader));
    qsizetype attention = 0;
    for (const TOverviewRow &row : ARows)
        attention += row.State != TOverviewState::Normal ? 1 : 0;
    builder.addBand(forms::heading(QStringLiteral("Summary"),
                                   QStringLiteral("%1; карт: %2, требуют внимания: %3")
                                       .arg(AWhen.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                                       .arg(ARows.size())
                                       .arg(attention),
                                   width, Style::None));

    const QList<Column> columns{
        {QStringLiteral("Состояние"), 0.10},  {QStringLiteral("Параметр"), 0.17},
        {QStringLiteral("Компонент"), 0.08},  {QStringLiteral("Тип карты"), 0.11},
        {QStringLiteral("Лаборатория"), 0.1}, {QStringLiteral("Подгрупп"), 0.07},
        {QStringLiteral("Последнее"), 0.08},  {QStringLiteral("Дата-время"), 0.09},
        {QStringLiteral("Причина"), 0.20},
    };
    // For a printable width of 770 the rest is 660 and the state column 66 wide.
    const double rest = width - kChartWidth;
    Band header;
    header.name = QStringLiteral("TableHeader");
    header.height = forms::TableRowHeight;
    double x = 0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        header.cells << forms::textCell(QString(), x, rest * columns.at(c).width,
                                        columns.at(c).title, Style::ValueHeader);
        x += rest * columns.at(c).width;
        // Placing the chart right after column 0 gives the order state, chart, parameter and so
        // on. The row loop below repeats the same step so its cells line up with the header.
        if (c == 0) {
            header.cells << forms::textCell(QString(), x, kChartWidth,
                                            QStringLiteral("Последние 30"), Style::ValueHeader);
            x += kChartWidth;
        }
    }
    builder.beginTable(header);
    for (const TOverviewRow &row : ARows) {
        // An Error row with no card type is taken as a card that could not be read, and its
        // subgroup count is left blank.
        const bool read = row.State != TOverviewState::Error || !row.CardTypeName.isEmpty();
        const QStringList texts{
            OverviewStateText(row.State),
            row.Parametr.isEmpty() ? row.CardFile : row.Parametr,
            row.CompName,
            row.CardTypeName,
            row.Laboratory,
            read ? QString::number(row.SubGroupCount) : QString(),
            row.LastValueText,
            shownDateTime(row.LastDateTime),
            row.Reason,
        };
        Band band;
        band.name = QStringLiteral("CardRow");
        // The row starts at the chart's height; layoutBand can still make it taller when a text
        // needs more lines.
        band.height = kChartHeight;
        x = 0;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            Cell cell = forms::textCell(c == 0 ? QStringLiteral("State") : QString(), x,
                                        rest * columns.at(c).width, texts.at(c), Style::Value);
            if (c == 0)
                cell.fill = OverviewStateColor(row.State);
            // Column 6 is "Последнее"; its number is attached only when there is text to show.
            if (c == 6 && !row.LastValueText.isEmpty())
                cell.number = row.LastValue; // the full value behind the text, for spreadsheets
            band.cells << cell;
            x += rest * columns.at(c).width;
            if (c == 0) {
                Cell chart;
                chart.name = QStringLiteral("MiniChart");
                chart.kind = CellKind::Picture;
                chart.x = x;
                chart.width = kChartWidth;
                chart.height = kChartHeight;
                // The image is drawn at twice the cell size, 220 by 60 pixels.
                chart.picture =
                    MiniChartImage(row, QSize(int(kChartWidth) * 2, int(kChartHeight) * 2));
                chart.frame = FrameAll;
                band.cells << chart;
                x += kChartWidth;
            }
        }
        builder.addBand(band);
    }
    // Bands added after this point no longer repeat the header.
    builder.endTable();
    return builder.build();
}

} // namespace report
