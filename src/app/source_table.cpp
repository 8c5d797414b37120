/*
 * Keeps the subgroup values of the card in a Qt table and converts between the grid coordinates
 * the methods use and the widget's own, where grid row r is widget row r − 1. The delegate formats
 * the value cells for display, paints the row colours, the italic and the hand mark, and passes
 * every confirmed edit to SetCellByHand. Check boxes set from code raise the m_updating flag, so
 * that only the analyst's clicks reach ExcludeClicked. SyncFromCard writes only into rows and
 * columns that already exist, so LayoutForCard has to run first for a card of a new size.
 */
#include "app/source_table.h"

#include "app/grid_cells.h"
#include "app/grid_style.h"
#include "card/card_data_module.h"
#include "common/value_marks.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// Shows value cells through the card's number format, paints the row fonts, and edits values as
// numbers only.
class TSourceCellDelegate : public QStyledItemDelegate
{
public:
    // The table is the delegate's Qt parent and deletes it; the delegate reads every display rule
    // back from the table through m_table.
    explicit TSourceCellDelegate(TSourceTable &table) : QStyledItemDelegate(&table), m_table(table)
    {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int col = index.column();
        // The model's rows start at 0 and the grid's subgroup rows at 1, so every call to the
        // table adds one.
        const int row = index.row() + 1;
        option->text = m_table.DisplayText(col, row);
        QColor color = m_table.RowTextColor(row);
        // The number of a subgroup left out of the calculation (a value missing) is grey too.
        if (col == 0 && !m_table.RowInCalculation(row))
            color = QColor(128, 128, 128);
        option->palette.setColor(QPalette::Text, color);
        // On a selected cell black text turns white, and a coloured or grey row keeps its hue in a
        // lighter shade so that it stays readable on the highlight.
        option->palette.setColor(QPalette::HighlightedText, color == QColor(Qt::black)
                                                                ? QColor(Qt::white)
                                                                : color.lighter(160));
        option->font.setItalic(m_table.RowItalic(row));
        // A value typed over its chromatogram's has the mark the reports give it too.
        if (m_table.CellByHand(col, row))
            option->backgroundBrush = HandValueColor();
        if (col == 1)
            option->displayAlignment = Qt::AlignCenter;
        else if (col == 5)
            option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // A null editor keeps the number and check box columns from ever opening an editor; the
        // check box changes through its check state only.
        if (index.column() < 2)
            return nullptr;
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The validator takes the card's locale, so the decimal separator it accepts matches the
        // one ParseCellNumber reads; the validator is a child of the edit and is deleted with it.
        const QRegularExpression re(TypedNumberPattern(m_table.Card().FormatLocale));
        edit->setValidator(new QRegularExpressionValidator(re, edit));
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor starts from the stored text and not from DisplayText, so the analyst edits
        // the full value rather than the rounded one.
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        const QLocale &loc = m_table.Card().FormatLocale;
        bool isNumber = false;
        const double v = ParseCellNumber(edit->text(), loc, &isNumber);
        // Only numbers get in; an unfinished entry such as "1e" is refused and the cell keeps
        // what it held.
        if (!isNumber) {
            emit m_table.NumberRefused(edit->text());
            return;
        }
        // The model argument is not used: SetCellByHand writes the cell, sets the hand mark and
        // emits EditedByHand, and does none of these when the value typed equals what the cell
        // held.
        m_table.SetCellByHand(index.column(), index.row() + 1, v);
    }

    // The program's keys that a line edit would keep for itself (Ctrl+A "select all", and the
    // deleting keys Ctrl+K, Ctrl+D, Ctrl+H of some desktops) run the program's actions, as the
    // menu shows them; those actions take the value being typed first. The clipboard keys stay
    // the editor's, for the text being typed.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->modifiers() == Qt::ControlModifier &&
                (key->key() == Qt::Key_A || key->key() == Qt::Key_K || key->key() == Qt::Key_D ||
                 key->key() == Qt::Key_H)) {
                // Ignoring the override while reporting it handled keeps the line edit from
                // claiming the key, so the shortcut goes on to the window's actions.
                event->ignore();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // An empty tip falls back to the base handler, which shows the item's own tooltip if it
        // has one.
        if (event && event->type() == QEvent::ToolTip && index.isValid()) {
            const QString tip = m_table.CellTipText(index.column(), index.row() + 1);
            if (!tip.isEmpty()) {
                QToolTip::showText(event->globalPos(), tip, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    TSourceTable &m_table;
};

} // namespace

TSourceTable::TSourceTable(TCardDataModule &card, QWidget *parent)
    : QTableWidget(parent), m_card(card)
{
    setObjectName(QStringLiteral("SourceGrid"));
    ApplyCardGridStyle(*this);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing over a cell open its editor at once, with the key as the first
    // character.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    auto *delegate = new TSourceCellDelegate(*this);
    setItemDelegate(delegate);
    // The signal reports the current cell at the moment the editor closes, in grid coordinates.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this] { emit CellEditFinished(CurrentGridCol(), CurrentGridRow()); });
    connect(this, &QTableWidget::itemChanged, this, &TSourceTable::onItemChanged);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        // A row of −1 comes when the table loses its current cell, for example when it is emptied.
        if (row < 0)
            return;
        // Columns 0 and 1 are fixed: the current cell is always a value cell.
        if (col < 2 && columnCount() > 2) {
            // This call raises currentCellChanged again with column 2, and that second call emits
            // CurrentCellMoved; NoUpdate leaves the selection as it was. With no value column the
            // current cell stays where it is and is reported.
            setCurrentCell(row, 2, QItemSelectionModel::NoUpdate);
            return;
        }
        emit CurrentCellMoved(col, row + 1);
    });
    connect(this, &QTableWidget::cellPressed, this,
            [this](int row, int) { emit RowClicked(row + 1); });
    // Until LayoutForCard runs there are only the two fixed columns and no rows.
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Выкл")});
}

QTableWidgetItem *TSourceTable::ensureItem(int col, int row)
{
    // Cells get items only when they are first written; value cells keep the default flags and so
    // stay selectable and editable, unlike columns 0 and 1.
    QTableWidgetItem *it = item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        if (col == 0)
            it->setFlags(Qt::ItemIsEnabled);
        else if (col == 1)
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        setItem(row - 1, col, it);
    }
    return it;
}

void TSourceTable::LayoutForCard()
{
    // The measure count is kept at 1 or more, so the table always has at least one value column.
    const int n = std::clamp(m_card.SourceData.SubGroupCount, 0, MaxSubGroups);
    const int m = std::clamp(m_card.SourceData.MeasureCount, 1, MaxMeasures);
    // The previous flag is saved rather than cleared, so a call made while a sync is running
    // leaves the flag raised for the caller.
    const bool was = m_updating;
    m_updating = true;
    setColumnCount(m + 2);
    setRowCount(n);
    QStringList headers{QStringLiteral("№"), QStringLiteral("Выкл")};
    for (int j = 1; j <= m; ++j)
        headers << QStringLiteral("X%1").arg(j);
    setHorizontalHeaderLabels(headers);
    for (int row = 1; row <= n; ++row) {
        ensureItem(0, row)->setText(QString::number(row));
        QTableWidgetItem *check = ensureItem(1, row);
        // Only new rows get an unchecked box; a row that existed already keeps its switch when the
        // layout is redone.
        if (check->data(Qt::CheckStateRole).isNull())
            check->setCheckState(Qt::Unchecked);
    }
    m_updating = was;
    AdjustColumnWidths();
}

void TSourceTable::AdjustColumnWidths()
{
    const int m = std::max(1, columnCount() - 2);
    const int f = m_card.Settings.FloatFormat;
    setColumnWidth(0, 40);
    setColumnWidth(1, 43);
    // For example, FloatFormat 3 with 4 measures gives max(60, 90) = 90 pixels per value column;
    // with 2 measures it gives max(60, 180) = 180.
    const int width = std::max(f * 10 + 30, 360 / m);
    for (int col = 2; col < columnCount(); ++col)
        setColumnWidth(col, width);
}

QString TSourceTable::CellText(int col, int row) const
{
    const QTableWidgetItem *it = item(row - 1, col);
    // A cell without an item reads as empty, which CellNumber turns into NoValue.
    return it ? it->text() : QString();
}

void TSourceTable::SetCellText(int col, int row, const QString &text)
{
    if (row < 1 || row > rowCount() || col < 0 || col >= columnCount())
        return;
    ensureItem(col, row)->setText(text);
}

double TSourceTable::CellNumber(int col, int row) const
{
    return ParseCellNumber(CellText(col, row), m_card.FormatLocale);
}

void TSourceTable::SetCellNumber(int col, int row, double value)
{
    SetCellText(col, row, CellNumberText(value, m_card.FormatLocale));
}

bool TSourceTable::SetCellByHand(int col, int row, double value)
{
    if (row < 1 || row > rowCount() || col < 2 || col >= columnCount())
        return false;
    // Comparing through CellNumber means an empty cell cleared again also counts as unchanged.
    if (SameValue(CellNumber(col, row), value))
        return false; // an edit that changed nothing marks nothing
    SetCellNumber(col, row, value);
    // Column 2 holds measure 1, and the card's subgroup data is indexed by the grid row itself.
    const int measure = col - 1;
    if (row <= MaxSubGroups && measure <= MaxMeasures) {
        TSubGroupData &d = m_card.SourceData.Data[row];
        // A folder card keeps what the analyst typed, over a chromatogram or where none is; a
        // cleared cell is the folder's again, filled by its next read.
        if (m_card.PaspData.DataInputType == TDataInputType::Folder)
            d.SourceByHand[measure] = !IsNoValue(value);
        else
            d.SourceByHand[measure] = !d.SourceFileNames[measure].isEmpty();
    }
    emit EditedByHand();
    return true;
}

QString TSourceTable::DisplayText(int col, int row) const
{
    if (row < 1)
        return {};
    // The subgroup's own number, the one every other view and the notes use.
    if (col == 0)
        return row <= MaxSubGroups ? QString::number(row) : QString();
    const QString text = CellText(col, row);
    // Text that does not parse as a number is shown as it stands, without the number format.
    if (col >= 2 && IsCellNumber(text, m_card.FormatLocale))
        return ReadableValueText(m_card, ParseCellNumber(text, m_card.FormatLocale));
    return text;
}

bool TSourceTable::RowChecked(int row) const
{
    const QTableWidgetItem *it = item(row - 1, 1);
    // A row without a check box item counts as switched on.
    return it && it->checkState() == Qt::Checked;
}

void TSourceTable::SetRowChecked(int row, bool checked)
{
    if (row < 1 || row > rowCount() || columnCount() < 2)
        return;
    const bool was = m_updating;
    m_updating = true;
    ensureItem(1, row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_updating = was;
}

int TSourceTable::CurrentGridCol() const
{
    return currentColumn();
}

int TSourceTable::CurrentGridRow() const
{
    // With no current cell currentRow() is −1, which becomes grid row 0, the header.
    return currentRow() + 1;
}

void TSourceTable::SetCurrentGridCell(int col, int row)
{
    setCurrentCell(row - 1, col);
}

QRect TSourceTable::SelectionGridRect() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return QRect(QPoint(CurrentGridCol(), CurrentGridRow()), QSize(1, 1));
    // Of several selected ranges only the first is used.
    const QTableWidgetSelectionRange &r = ranges.first();
    // A QRect built from two corners includes both of them, so right() and bottom() are the last
    // selected column and row.
    return QRect(QPoint(r.leftColumn(), r.topRow() + 1),
                 QPoint(r.rightColumn(), r.bottomRow() + 1));
}

QString TSourceTable::SelectionText() const
{
    const QRect r = SelectionGridRect();
    QStringList lines;
    // Starting at row 1 and column 2 keeps the header, the number and the check box out of the
    // copied text.
    for (int row = std::max(1, r.top()); row <= r.bottom(); ++row) {
        QStringList cells;
        for (int col = std::max(2, r.left()); col <= r.right(); ++col)
            cells << CellText(col, row);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TSourceTable::ClearSelectedCells()
{
    CommitEditor(); // else the editor would put its text back when it closes
    const QRect r = SelectionGridRect();
    // The selection is clipped to the existing rows and value columns before any cell is cleared.
    for (int row = std::max(1, r.top()); row <= std::min(r.bottom(), rowCount()); ++row)
        for (int col = std::max(2, r.left()); col <= std::min(r.right(), columnCount() - 1); ++col)
            SetCellByHand(col, row, NoValue);
}

bool TSourceTable::IsEditing() const
{
    return state() == QAbstractItemView::EditingState;
}

void TSourceTable::CommitEditor()
{
    if (!IsEditing())
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return;
    // commitData runs the delegate's setModelData, so text that is not a number is refused here
    // too and the cell keeps its value.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QColor TSourceTable::RowTextColor(int row) const
{
    if (row < 1 || row > MaxSubGroups)
        return Qt::black;
    const TMeasure &s = m_card.SourceData;
    QColor color = Qt::black;
    // The standard range is green only on a gas card that has one; the grey of a switched-off row
    // overrides the green.
    if (s.CardType == TCardType::cardttypeXGas && s.StandartWithDiapason &&
        row >= s.StartStandartDiapason && row <= s.EndStandartDiapason)
        color = QColor(0, 128, 0);
    if (s.Data[row].Exclude)
        color = QColor(128, 128, 128);
    return color;
}

bool TSourceTable::RowItalic(int row) const
{
    if (row < 1 || row > MaxSubGroups)
        return false;
    const TMeasure &s = m_card.SourceData;
    // A switched-off row inside the standard range is grey but not italic.
    if (s.Data[row].Exclude)
        return false;
    return s.CardType == TCardType::cardttypeXGas && s.StandartWithDiapason &&
           row >= s.StartStandartDiapason && row <= s.EndStandartDiapason;
}

bool TSourceTable::RowMissesValue(int row) const
{
    // A single empty value column is enough; a table with no value columns misses nothing.
    for (int col = 2; col < columnCount(); ++col) {
        if (IsNoValue(CellNumber(col, row)))
            return true;
    }
    return false;
}

QString TSourceTable::RowTipText(int row) const
{
    const QString note = m_card.ExcludeNoteText(row);
    // A switched-off row shows only its exclusion note, and nothing when there is none.
    if (!note.isEmpty() || row < 1 || row > rowCount() || RowChecked(row))
        return note;
    if (RowMissesValue(row))
        return QStringLiteral("Подгруппа %1 не входит в расчёт: не все её значения заданы.")
            .arg(row);
    return {};
}

QString TSourceTable::CellTipText(int col, int row) const
{
    QStringList lines;
    if (const QString rowTip = RowTipText(row); !rowTip.isEmpty())
        lines << rowTip;
    if (col >= 2) {
        // Only value cells add a chromatogram line; columns 0 and 1 show the row's tip alone.
        if (const QString cell = m_card.GetNameDate(col, row); !cell.isEmpty())
            lines << cell;
    }
    return lines.join(QLatin1Char('\n'));
}

bool TSourceTable::RowInCalculation(int row) const
{
    // The answer comes from the table as it stands, so it can differ from the card until
    // SyncToCard runs.
    return row >= 1 && row <= rowCount() && !RowChecked(row) && !RowMissesValue(row);
}

bool TSourceTable::CellByHand(int col, int row) const
{
    const int measure = col - 1;
    if (row < 1 || row > MaxSubGroups || measure < 1 || measure > MaxMeasures)
        return false;
    const TSubGroupData &d = m_card.SourceData.Data[row];
    // The mark needs both the hand flag and a chromatogram name, so a value typed into a folder
    // card where no chromatogram is named shows no mark.
    return d.SourceByHand[measure] && !d.SourceFileNames[measure].isEmpty();
}

void TSourceTable::SyncToCard()
{
    ValuesInto(m_card.SourceData);
}

void TSourceTable::ValuesInto(TMeasure &s) const
{
    // Both bounds take the smaller of the card's counts and the table's size; subgroups and
    // measures beyond them keep what the card already held.
    const int n = std::min(std::clamp(s.SubGroupCount, 0, MaxSubGroups), rowCount());
    const int m = std::min(std::clamp(s.MeasureCount, 0, MaxMeasures), columnCount() - 2);
    for (int i = 1; i <= n; ++i) {
        s.Data[i].Exclude = RowChecked(i);
        for (int j = 1; j <= m; ++j)
            s.Data[i].Source[j] = CellNumber(j + 1, i);
    }
}

void TSourceTable::SyncFromCard()
{
    TMeasure &s = m_card.SourceData;
    const int n = std::clamp(s.SubGroupCount, 0, MaxSubGroups);
    const int m = std::clamp(s.MeasureCount, 0, MaxMeasures);
    m_card.ClearBeyondSize();
    const bool was = m_updating;
    // Raising the flag keeps the check boxes set from the card from coming back as ExcludeClicked.
    m_updating = true;
    for (int i = 1; i <= std::min(n, rowCount()); ++i) {
        SetRowChecked(i, s.Data[i].Exclude);
        for (int j = 1; j <= m && j + 1 < columnCount(); ++j)
            SetCellNumber(j + 1, i, s.Data[i].Source[j]);
    }
    m_updating = was;
}

void TSourceTable::onItemChanged(QTableWidgetItem *item)
{
    // Only analyst changes to the check box column are forwarded; text changes and changes made
    // from code stop here.
    if (m_updating || !item || item->column() != 1)
        return;
    emit ExcludeClicked(item->row() + 1, item->checkState() == Qt::Checked);
}
