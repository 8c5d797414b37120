#pragma once
// The results table (ResultGrid): one row per subgroup of the calculation with its statistics
// and note, then the mean row and the last (bold) row of overall values. Grid coordinates as in
// the source table: row 0 is the header row, column 0 the row labels.

#include <QTableWidget>

class TCardDataModule;

class TResultGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TResultGrid(TCardDataModule &card, QWidget *parent = nullptr);

    // Headers, subgroup rows and overall rows from the card's last calculation.
    void FillResults();
    void AdjustColumnWidths();

    int GridRowCount() const { return rowCount() + 1; }
    QString HeaderText(int col) const;
    QString CellText(int col, int row) const;
    QString DisplayText(int col, int row) const;
    bool RowBold(int row) const { return row >= 1 && row == GridRowCount() - 1; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setText(int col, int row, const QString &text);

    TCardDataModule &m_card;
};

// The text of the box "Параметры" under the results table, by card type.
QString ResultsLegendText(const TCardDataModule &card);
