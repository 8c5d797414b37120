#include "app/results_view.h"

#include "app/grid_cells.h"
#include "card/card_data_module.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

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

QFont tableFont(bool bold = false)
{
    QFont f;
    // Tahoma where it exists; a font of similar width elsewhere.
    f.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(13);
    f.setBold(bold);
    return f;
}

} // namespace

TResultGrid::TResultGrid(TCardDataModule &card, QWidget *parent)
    : QTableWidget(parent), m_card(card)
{
    setObjectName(QStringLiteral("ResultGrid"));
    setFont(tableFont());
    horizontalHeader()->setFont(tableFont(true));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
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
        return m_card.FormatValue(ParseCellNumber(text, m_card.FormatLocale));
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

void TResultGrid::setNumber(int col, int row, double value)
{
    setText(col, row, CellNumberText(value, Decimals, m_card.FormatLocale));
}

void TResultGrid::FillResults()
{
    const TCardDataModule &c = m_card;
    const int n = std::clamp(c.CalcData.SubGroupCount, 0, MaxSubGroups);
    const TCardType type = c.CalcData.CardType;
    const bool gas = type == TCardType::cardttypeXGas;
    const bool spirit = type == TCardType::cardttypeRSpirt;

    setUpdatesEnabled(false);
    clearContents();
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

    for (int s = 1; s <= n; ++s) {
        const TSubGroupResult &r = c.ResultData[s];
        setText(0, s, QString::number(c.CalcData.SubGroupIndex[s]));
        setNumber(1, s, r.Calc_Average);
        if (!gas) {
            setNumber(2, s, r.Calc_Diapason);
            setNumber(3, s, r.Calc_DiapasonPer);
            setNumber(4, s, spirit ? r.Calc_DiapasonPerSqr : r.Calc_StdDev);
        }
        setText(5, s, c.GetPrim(s));
    }

    const int mean = n + 1;
    const int last = n + 2;
    setText(0, mean, QStringLiteral("Сред."));
    setNumber(1, mean, c.GlobalAverage);
    if (gas) {
        if (n >= 1)
            setText(0, last, QStringLiteral("СКО"));
        setNumber(1, last, c.XGlobalStdDev);
    } else if (spirit) {
        setNumber(2, mean, c.GlobalDiapason);
        setNumber(3, mean, c.GlobalDiapasonPer);
        setNumber(4, mean, c.GlobalDiapasonPerSqr);
        setText(0, last, QStringLiteral("Сумм"));
        setNumber(2, last, c.SummaDiapason);
        setNumber(3, last, c.SummaDiapasonPer);
        setNumber(4, last, c.SummaDiapasonPerSqr);
    } else {
        setNumber(2, mean, c.GlobalDiapason);
        setNumber(3, mean, c.GlobalDiapasonPer);
        setNumber(4, mean, c.GlobalStdDev);
        if (n >= 1)
            setText(0, last, QStringLiteral("Сумм"));
        // A sum of subgroup means says nothing; under "X" the last row stays empty.
        setNumber(2, last, c.SummaDiapason);
        setNumber(3, last, c.SummaDiapasonPer);
    }
    AdjustColumnWidths();
    setUpdatesEnabled(true);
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
                              "S - cтандартное отклонение промеж. прецезионности");
    }
}
