#pragma once
// The source data table (SourceGrid): one row per subgroup, one column per measurement, the
// running number and the exclusion check box in front. It is the working copy of the card's
// values while the analyst edits; values move to and from the card only by SyncToCard and
// SyncFromCard.
//
// Coordinates used by the methods are those of the grid: row 0 is the header row, rows 1 … n the
// subgroups; column 0 the number, column 1 the check box, columns 2 … m+1 the values.

#include <QRect>
#include <QTableWidget>

class TCardDataModule;

class TSourceTable : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int Decimals = 6; // the cells' fixed form "%.6f"

    explicit TSourceTable(TCardDataModule &card, QWidget *parent = nullptr);

    // Column count m + 2, row count n + 1, headers, check boxes, widths (with a card).
    void LayoutForCard();
    void AdjustColumnWidths();

    void SyncToCard();
    void SyncFromCard();

    int GridRowCount() const { return rowCount() + 1; }
    int GridColCount() const { return columnCount(); }
    QString CellText(int col, int row) const;
    void SetCellText(int col, int row, const QString &text);
    double CellNumber(int col, int row) const;
    void SetCellNumber(int col, int row, double value);
    // The text a cell shows (number cells through the card's number format).
    QString DisplayText(int col, int row) const;
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool checked);

    int CurrentGridCol() const;
    int CurrentGridRow() const;
    void SetCurrentGridCell(int col, int row);
    // The selection rectangle in grid coordinates (left, top, right, bottom); the current cell
    // when nothing is selected.
    QRect SelectionGridRect() const;
    // The selected value cells as text: tab between cells, a line break between rows.
    QString SelectionText() const;
    // Every value cell inside the selection becomes the number 0.
    void ClearSelectedCells();

    // Row font rule of the table (colour and italic) for a grid row.
    QColor RowTextColor(int row) const;
    bool RowItalic(int row) const;
    // The tip of a row: the note of an excluded subgroup (when, who, why); empty otherwise.
    QString RowTipText(int row) const;

    TCardDataModule &Card() const { return m_card; }

signals:
    void ExcludeClicked(int row, bool excluded);
    void CellEditFinished(int col, int row);
    void CurrentCellMoved(int col, int row);
    void RowClicked(int row);

private:
    void onItemChanged(QTableWidgetItem *item);
    QTableWidgetItem *ensureItem(int col, int row);

    TCardDataModule &m_card;
    bool m_updating = false;
};
