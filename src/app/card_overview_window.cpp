/*
 * Shows the state of many cards in one table, built from what TCardOverview reads, and refreshes
 * it in passes. Refresh copies the number and special-cause settings, takes the list of card files
 * and starts a zero-interval slice timer. NextSlice then reads one card per timeout into
 * m_passRows. FinishPass sorts the rows, compares each card's state with the previous pass to mark
 * changes, replaces m_rows and refills the table. A Refresh that arrives during a pass only sets
 * m_again, so a new pass starts when the current one ends. The source list lives in the settings
 * and changes through SetSources, which also starts a pass.
 */
#include "app/card_overview_window.h"

#include "app/path_texts.h"
#include "card/card_data_module.h"
#include "card/date_time.h"
#include "chart/mini_chart.h"
#include "reports/export_module.h"
#include "reports/overview_report.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Looks again this often; an unchanged folder costs a listing.
constexpr int kRefreshMSecs = 10000;
// The chart column's item holds its row's index into m_rows under this role, and the delegate
// reads it back to find what to draw.
constexpr int kRowRole = Qt::UserRole + 1;
constexpr int kChartWidth = 160;

// The last values of a card with its limits, drawn small in the table.
class MiniChartDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to the window's m_rows, not a copy. FinishPass move-assigns into that same
    // vector, so the reference stays valid and painting always uses the last finished pass.
    MiniChartDelegate(const std::vector<TOverviewRow> &ARows, QObject *parent)
        : QStyledItemDelegate(parent), m_rows(ARows)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The base paint comes first, so the chart is drawn over the row's background and
        // selection.
        QStyledItemDelegate::paint(painter, option, index);
        bool ok = false;
        const int k = index.data(kRowRole).toInt(&ok);
        // An item without the role, or an index past the current rows, gets only the base paint.
        if (!ok || k < 0 || k >= int(m_rows.size()))
            return;
        // Inset 4 px at the sides and 3 px at the top and bottom, drawn in the palette's text
        // colour.
        PaintMiniChart(*painter, QRectF(option.rect).adjusted(4, 3, -4, -3), m_rows[std::size_t(k)],
                       option.palette.color(QPalette::Text));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // At least kChartWidth by 36 px; the constructor sets rows to 38 px, so the chart fits
        // with a little margin.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(kChartWidth, 36));
    }

private:
    const std::vector<TOverviewRow> &m_rows;
};

// The card file column shows the end of a path when it must be cut: the end tells cards apart.
class FileColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // With ElideLeft a cut text loses its start, as in "…/lab2/a.crd2", so the file name stays
        // visible.
        option->textElideMode = Qt::ElideLeft;
    }
};

// The widest the file column is made by itself; the table scrolls beyond it.
constexpr int kFileColumnMaxWidth = 420;

// A zero day count means no date and gives an empty text, as does a count that does not convert to
// a valid date-time.
QString shownDateTime(double days)
{
    const QDateTime dt = days != 0 ? cardtime::ToDateTime(days) : QDateTime();
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

} // namespace

TCardOverviewWindow::TCardOverviewWindow(TProgramSettings &ASettings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(ASettings)
{
    setObjectName(QStringLiteral("CardOverviewWindow"));
    setWindowTitle(QStringLiteral("Обзор карт"));
    resize(1100, 500);

    auto *addFolder = new QPushButton(QStringLiteral("Добавить папку…"), this);
    addFolder->setObjectName(QStringLiteral("AddFolderButton"));
    auto *addCards = new QPushButton(QStringLiteral("Добавить карты…"), this);
    addCards->setObjectName(QStringLiteral("AddCardsButton"));
    m_removeButton = new QPushButton(QStringLiteral("Убрать из обзора"), this);
    m_removeButton->setObjectName(QStringLiteral("RemoveButton"));
    auto *refresh = new QPushButton(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("RefreshButton"));
    auto *reportButton = new QPushButton(QStringLiteral("Отчёт…"), this);
    reportButton->setObjectName(QStringLiteral("ReportButton"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("OverviewProgress"));
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    m_atStartBox = new QCheckBox(QStringLiteral("Открывать при запуске"), this);
    m_atStartBox->setObjectName(QStringLiteral("OverviewAtStartBox"));
    // The check box writes straight into the settings object the window was given, with no
    // separate save step.
    m_atStartBox->setChecked(m_settings.OverviewAtStart);
    connect(m_atStartBox, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.OverviewAtStart = on; });
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("OverviewStatus"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addFolder);
    buttons->addWidget(addCards);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(refresh);
    buttons->addWidget(reportButton);
    buttons->addWidget(m_atStartBox);
    buttons->addStretch();
    buttons->addWidget(m_status);
    buttons->addWidget(m_progress);

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("OverviewTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Состояние"), QStringLiteral("Последние 30"), QStringLiteral("Параметр"),
         QStringLiteral("Файл карты"), QStringLiteral("Компонент"), QStringLiteral("Тип карты"),
         QStringLiteral("Лаборатория"), QStringLiteral("Методика"), QStringLiteral("Подгрупп"),
         QStringLiteral("Последнее значение"), QStringLiteral("Дата-время"),
         QStringLiteral("Причина")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setDefaultSectionSize(38);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ColChart, kChartWidth);
    // The chart delegate reads the same m_rows that FillTable walks, so the index set in each
    // chart cell matches its row.
    m_table->setItemDelegateForColumn(ColChart, new MiniChartDelegate(m_rows, m_table));
    m_table->setItemDelegateForColumn(ColFile, new FileColumnDelegate(m_table));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_table);

    // m_timer starts a pass every 10 s. m_slice, with interval 0, fires whenever the event loop is
    // free, once per card while a pass runs.
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMSecs);
    m_slice = new QTimer(this);
    m_slice->setInterval(0);
    connect(m_slice, &QTimer::timeout, this, &TCardOverviewWindow::NextSlice);
    connect(m_timer, &QTimer::timeout, this, &TCardOverviewWindow::Refresh);
    connect(addFolder, &QPushButton::clicked, this, &TCardOverviewWindow::AddFolder);
    connect(addCards, &QPushButton::clicked, this, &TCardOverviewWindow::AddCards);
    connect(m_removeButton, &QPushButton::clicked, this, &TCardOverviewWindow::RemoveSelected);
    connect(refresh, &QPushButton::clicked, this, &TCardOverviewWindow::Refresh);
    connect(reportButton, &QPushButton::clicked, this, &TCardOverviewWindow::WriteReport);
    // Making a row current counts as looking at it and clears its change mark.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { RowLookedAt(row); });
    // The emitted path is the full one stored under Qt::UserRole of the file cell, not the
    // shortened text shown.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        RowLookedAt(row);
        const QTableWidgetItem *item = m_table->item(row, ColFile);
        if (item)
            emit openCardRequested(item->data(Qt::UserRole).toString());
    });

    // The program's number format and special-cause check are taken at every pass (Refresh).
    m_overview.SetSources(m_settings.OverviewSources);
    // A tick of this timer during a pass only sets m_again.
    m_timer->start();
    // The first pass once the window is up.
    QTimer::singleShot(0, this, &TCardOverviewWindow::Refresh);
}

TCardOverviewWindow::~TCardOverviewWindow() = default;

QColor TCardOverviewWindow::StateColor(TOverviewState AState)
{
    return OverviewStateColor(AState);
}

// Drops empty entries and repeats, keeping the first occurrence: {"a", "", "a", "b"} becomes {"a",
// "b"}. It then stores the list in the settings, hands it to the overview and starts or queues a
// pass.
void TCardOverviewWindow::SetSources(const QStringList &ASources)
{
    QStringList sources;
    for (const QString &s : ASources) {
        if (!s.isEmpty() && !sources.contains(s))
            sources << s;
    }
    m_settings.OverviewSources = sources;
    m_overview.SetSources(sources);
    Refresh();
}

void TCardOverviewWindow::AddFolder()
{
    const QString folder =
        ChooseFolder ? ChooseFolder(this)
                     : QFileDialog::getExistingDirectory(this, QStringLiteral("Папка с картами"));
    // A cancelled dialog gives an empty string, and the sources stay as they are.
    if (!folder.isEmpty())
        SetSources(m_settings.OverviewSources + QStringList{folder});
}

void TCardOverviewWindow::AddCards()
{
    const QStringList cards =
        ChooseCards ? ChooseCards(this)
                    : QFileDialog::getOpenFileNames(this, QStringLiteral("Карты"), QString(),
                                                    QStringLiteral("Карты (*.crd2)"));
    // Picked files are appended; any already listed are dropped again by SetSources.
    if (!cards.isEmpty())
        SetSources(m_settings.OverviewSources + cards);
}

void TCardOverviewWindow::RemoveSelected()
{
    // A card named by itself leaves the list; a card found in a folder goes with its folder
    // only, so the folder is what is removed.
    QStringList sources = m_settings.OverviewSources;
    // Rows are selected whole, so every cell of each selected row is here; only the file column's
    // cell, one per row, is used.
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    for (const QTableWidgetItem *item : selected) {
        if (item->column() != ColFile)
            continue;
        const QString file = item->data(Qt::UserRole).toString();
        sources.removeAll(file);
        // Also removes every listed folder above the card at any depth. For the file
        // "/data/lab/a.crd2", the source "/data/lab/" cleans to "/data/lab" and matches
        // "/data/lab/". The added slash keeps "/data/lab2/b.crd2" from matching it.
        sources.removeIf([&](const QString &s) {
            return file.startsWith(QDir::cleanPath(s) + QLatin1Char('/'));
        });
    }
    // The row disappears only when the pass started by SetSources finishes.
    SetSources(sources);
}

bool TCardOverviewWindow::WriteReport()
{
    const QString file =
        ChooseReportFile ? ChooseReportFile(this)
                         : QFileDialog::getSaveFileName(this, QStringLiteral("Отчёт обзора карт"),
                                                        QString(), QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty())
        return false;
    // The format comes from the file's suffix. If there is none, the preset message is the reason
    // shown in the status line.
    const TExportMod exporter;
    const std::optional<TExportFormat> format = exporter.FormatForFileName(file);
    QString error = QStringLiteral("неизвестный формат файла");
    // The report uses m_rows, the last finished pass, and never rows from a pass still running.
    if (!format || !exporter.Export(report::OverviewReport(m_rows, QDateTime::currentDateTime()),
                                    *format, file, &error)) {
        m_status->setText(QStringLiteral("Отчёт не записан: %1").arg(error));
        return false;
    }
    m_status->setText(QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(file)));
    return true;
}

void TCardOverviewWindow::Refresh()
{
    // The running pass is not restarted, so the cards read so far are kept; FinishPass starts the
    // queued pass.
    if (m_busy) {
        m_again = true;
        return;
    }
    // The settings are copied at the start of each pass, so a changed number format or
    // special-cause check shows from the next pass on.
    m_overview.Settings.FloatFormat = m_settings.FloatFormat;
    m_overview.Settings.CheckSpecialCauses = m_settings.CheckSpecialCauses;
    m_overview.Settings.SpecialCauseMask = m_settings.SpecialCauseMask;
    m_busy = true;
    m_again = false;
    // The pass reads exactly this list. Sources changed meanwhile go through SetSources, which
    // queues another pass.
    m_pending = m_overview.CardFiles();
    m_overview.Forget(m_pending);
    m_done = 0;
    m_passRows.clear();
    m_progress->setRange(0, int(m_pending.size()));
    m_progress->setValue(0);
    // With no cards the bar stays hidden, and the first slice goes straight to FinishPass with an
    // empty table.
    m_progress->setVisible(!m_pending.isEmpty());
    m_status->setText(QStringLiteral("Просмотр карт…"));
    m_slice->start();
}

void TCardOverviewWindow::NextSlice()
{
    // One card per slice: a card over a large new folder may take a while, the window answers
    // between cards.
    if (m_done < m_pending.size()) {
        // m_done both counts the cards read and indexes the next one to read.
        m_passRows.push_back(m_overview.RefreshCard(m_pending.at(m_done)));
        ++m_done;
        m_progress->setValue(int(m_done));
        return;
    }
    // The slice timer stops before the pass finishes, so no further timeout reads past the list.
    m_slice->stop();
    FinishPass();
}

void TCardOverviewWindow::FinishPass()
{
    // The stable sort keeps cards that compare equal in the order of the file list, so equal rows
    // do not swap between passes.
    std::stable_sort(m_passRows.begin(), m_passRows.end(), OverviewRowBefore);
    QHash<QString, TOverviewState> states;
    for (const TOverviewRow &row : m_passRows) {
        states.insert(row.CardFile, row.State);
        const auto before = m_lastState.constFind(row.CardFile);
        // A card is marked only if the previous pass had it with another state. New cards,
        // including all of them on the first pass, are not marked. A mark stays until the row is
        // looked at, even if the state changes back.
        if (before != m_lastState.constEnd() && *before != row.State)
            m_changed.insert(row.CardFile);
    }
    // Marks of cards no longer shown go with them.
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        // Cards missing from this pass lose their marks, so the set holds only shown cards.
        if (states.contains(*it))
            ++it;
        else
            it = m_changed.erase(it);
    }
    m_lastState = std::move(states);
    m_rows = std::move(m_passRows);
    // Cleared after the move, so the next pass starts from an empty vector whatever the moved-from
    // state is.
    m_passRows.clear();
    FillTable();
    m_progress->hide();
    // For example, 10 rows of which 3 are not Normal show "Карт: 10, требуют внимания: 3".
    qsizetype attention = 0;
    for (const TOverviewRow &row : m_rows)
        attention += row.State != TOverviewState::Normal ? 1 : 0;
    m_status->setText(QStringLiteral("Карт: %1, требуют внимания: %2, обновлено %3")
                          .arg(m_rows.size())
                          .arg(attention)
                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    // m_busy is cleared before the signal and before the queued Refresh, so that call can actually
    // start a pass.
    m_busy = false;
    emit refreshed();
    if (m_again)
        Refresh();
}

void TCardOverviewWindow::FillTable()
{
    // The current row is remembered by its full path, because rows are rebuilt and may move after
    // the sort.
    const QString current =
        m_table->currentRow() >= 0 && m_table->item(m_table->currentRow(), ColFile)
            ? m_table->item(m_table->currentRow(), ColFile)->data(Qt::UserRole).toString()
            : QString();
    // Blocked signals keep setRowCount and setCurrentCell from firing currentCellChanged, which
    // would call RowLookedAt and clear the mark of the restored row.
    const QSignalBlocker block(m_table);
    // Each fill gives every cell a new item; setItem deletes the item it replaces.
    m_table->setRowCount(int(m_rows.size()));
    // Each card's file as far up its path as it takes to tell it from the others.
    QStringList files;
    for (const TOverviewRow &row : m_rows)
        files << row.CardFile;
    const QStringList fileTexts = DistinctPathTexts(files);
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const TOverviewRow &row = m_rows[std::size_t(r)];
        const bool marked = m_changed.contains(row.CardFile);
        const auto set = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            if (marked) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            m_table->setItem(r, column, item);
            return item;
        };
        // The "● " prefix marks a changed row; RowLookedAt strips exactly these two characters.
        QTableWidgetItem *state = set(ColState, (marked ? QStringLiteral("● ") : QString()) +
                                                    OverviewStateText(row.State));
        // The text stays black because the background is the state colour whatever the theme.
        state->setBackground(StateColor(row.State));
        state->setForeground(Qt::black);
        state->setToolTip(marked ? QStringLiteral("Состояние изменилось") : row.Reason);
        set(ColChart, QString())->setData(kRowRole, r);
        set(ColParametr, row.Parametr);
        set(ColComp, row.CompName);
        set(ColType, row.CardTypeName);
        set(ColLaboratory, row.Laboratory);
        set(ColMethod, row.Method);
        set(ColSubGroups, row.State == TOverviewState::Error && row.CardTypeName.isEmpty()
                              ? QString()
                              : QString::number(row.SubGroupCount));
        set(ColLastValue, row.LastValueText);
        set(ColLastDateTime, shownDateTime(row.LastDateTime));
        // fileTexts is built in m_rows order, so index r matches this row. UserRole keeps the full
        // path that removal, opening and restoring the current row rely on.
        QTableWidgetItem *file = set(ColFile, fileTexts.at(r));
        file->setData(Qt::UserRole, row.CardFile);
        file->setToolTip(QDir::toNativeSeparators(row.CardFile));
        set(ColReason, row.Reason);
        // Restoring the current row happens with signals blocked, so the row keeps its mark.
        if (row.CardFile == current)
            m_table->setCurrentCell(r, ColState);
    }
    // The file column fits its texts whenever they change (and leaves the analyst's width alone
    // otherwise).
    if (fileTexts != m_fileTexts) {
        // The floor is the header text plus 16 px. Each file text is measured bold plus 16 px, and
        // the result is capped at kFileColumnMaxWidth. For example, texts 300 px wide give 316; a
        // 500 px text gives 420, and the rest is elided at the left.
        m_fileTexts = fileTexts;
        // Measured bold: a changed row is shown so.
        QFont bold = m_table->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QTableWidgetItem *header = m_table->horizontalHeaderItem(ColFile);
        int wanted = QFontMetrics(m_table->horizontalHeader()->font())
                         .horizontalAdvance(header ? header->text() : QString()) +
                     16;
        for (const QString &text : fileTexts)
            wanted = std::max(wanted, metrics.horizontalAdvance(text) + 16);
        m_table->setColumnWidth(ColFile, std::min(wanted, kFileColumnMaxWidth));
    }
    // Repaints the chart column, whose cells draw from the new m_rows through the delegate.
    m_table->viewport()->update();
}

void TCardOverviewWindow::RowLookedAt(int ARow)
{
    const QTableWidgetItem *item = ARow >= 0 ? m_table->item(ARow, ColFile) : nullptr;
    // QSet::remove returns whether the card was marked, so an unmarked row is left untouched.
    if (!item || !m_changed.remove(item->data(Qt::UserRole).toString()))
        return;
    for (int c = 0; c < ColumnCount; ++c) {
        if (QTableWidgetItem *cell = m_table->item(ARow, c)) {
            QFont font = cell->font();
            font.setBold(false);
            cell->setFont(font);
        }
    }
    if (QTableWidgetItem *state = m_table->item(ARow, ColState)) {
        QString text = state->text();
        if (text.startsWith(QStringLiteral("● ")))
            state->setText(text.mid(2));
        // ARow indexes m_rows because FillTable fills the table rows in m_rows order.
        state->setToolTip(m_rows[std::size_t(ARow)].Reason);
    }
}
