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
    for (int s = 1; s <= n; ++s) {
        const TSubGroupResult &r = c.ResultData[s];
        cells[0] = QString::number(c.CalcData.SubGroupIndex[s]);
        cells[1] = number(r.Calc_Average);
        if (!gas) {
            cells[2] = number(r.Calc_Diapason);
            cells[3] = number(r.Calc_DiapasonPer);
            cells[4] = number(spirit ? r.Calc_DiapasonPerSqr : r.Calc_StdDev);
        }
        // The note of the limits, then the rules that fired at the subgroup.
        const QString rules = cardrules::NoteAt(c.RuleResult, s);
        cells[5] = c.GetPrim(s);
        if (!rules.isEmpty())
            cells[5] = cells[5].isEmpty() ? rules : cells[5] + QStringLiteral("; ") + rules;
        flush(s);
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
    AdjustColumnWidths();
    viewport()->update();
}

void TResultGrid::AdjustColumnWidths()
{
    const int f = m_card.FloatFormat;
    const int numberWidth = std::max(f * 10 + 30, 70);
    const bool gas = m_card.CalcData.CardType == TCardType::cardttypeXGas;
    // A header wider than its column widens it, so that no header is cut.
    const QFontMetrics header(horizontalHeader()->font());
    auto widthOf = [&](int col) {
        return std::max(numberWidth, header.horizontalAdvance(HeaderText(col)) + 10);
    };
    setColumnWidth(0, 50);
    setColumnWidth(1, widthOf(1));
    int used = 50 + columnWidth(1);
    for (int col = 2; col <= 4; ++col) {
        setColumnHidden(col, gas);
        if (!gas) {
            setColumnWidth(col, widthOf(col));
            used += columnWidth(col);
        }
    }
    const int w = viewport()->width() - used;
    setColumnWidth(5, std::max(w, 250) - 30);
}

void TResultGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    AdjustColumnWidths();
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
