#pragma once
// The source data table (SourceGrid): one row per subgroup, one column per measurement, the
// subgroup's number in the card and the exclusion check box in front. It is the working copy of the
// card's values while the analyst edits; values move to and from the card only by SyncToCard and
// SyncFromCard.
//
// Coordinates used by the methods are those of the grid: row 0 is the header row, rows 1 … n the
// subgroups; column 0 the number, column 1 the check box, columns 2 … m+1 the values.

#include <QRect>
#include <QTableWidget>

class TCardDataModule;
struct TMeasure;

class TSourceTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit TSourceTable(TCardDataModule &card, QWidget *parent = nullptr);

    // Column count m + 2, row count n + 1, headers, check boxes, widths (with a card).
    void LayoutForCard();
    void AdjustColumnWidths();

    void SyncToCard();
    // The table's values and switches written into AMeasure (a copy of the card's data), the
    // card left as it is.
    void ValuesInto(TMeasure &AMeasure) const;
    void SyncFromCard();

    int GridRowCount() const { return rowCount() + 1; }
    int GridColCount() const { return columnCount(); }
    QString CellText(int col, int row) const;
    void SetCellText(int col, int row, const QString &text);
    // The value of a cell; NoValue for an empty cell.
    double CellNumber(int col, int row) const;
    // Writes a value as the program does (from the card, a chromatogram): no hand mark.
    void SetCellNumber(int col, int row, double value);
    // Writes a value the analyst typed, pasted or cleared: a value that differs from what the
    // cell held marks the card's measurement as put in by hand (when a chromatogram is named
    // for it) and is announced by EditedByHand. Returns whether the cell changed.
    bool SetCellByHand(int col, int row, double value);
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
    // Every value cell inside the selection is emptied (by hand).
    void ClearSelectedCells();
    // Whether a cell's editor is open.
    bool IsEditing() const;
    // What the open editor holds goes into its cell, as Enter would put it, and the editor
    // closes; nothing happens without one. Whatever reads the table calls this first, so that a
    // value typed and not yet confirmed is never lost.
    void CommitEditor();

    // Row font rule of the table (colour and italic) for a grid row.
    QColor RowTextColor(int row) const;
    bool RowItalic(int row) const;
    // The tip of a row: the note of an excluded subgroup (when, who, why), or why a subgroup
    // that is on is not calculated (a value missing); empty otherwise.
    QString RowTipText(int row) const;
    // The tip of a cell: the row's tip, then for a value cell its chromatogram (and whether the
    // value was typed over the chromatogram's), one per line.
    QString CellTipText(int col, int row) const;
    // Whether the row's subgroup takes part in the calculation as the table stands: not
    // switched off, no value missing.
    bool RowInCalculation(int row) const;
    // Whether the cell holds a value typed by hand over its chromatogram's value.
    bool CellByHand(int col, int row) const;

    TCardDataModule &Card() const { return m_card; }

signals:
    void ExcludeClicked(int row, bool excluded);
    // A value was typed, pasted or cleared by the analyst.
    void EditedByHand();
    // Typed text that is no number was refused; the cell kept its value.
    void NumberRefused(const QString &text);
    void CellEditFinished(int col, int row);
    void CurrentCellMoved(int col, int row);
    void RowClicked(int row);

private:
    void onItemChanged(QTableWidgetItem *item);
    bool RowMissesValue(int row) const;
    QTableWidgetItem *ensureItem(int col, int row);

    TCardDataModule &m_card;
    bool m_updating = false;
};
