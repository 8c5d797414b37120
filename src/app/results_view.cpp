#include "app/results_view.h"

#include "app/grid_cells.h"
#include "app/grid_style.h"
#include "card/card_data_module.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

class TResultCellDelegate : public QStyledItemDelegate
{
public:
    explicit TResultCellDelegate(TResultGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int col = index.column();
        const int row = index.row() + 1;
        option->text = m_grid.DisplayText(col, row);
        option->font.setBold(m_grid.RowBold(row));
        if (col == 1)
            option->displayAlignment = Qt::AlignCenter;
        else if (col == 5)
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }

private:
    TResultGrid &m_grid;
};

} // namespace

TResultGrid::TResultGrid(TCardDataModule &card, QWidget *parent)
    : QTableWidget(parent), m_card(card)
{
    setObjectName(QStringLiteral("ResultGrid"));
    ApplyCardGridStyle(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TResultCellDelegate(*this));
    setColumnCount(6);
    setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("X"), QStringLiteral("R"),
                               QStringLiteral("R%"), QStringLiteral("S"),
                               QStringLiteral("Примечание")});
}

QString TResultGrid::HeaderText(int col) const
{
    const QTableWidgetItem *it = horizontalHeaderItem(col);
    return it ? it->text() : QString();
}

QString TResultGrid::CellText(int col, int row) const
{
    if (row == 0)
        return HeaderText(col);
    const QTableWidgetItem *it = item(row - 1, col);
    return it ? it->text() : QString();
}

QString TResultGrid::DisplayText(int col, int row) const
{
    const QString text = CellText(col, row);
    if (row >= 1 && col >= 1 && col <= 4 && IsCellNumber(text, m_card.FormatLocale))
        return ReadableValueText(m_card, ParseCellNumber(text, m_card.FormatLocale));
    return text;
}

void TResultGrid::setText(int col, int row, const QString &text)
{
    QTableWidgetItem *it = item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(col == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row - 1, col, it);
    }
    it->setText(text);
}

void TResultGrid::FillResults()
{
    const TCardDataModule &c = m_card;
    const int n = std::clamp(c.CalcData.SubGroupCount, 0, MaxSubGroups);
    const TCardType type = c.CalcData.CardType;
    const bool gas = type == TCardType::cardttypeXGas;
    const bool spirit = type == TCardType::cardttypeRSpirt;

    setRowCount(n + 2);
    for (int col = 0; col < 6; ++col)
        setColumnHidden(col, false);

    QStringList headers{QStringLiteral("№"), QStringLiteral("X")};
    if (spirit)
        headers << QStringLiteral("Wi") << QStringLiteral("Wi отн %.")
                << QStringLiteral("Wi отн **2");
    else if (gas)
        headers << QString() << QString() << QString();
    else
        headers << QStringLiteral("R") << QStringLiteral("R%") << QStringLiteral("S");
    headers << QStringLiteral("Примечание");
    setHorizontalHeaderLabels(headers);

    // Thousands of cells: each is written once, the model stays quiet meanwhile and the view
    // repaints once at the end.
    const QSignalBlocker quiet(model());
    std::array<QString, 6> cells;
    auto number = [&](double v) { return CellNumberText(v, c.FormatLocale); };
    // The figures of the card as a whole: a dash when its limits are not computed.
    const bool computed = c.CalcMessage.isEmpty();
    auto figure = [&](double v) { return computed ? number(v) : QStringLiteral("—"); };
    auto flush = [&](int row) {
        for (int col = 0; col < 6; ++col)
            setText(col, row, cells[static_cast<std::size_t>(col)]);
        cells.fill(QString());
    };
    // What decides the columns' widths, gathered on the way (measuring every text would cost
    // more than all the rest): of each number column the largest, the most negative and the
    // smallest value (the number format writes all others no wider), the highest subgroup
    // number, every different note.
    struct TExtremes
    {
        double Largest = 0;
        double Negative = 0;
        double Smallest = std::numeric_limits<double>::infinity();
    };
    std::array<TExtremes, 5> extremes{};
    const auto keep = [&](int col, double v) {
        if (!std::isfinite(v))
            return;
        TExtremes &e = extremes[static_cast<std::size_t>(col)];
        if (std::fabs(v) > std::fabs(e.Largest))
            e.Largest = v;
        e.Negative = std::min(e.Negative, v);
        if (v != 0)
            e.Smallest = std::min(e.Smallest, std::fabs(v));
    };
    std::array<QStringList, 6> measured;
    int highest = 0;
    for (int s = 1; s <= n; ++s) {
        const TSubGroupResult &r = c.ResultData[s];
        highest = std::max(highest, c.CalcData.SubGroupIndex[s]);
        cells[0] = QString::number(c.CalcData.SubGroupIndex[s]);
        cells[1] = number(r.Calc_Average);
        keep(1, r.Calc_Average);
        if (!gas) {
            const double last = spirit ? r.Calc_DiapasonPerSqr : r.Calc_StdDev;
            cells[2] = number(r.Calc_Diapason);
            cells[3] = number(r.Calc_DiapasonPer);
            cells[4] = number(last);
            keep(2, r.Calc_Diapason);
            keep(3, r.Calc_DiapasonPer);
            keep(4, last);
        }
        // The note of the limits, then the rules that fired at the subgroup.
        const QString rules = cardrules::NoteAt(c.RuleResult, s);
        cells[5] = c.GetPrim(s);
        if (!rules.isEmpty())
            cells[5] = cells[5].isEmpty() ? rules : cells[5] + QStringLiteral("; ") + rules;
        if (!cells[5].isEmpty() && !measured[5].contains(cells[5]))
            measured[5] << cells[5];
        flush(s);
    }
    if (n >= 1)
        measured[0] << QString::number(highest);
    for (int col = 1; col <= 4; ++col) {
        const TExtremes &e = extremes[static_cast<std::size_t>(col)];
        measured[static_cast<std::size_t>(col)] << ReadableValueText(c, e.Largest);
        if (e.Negative < 0)
            measured[static_cast<std::size_t>(col)] << ReadableValueText(c, e.Negative);
        if (std::isfinite(e.Smallest))
            measured[static_cast<std::size_t>(col)]
                << ReadableValueText(c, e.Negative < 0 ? -e.Smallest : e.Smallest);
    }

    // The mean row and the last row.
    cells[0] = QStringLiteral("Сред.");
    cells[1] = figure(c.GlobalAverage);
    if (!gas) {
        cells[2] = figure(c.GlobalDiapason);
        cells[3] = figure(c.GlobalDiapasonPer);
        cells[4] = figure(spirit ? c.GlobalDiapasonPerSqr : c.GlobalStdDev);
    }
    flush(n + 1);
    if (gas) {
        if (n >= 1)
            cells[0] = QStringLiteral("СКО");
        cells[1] = figure(c.XGlobalStdDev);
    } else {
        if (spirit || n >= 1)
            cells[0] = QStringLiteral("Сумм");
        // A sum of subgroup means says nothing; under "X" the last row stays empty.
        cells[2] = figure(c.SummaDiapason);
        cells[3] = figure(c.SummaDiapasonPer);
        if (spirit)
            cells[4] = figure(c.SummaDiapasonPerSqr);
    }
    flush(n + 2);
    MeasureContents(measured);
    AdjustColumnWidths();
    viewport()->update();
}

void TResultGrid::MeasureContents(const std::array<QStringList, 6> &ATexts)
{
    const QFontMetrics header(horizontalHeader()->font());
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics regular(font());
    const QFontMetrics bold(boldFont);
    constexpr int Margin = 10; // the cell's own padding on both sides, and a little air
    const int rows = GridRowCount();
    for (int col = 0; col < 6; ++col) {
        int width = header.horizontalAdvance(HeaderText(col));
        for (const QString &text : ATexts[static_cast<std::size_t>(col)])
            width = std::max(width, regular.horizontalAdvance(text));
        // The mean row and the bold last row.
        if (rows >= 3)
            width = std::max(width, regular.horizontalAdvance(DisplayText(col, rows - 2)));
        if (rows >= 2)
            width = std::max(width, bold.horizontalAdvance(DisplayText(col, rows - 1)));
        m_contentWidth[static_cast<std::size_t>(col)] = width + Margin;
    }
}

void TResultGrid::AdjustColumnWidths()
{
    const int f = m_card.Settings.FloatFormat;
    const int numberWidth = std::max(f * 10 + 30, 70);
    const bool gas = m_card.CalcData.CardType == TCardType::cardttypeXGas;
    // A header wider than its column widens it, so that no header is cut; so does a number.
    const QFontMetrics header(horizontalHeader()->font());
    const auto content = [this](int col) { return m_contentWidth[static_cast<std::size_t>(col)]; };
    std::array<int, 5> wanted{};
    std::array<int, 5> least{};
    wanted[0] = std::max(50, content(0));
    least[0] = content(0);
    for (int col = 1; col <= 4; ++col) {
        setColumnHidden(col, gas && col >= 2);
        if (gas && col >= 2)
            continue;
        const auto c = static_cast<std::size_t>(col);
        wanted[c] =
            std::max({numberWidth, header.horizontalAdvance(HeaderText(col)) + 10, content(col)});
        least[c] = std::min(wanted[c], std::max(content(col), 1));
    }
    const int note = content(5);
    const int room = viewport()->width();
    int used = 0;
    for (const int w : wanted)
        used += w;
    // Hidden (not laid out yet): the widths of the settings, the note column as the rest.
    if (!isVisible()) {
        for (int col = 0; col <= 4; ++col)
            setColumnWidth(col, wanted[static_cast<std::size_t>(col)]);
        setColumnWidth(5, std::max({room - used, 250 - 30, note}));
        return;
    }
    // Too narrow for all of it: the number columns give up their spare width, each in
    // proportion to what it can spare, until the longest note fits.
    int shortage = used + note - room;
    int spare = 0;
    for (std::size_t c = 0; c < wanted.size(); ++c)
        spare += wanted[c] - least[c];
    if (shortage > 0 && spare > 0) {
        const int give = std::min(shortage, spare);
        int given = 0;
        for (std::size_t c = 0; c < wanted.size(); ++c) {
            const int part = int(qint64(give) * (wanted[c] - least[c]) / spare);
            wanted[c] -= part;
            given += part;
        }
        // What the rounding left over comes from the first column that can still spare it.
        for (std::size_t c = 0; c < wanted.size() && given < give; ++c) {
            const int more = std::min(give - given, wanted[c] - least[c]);
            wanted[c] -= more;
            given += more;
        }
        used -= give;
    }
    for (int col = 0; col <= 4; ++col)
        setColumnWidth(col, wanted[static_cast<std::size_t>(col)]);
    setColumnWidth(5, std::max(room - used, note));
}

void TResultGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    AdjustColumnWidths();
}

void TResultGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    AdjustColumnWidths(); // the room it has is known now
}

QString ResultsLegendText(const TCardDataModule &card)
{
    switch (card.CalcData.CardType) {
    case TCardType::cardttypeRSpirt:
        return QStringLiteral("X - среднее значение;  Wi- раcхождение;  Wi отн. - отн.расхождение\n"
                              "Wi отн **2 - квадрат отн.расхождения");
    case TCardType::cardttypeXGas:
        return QStringLiteral("X - ") + card.PaspData.CompName + QStringLiteral(" : ") +
               card.GetConcName() + QStringLiteral("  СКО-среднеквадратическое отклонение");
    default:
        return QStringLiteral("X - среднее; R - размах ; R размах в %\n"
                              "S - стандартное отклонение промеж. прецизионности");
    }
}
