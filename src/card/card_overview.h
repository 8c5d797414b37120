#pragma once
// The card overview: one row per card file with its state, for a glance over many cards (the
// window "Обзор карт" and `shewhart-cli status`).
//
// Everything here is read-only: each card is loaded into a card module of its own whose
// settings live in memory, filled from its folder when it follows one (automatic input on: the
// plain folder read, never the automatic deletion of surplus chromatograms), and computed; a
// card that does not follow its folder is computed as saved. Neither the card file, the folder
// nor the user's settings are written.
//
// The state is judged at the card's latest subgroup in the calculation:
//   "Вне границ"      its state (PointState) is beyond an action limit;
//   "Особые причины"  the special-cause check is on and a finding's run ends at it, or a
//                     Westgard rule of the card rejects it (the reason names the rule);
//   "Предупреждение"  its state is beyond a warning limit, or an earlier point beyond an
//                     action limit still takes part in the calculation (not switched off), or
//                     the card's 1-2s warns at it;
//   "Мало данных"     the folder holds too few chromatograms for the card, fewer than two
//                     subgroups take part in the calculation, or no limits could be computed;
//   "Ошибка"          the card file, or the folder of a card that follows one, cannot be read
//                     (the reason is given);
//   "Изменена вне программы"  the card's history does not agree with the card (card_history.h):
//                     the card or its history was edited outside the program since its last save;
//   "В норме"         none of these.
// Rows are ordered worst first in that order ("Ошибка" first), then by parameter and file.

#include "card/card_types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class TOverviewState
{
    Error,
    ChangedOutside,
    Action,
    SpecialCauses,
    Warning,
    FewData,
    Normal,
};

// "В норме", "Предупреждение", "Изменена вне программы"…
QString OverviewStateText(TOverviewState AState);
// A stable key for machines: "error", "changed-outside", "action", "special-causes", "warning",
// "few-data", "normal".
QString OverviewStateKey(TOverviewState AState);

struct TOverviewRow
{
    QString CardFile;
    TOverviewState State = TOverviewState::Error;
    QString Reason; // why the state is not "В норме": the note, the criteria, the error
    QString Parametr;
    QString CompName;
    TCardType CardType = TCardType::cardttypeX;
    QString CardTypeName;
    QString Laboratory;
    QString Method;
    int SubGroupCount = 0;      // subgroups in the calculation
    double LastDateTime = 0;    // the newest value's date-time (day count); 0: none known
    double LastValue = NoValue; // the charted value of the latest subgroup
    QString LastValueText;      // as the card's number format writes it
    // The last (at most RecentCount) charted values and the limits, for a small chart.
    static constexpr int RecentCount = 30;
    std::vector<double> Recent;
    double CL = 0;
    double UCL = 0;
    double LCL = 0;
    double UCL_P = 0;
    double LCL_P = 0;
    bool HasWarningLimits = false;
};

class TFolderNoticeHub;

// Worst first; equal states by parameter, then by file.
bool OverviewRowBefore(const TOverviewRow &a, const TOverviewRow &b);

class TCardOverview
{
public:
    struct Options
    {
        bool CheckSpecialCauses = false;
        int SpecialCauseMask = 0xFF;
        int FloatFormat = 2;
    };

    TCardOverview();
    ~TCardOverview();
    TCardOverview(const TCardOverview &) = delete;
    TCardOverview &operator=(const TCardOverview &) = delete;

    Options Settings;

    // Card files and folders (searched with their subfolders for *.crd2).
    void SetSources(const QStringList &ASources);
    QStringList Sources() const { return m_sources; }
    // The card files the sources name now, sorted; names that are neither a file nor a folder
    // are kept, so that they show as "Ошибка".
    QStringList CardFiles() const;

    // The row of one card, computed again only when the card file or its folder changed since
    // the last look (the card module and its reading cache are kept, so a new chromatogram
    // costs the reading of that file alone).
    TOverviewRow RefreshCard(const QString &ACardFile);
    // Every card of the sources, worst first; cards no longer named are forgotten.
    std::vector<TOverviewRow> Refresh();
    // Forgets the card modules of files not in AKeep.
    void Forget(const QStringList &AKeep);

    // Chromatogram files actually read by all card modules held now.
    int ChromFileReads() const;
    // Cards whose folder the system's notices watch (the others are looked at file by file), and
    // the distinct folders watched: one instance of the notices serves them all.
    int WatchedCards() const;
    int WatchedFolders() const;

private:
    struct TEntry;
    struct TFolderWalk;
    QStringList m_sources;
    // What the last walk of the source folders found, per folder: a folder whose own stamp is
    // unchanged is not listed again, so a refresh costs a look at each folder, not at each of
    // the chromatograms beside the cards.
    std::unique_ptr<TFolderWalk> m_walk;
    // The one instance of the system's notices all cards share (made at the first card that
    // follows a folder); declared before the entries, whose watchers it outlives.
    std::shared_ptr<TFolderNoticeHub> m_notices;
    std::vector<std::unique_ptr<TEntry>> m_entries;
    TEntry &EntryFor(const QString &ACardFile);
    TOverviewRow RefreshCardRow(const QString &ACardFile);
};
