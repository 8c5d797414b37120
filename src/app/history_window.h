#pragma once
// "История изменений": the card's history, newest first, with a filter by subgroup and by kind;
// each row says when (local time), who, what, where, the old and the new value and why.

#include "card/card_history.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

class THistoryWindow : public QDialog
{
    Q_OBJECT

public:
    explicit THistoryWindow(QWidget *AParent = nullptr);
    // Shows these records; ASubGroup above 0 filters to that subgroup. Values are shown with
    // ADecimal, the decimal sign of the card's numbers.
    void ShowHistory(const cardhistory::THistory &AHistory, int ASubGroup = 0,
                     QChar ADecimal = QLatin1Char('.'));
    // The rows shown (for tests): the record numbers, newest first.
    QList<int> ShownRecords() const;

private:
    void Fill();

    std::vector<cardhistory::TRecord> m_records;
    QSpinBox *m_subGroup = nullptr; // 0: every subgroup
    QComboBox *m_kind = nullptr;    // first entry: every kind
    QTableWidget *m_table = nullptr;
    QLabel *m_count = nullptr;
    QChar m_decimal = QLatin1Char('.');
};
