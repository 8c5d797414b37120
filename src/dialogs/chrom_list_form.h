#pragma once
// "Список хроматограмм в папке": a read-only view of the card's chromatogram list as the last
// folder selection left it.

#include <QAbstractTableModel>
#include <QDialog>
#include <QLocale>

#include <vector>

class QPushButton;
class QTableView;
class TCardDataModule;
struct TChromFileRow;

// The chromatogram list as a table: "№", "Дата/время", "Имя файла", "Значение параметра".
class TChromListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColNumber,
        ColDateTime,
        ColFileName,
        ColConc,
        ColumnCount
    };

    // ALocale writes the numbers, ADateLocale the dates (the interface's language).
    TChromListModel(const std::vector<TChromFileRow> &ARows, const QLocale &ALocale,
                    const QLocale &ADateLocale, QObject *AParent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The value as the pattern "0.#######" writes it: at most seven decimals, no trailing
    // zeros, the locale's decimal separator, no digit grouping.
    static QString FormatConc(double AValue, const QLocale &ALocale);
    // The locale's short date and long time; the time is left out at exactly midnight.
    static QString FormatDateTime(double ADateTime, const QLocale &ALocale);

private:
    const std::vector<TChromFileRow> &m_rows;
    QLocale m_locale;
    QLocale m_dateLocale;
};

class TChromListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TChromListForm(TCardDataModule &ACard, QWidget *AParent = nullptr);

    QTableView *grid() const { return m_grid; }

private:
    TChromListModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_closeButton = nullptr;
};
