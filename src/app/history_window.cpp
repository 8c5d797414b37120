/*
 * Shows a card's change records in a dialog table with two filters. ShowHistory copies the records
 * and the decimal sign and sets the subgroup filter. Fill rebuilds every row from that copy
 * whenever either filter changes, with the newest record at the top. Each row's number is the
 * record's place in the full list, and ShownRecords reads that number back.
 */
#include "app/history_window.h"

#include "card/history_texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match both the header labels and the cells list built in Fill, because cells are
// placed by index.
enum TColumn
{
    ColNumber,
    ColTime,
    ColWho,
    ColWhat,
    ColSubGroup,
    ColPosition,
    ColOld,
    ColNew,
    ColReason,
    ColumnCount
};

} // namespace

THistoryWindow::THistoryWindow(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("История изменений"));
    resize(1150, 480);
    m_subGroup = new QSpinBox(this);
    m_subGroup->setObjectName(QStringLiteral("HistorySubGroup"));
    // 0 is the lowest value and shows the special text, which means no subgroup filter.
    m_subGroup->setRange(0, MaxSubGroups);
    m_subGroup->setSpecialValueText(QStringLiteral("все"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("HistoryKind"));
    // Item data holds the kind as an int, with 0 for every kind; Fill compares it with each
    // record's Kind.
    m_kind->addItem(QStringLiteral("все"), 0);
    for (cardhistory::TKind kind : cardhistory::AllKinds())
        m_kind->addItem(cardhistory::KindText(static_cast<int>(kind)), static_cast<int>(kind));
    m_count = new QLabel(this);
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Подгруппа:"), this));
    filter->addWidget(m_subGroup);
    filter->addSpacing(12);
    filter->addWidget(new QLabel(QStringLiteral("Вид записи:"), this));
    filter->addWidget(m_kind);
    filter->addStretch(1);
    filter->addWidget(m_count);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("HistoryTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Время"), QStringLiteral("Кто"), QStringLiteral("Что"),
         QStringLiteral("Подгруппа"), QStringLiteral("Изм."), QStringLiteral("Было"),
         QStringLiteral("Стало"), QStringLiteral("Причина")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *root = new QVBoxLayout(this);
    root->addLayout(filter);
    root->addWidget(m_table, 1);
    root->addWidget(buttons);
    // A change in either filter refills the table from the stored records.
    connect(m_subGroup, &QSpinBox::valueChanged, this, [this] { Fill(); });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
}

void THistoryWindow::ShowHistory(const cardhistory::THistory &AHistory, int ASubGroup,
                                 QChar ADecimal)
{
    m_records = AHistory.Records;
    m_decimal = ADecimal;
    // Signals are blocked so that setting the value does not fill the table here and then again
    // below.
    const QSignalBlocker block(m_subGroup);
    // A negative subgroup is treated as 0, which means no filter.
    m_subGroup->setValue(std::max(0, ASubGroup));
    Fill();
}

void THistoryWindow::Fill()
{
    const int subGroup = m_subGroup->value();
    const int kind = m_kind->currentData().toInt();
    m_table->setRowCount(0);
    int shown = 0;
    // Walks from the last record to the first, so the record appended last becomes the top row;
    // k-- > 0 stops after index 0 without unsigned wrap-around.
    for (std::size_t k = m_records.size(); k-- > 0;) {
        const cardhistory::TRecord &r = m_records[k];
        // A subgroup filter keeps only records that touch that subgroup, and a kind filter keeps
        // only that kind.
        if (subGroup > 0 && !r.TouchesSubGroup(subGroup))
            continue;
        if (kind != 0 && r.Kind != kind)
            continue;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        const QString who = cardhistory::WhoText(r);
        const QString what = cardhistory::WhatText(r);
        // The number is k + 1, the record's one-based place in the whole list, so it does not
        // change under any filter. Example: the third of five records is numbered 3 wherever it
        // appears.
        const QStringList cells{QString::number(k + 1),
                                cardhistory::LocalTimeText(r.Time),
                                who,
                                what,
                                r.SubGroups,
                                r.Position > 0 ? QString::number(r.Position) : QString(),
                                cardhistory::ShownValueText(r, r.Old, m_decimal),
                                cardhistory::ShownValueText(r, r.New, m_decimal),
                                r.Reason};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setToolTip(cells.at(c));
            // Finding records are coloured in every cell of their row.
            if (r.kind() == cardhistory::TKind::Finding)
                item->setForeground(QColor(170, 20, 60));
            m_table->setItem(row, c, item);
        }
        ++shown;
    }
    // Columns are first sized to their text, and then the three long ones are capped at 180
    // pixels.
    m_table->resizeColumnsToContents();
    // Long values (a fill's file list) show whole in their tips; the reason stays in sight.
    for (int c : {ColOld, ColNew, ColWhat})
        m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), 180));
    // Example: if 4 of 20 records pass the filters, the label shows 4 and 20.
    m_count->setText(QStringLiteral("Записей: %1 из %2").arg(shown).arg(m_records.size()));
}

QList<int> THistoryWindow::ShownRecords() const
{
    QList<int> numbers;
    // Reads each row's number cell, so it relies on Fill having set ColNumber on every row.
    for (int row = 0; row < m_table->rowCount(); ++row)
        numbers << m_table->item(row, ColNumber)->text().toInt();
    return numbers;
}
