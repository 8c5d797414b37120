/*
 * Shows the card's chromatogram list in a fixed-size, read-only dialog. TChromListModel holds a
 * reference to the card's row vector, not a copy, so that vector must outlive the model. The model
 * builds each cell's text only when the view asks for it, writing numbers with one locale and
 * dates with the other. TChromListForm makes the model its child and shows it in a grid that
 * selects one whole row at a time. It selects the first row when the list has one and closes
 * through its single button.
 */
#include "dialogs/chrom_list_form.h"
#include "card/number_text.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "dialogs/dialog_style.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <cmath>

TChromListModel::TChromListModel(const std::vector<TChromFileRow> &ARows, const QLocale &ALocale,
                                 const QLocale &ADateLocale, QObject *AParent)
    : QAbstractTableModel(AParent), m_rows(ARows), m_locale(ALocale), m_dateLocale(ADateLocale)
{}

int TChromListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and any child index reports none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TChromListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TChromListModel::data(const QModelIndex &index, int role) const
{
    // Checks the row against the list size so that a stale index cannot read past the vector.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TChromFileRow &row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColNumber:
            // The position in the list, whatever the stored number says.
            return QString::number(index.row() + 1);
        case ColDateTime:
            // A stored time that does not convert to a valid date shows as an empty cell, not as
            // an error text.
            return FormatDateTime(row.DateTime, m_dateLocale);
        case ColFileName:
            return row.FileName;
        case ColConc:
            return FormatConc(row.Conc, m_locale);
        default:
            return {};
        }
    }
    // The date and file-name columns keep the view's default left alignment.
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == ColNumber)
            return int(Qt::AlignCenter);
        if (index.column() == ColConc) // numbers line up at the right, as in any number grid
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The file-name column elides the middle of long names, so the tooltip gives the full name.
    if (role == Qt::ToolTipRole && index.column() == ColFileName)
        return row.FileName;
    return {};
}

QVariant TChromListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator column carries no text.
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    // The horizontal header centres every title, whatever the column.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColNumber:
        return QStringLiteral("№");
    case ColDateTime:
        return QStringLiteral("Дата/время");
    case ColFileName:
        return QStringLiteral("Имя файла");
    case ColConc:
        return QStringLiteral("Значение параметра");
    default:
        return {};
    }
}

// No ItemIsEditable flag is set, so cells cannot be edited even if the view's edit triggers were
// changed.
Qt::ItemFlags TChromListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString TChromListModel::FormatConc(double AValue, const QLocale &ALocale)
{
    // A chromatogram without the card's component has no value to show.
    if (!std::isfinite(AValue))
        return {};
    return TrimmedFixedText(AValue, 7, ALocale.decimalPoint());
}

QString TChromListModel::FormatDateTime(double ADateTime, const QLocale &ALocale)
{
    // The card stores date and time as a double, and cardtime::ToDateTime turns it into a
    // QDateTime before formatting.
    const QDateTime dt = cardtime::ToDateTime(ADateTime);
    if (!dt.isValid())
        return {};
    const QString date = ALocale.toString(dt.date(), QLocale::ShortFormat);
    // Only 00:00:00 exactly drops the time: a value at 00:00:01 still shows its time part.
    if (dt.time() == QTime(0, 0))
        return date;
    QString timeFormat = ALocale.timeFormat(QLocale::LongFormat);
    // In a Qt time format 't' is the zone name, so a format such as "HH:mm:ss t" becomes "HH:mm:ss
    // " and trimmed() removes the leftover space.
    timeFormat.remove(QLatin1Char('t')); // no time-zone name
    return date + QLatin1Char(' ') + ALocale.toString(dt.time(), timeFormat.trimmed());
}

TChromListForm::TChromListForm(TCardDataModule &ACard, QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("ChromListForm"));
    setWindowTitle(QStringLiteral("Список хроматограмм в папке"));
    setFont(DialogFont(13));
    // The size is fixed because the grid and the button below are placed at absolute coordinates
    // inside it.
    setFixedSize(1022, 456);
    setSizeGripEnabled(false);

    m_model =
        new TChromListModel(ACard.ChromFileNameData, ACard.FormatLocale, ACard.DateLocale, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("ChromGrid"));
    // The grid ends at 401, leaving the strip below for the close button, placed at 423.
    m_grid->setGeometry(0, 0, 1022, 401);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->setTextElideMode(Qt::ElideMiddle);

    QHeaderView *rowHeader = m_grid->verticalHeader();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    // The row indicator column is held at exactly 12 px, since it carries no text.
    rowHeader->setMinimumWidth(12);
    rowHeader->setMaximumWidth(12);
    // Row height follows the dialog font, with 6 px of padding.
    rowHeader->setDefaultSectionSize(QFontMetrics(font()).height() + 6);

    QHeaderView *header = m_grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The file-name column takes whatever width the other fixed columns leave.
    header->setSectionResizeMode(TChromListModel::ColFileName, QHeaderView::Stretch);
    m_grid->setColumnWidth(TChromListModel::ColNumber, 33);
    m_grid->setColumnWidth(TChromListModel::ColDateTime, 175);
    m_grid->setColumnWidth(TChromListModel::ColFileName, 579);
    m_grid->setColumnWidth(TChromListModel::ColConc, 211);
    // On an empty list no current index is set.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));

    m_closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setGeometry(456, 423, 75, 25);
    m_closeButton->setDefault(true);
    // Closing gives Accepted, but nothing reads the result.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}
