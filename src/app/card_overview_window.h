#pragma once
// "Обзор карт": the state of many cards in one table (card_overview.h does the work, read-only).
// The cards are looked at in slices between events, so the window never freezes; a timer looks
// again, and a card whose folder and file did not change costs only that look. A row whose
// state changed since the previous pass is marked until it is looked at (made current).
// A double click asks the main window to open the card (its own open path, which asks about
// unsaved changes).

#include "card/card_overview.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
struct TProgramSettings;

class TCardOverviewWindow : public QWidget
{
    Q_OBJECT
public:
    enum Column
    {
        ColState,
        ColChart,
        ColParametr,
        ColFile, // beside the parameter: what tells two cards of one parameter apart
        ColComp,
        ColType,
        ColLaboratory,
        ColMethod,
        ColSubGroups,
        ColLastValue,
        ColLastDateTime,
        ColReason,
        ColumnCount
    };

    // ASettings: the program's card module, whose settings hold the list of cards and folders
    // ("OverviewSources"), the number format and the special-cause check.
    explicit TCardOverviewWindow(TProgramSettings &ASettings, QWidget *parent = nullptr);
    ~TCardOverviewWindow() override;

    // The folder and card questions; unset: QFileDialog. Tests answer them.
    std::function<QString(QWidget *parent)> ChooseFolder;
    std::function<QStringList(QWidget *parent)> ChooseCards;
    // The report's file; unset: QFileDialog. The format follows the suffix (TExportMod).
    std::function<QString(QWidget *parent)> ChooseReportFile;

    void AddFolder();
    void AddCards();
    void RemoveSelected();
    // Writes the report of the rows shown; false (the reason in the status line) on failure.
    bool WriteReport();
    // Starts a pass over the cards unless one is running.
    void Refresh();
    bool IsBusy() const { return m_busy; }
    // The rows of the last finished pass, worst first, as the table shows them.
    const std::vector<TOverviewRow> &Rows() const { return m_rows; }
    // Whether a row is marked as changed since it was last looked at.
    bool IsMarked(const QString &ACardFile) const { return m_changed.contains(ACardFile); }
    QTableWidget *Table() const { return m_table; }
    QTimer *RefreshTimer() const { return m_timer; }
    // The cards behind the table (what its notices watch, what it read).
    const TCardOverview &Overview() const { return m_overview; }
    // Colour of a state, always shown together with its text.
    static QColor StateColor(TOverviewState AState);

signals:
    void openCardRequested(const QString &cardFile);
    // A pass over the cards finished.
    void refreshed();

private:
    void SetSources(const QStringList &ASources);
    void NextSlice();
    void FinishPass();
    void FillTable();
    void RowLookedAt(int ARow);

    TProgramSettings &m_settings;
    TCardOverview m_overview;
    QTableWidget *m_table = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_removeButton = nullptr;
    QCheckBox *m_atStartBox = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_slice = nullptr;
    bool m_busy = false;
    bool m_again = false;
    QStringList m_pending;
    qsizetype m_done = 0;
    std::vector<TOverviewRow> m_passRows;
    std::vector<TOverviewRow> m_rows;
    // The state of each card in the last pass, and the cards whose state changed since.
    QHash<QString, TOverviewState> m_lastState;
    QSet<QString> m_changed;
    // The texts of the file column the last time it was fitted to them.
    QStringList m_fileTexts;
};
