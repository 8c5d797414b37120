#pragma once
// The results table (ResultGrid): one row per subgroup of the calculation with its statistics
// and note, then the mean row and the last (bold) row of overall values. Grid coordinates as in
// the source table: row 0 is the header row, column 0 the row labels.

#include <QTableWidget>

#include <array>

class TCardDataModule;

class TResultGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TResultGrid(TCardDataModule &card, QWidget *parent = nullptr);

    // Headers, subgroup rows and overall rows from the card's last calculation.
    void FillResults();
    // The widths of the number columns of the settings (widened to their headers) while the
    // table is wide enough for them and its longest note; in a narrower table they give way,
    // down to what their texts need, before the note is cut. The note column takes the rest and
    // is never narrower than its longest note.
    void AdjustColumnWidths();

    int GridRowCount() const { return rowCount() + 1; }
    QString HeaderText(int col) const;
    QString CellText(int col, int row) const;
    QString DisplayText(int col, int row) const;
    bool RowBold(int row) const { return row >= 1 && row == GridRowCount() - 1; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setText(int col, int row, const QString &text);
    // What each column's texts need (header and cells, with a margin), measured when filled:
    // the header, ATexts (the texts of the subgroup rows that decide the width) and the two
    // overall rows.
    void MeasureContents(const std::array<QStringList, 6> &ATexts);

    TCardDataModule &m_card;
    std::array<int, 6> m_contentWidth{};
};

// The text of the box "Параметры" under the results table, by card type.
QString ResultsLegendText(const TCardDataModule &card);
