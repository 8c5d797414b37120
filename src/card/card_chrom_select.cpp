// The card module's operations on chromatograms: filling the card from its folder, from picked
// files, re-reading the card's files, the automatic refresh with the deletion of surplus files,
// and the folder test of automatic input. They stand on the folder lister (chrom_folder.h), the
// folder test's listing (chrom_folder_look.h) and the memory of readings
// (chrom_reading_memory.h): a folder read again after one new file arrived reads only that
// file, and gives what a full read gives. The messages of outdated files come from that memory
// too, at every read.

#include "card/card_data_module.h"
#include "card/card_value_kind.h"
#include "card/chrom_folder.h"
#include "card/chrom_folder_look.h"
#include "card/chrom_reading_memory.h"
#include "chrom/chrom_module.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

using namespace chromfolder;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

const QString kOutdatedText = QStringLiteral(
    "Версия формата хроматограммы не совпадает(устарел), необходима переобработка в Vantelor");
const QString kTooFewText =
    QStringLiteral("Недостаточное количество хроматограмм для заполнения карты в выбранной папке "
                   "удовлетворяющих заданным условиям");
const QString kRefusedHead = QStringLiteral("Хроматограммы");
const QString kRefusedNotAnalyses =
    QStringLiteral("не является анализом(не удовлетворяют условиям отбора");
const QString kRefusedNotCalibrations =
    QStringLiteral("не являются градуировочными(не удовлетворяют условиям отбора)");
const QString kReloadHead = QStringLiteral("Хроматограмма ");
const QString kReloadNotAnalysis =
    QStringLiteral(" не является анализом(не удовлетворяют условиям отбора)");
const QString kReloadNotCalibration =
    QStringLiteral(" не является градуировочной(не удовлетворяют условиям отбора)");
const QString kNotFoundText = QStringLiteral("Не найден файл хроматограммы: ");
const QString kSkippedText = QStringLiteral("Файл в папке хроматограмм не использован: ");
const QString kDamagedReason = QStringLiteral("хроматограмма повреждена или записана не полностью");
const QString kUnreadableText =
    QStringLiteral("Не удалось прочитать хроматограмму (значение в карте оставлено): ");

// Rows in ascending date-time order; rows of the same date-time by path, so that the order does
// not hang on the listing order. A date-time that is no number sorts first.
void sortRows(std::vector<TChromFileRow> &ARows)
{
    const auto key = [](double v) {
        return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
    };
    const auto before = [&key](const TChromFileRow &a, const TChromFileRow &b) {
        const double ka = key(a.DateTime);
        const double kb = key(b.DateTime);
        if (ka != kb)
            return ka < kb;
        return a.FileName < b.FileName;
    };
    // A watched folder's listing is kept in name order, which is date order where the data
    // system numbers its files: then one pass tells there is nothing to sort.
    if (!std::is_sorted(ARows.begin(), ARows.end(), before))
        std::stable_sort(ARows.begin(), ARows.end(), before);
}

} // namespace

namespace {

// Where the chromatograms of a folder go in the card. The rows are the runs the card takes, in
// date order, with or without a value of the component; each run is one cell, so that a run
// without the component leaves its cell empty instead of moving every later run up. Subgroups
// are counted in whole runs of M from the earliest, so that the runs of one sample stay
// together.
struct TFolderPlan
{
    bool Fills = false; // enough values: the card is filled
    int SubGroups = 0;  // the card's subgroup count after the fill
    int SubGroupsUser = 0;
    int First = 0;    // the first row the card takes
    int Taken = 0;    // the rows taken from First on, into the cells not kept
    int KeptFrom = 0; // rows before it have left the card (the automatic deletion's)
    // Per cell ((i − 1) × M + j − 1) of the card before the fill: a value of the analyst's that
    // stays where it is (typed where no chromatogram is, or typed over a run no longer in the
    // folder); the runs fill the other cells.
    std::vector<char> Kept;
    // The card's chromatogram files found among the rows, with their row.
    QHash<QString, int> RowOf;

    bool IsKept(int ACell) const { return ACell < int(Kept.size()) && Kept[std::size_t(ACell)]; }
};

// The first index from AFrom on at which a subgroup starts when subgroups start at APhase
// (modulo AM).
int alignedFrom(int AFrom, int APhase, int AM)
{
    return AFrom + ((APhase - AFrom) % AM + AM) % AM;
}

} // namespace

struct TCardDataModule::TChromSelectState
{
    explicit TChromSelectState(TCardDataModule &AOwner) : Owner(AOwner) {}

    TCardDataModule &Owner;
    // What the files read gave, by path and stamp.
    TChromReadingMemory Readings;
    // The folder test's listing of the watched folder and what the last test saw.
    TChromFolderLook Look{Owner.ChromFolderLooks};
    // Entries the card could not take that the messages named, with the stamp they had then:
    // each state of a file is told once.
    QHash<QString, TFileStamp> ToldSkipped;
    // Surplus runs the card still held when the automatic refresh listed the folder: deleted
    // by the fill that follows, once they have left the card.
    QStringList DeleteAfterFill;
    // Used when the program gave the card no chromatogram module.
    std::unique_ptr<TChromModule> OwnChrom;
    TChromModule &Module()
    {
        if (Owner.Chrom)
            return *Owner.Chrom;
        if (!OwnChrom) {
            OwnChrom = std::make_unique<TChromModule>();
            OwnChrom->AllowErrorMessages = false;
        }
        return *OwnChrom;
    }

    qint64 Now() const
    {
        return Owner.ChromClock ? Owner.ChromClock() : QDateTime::currentMSecsSinceEpoch();
    }

    TChromRequest Request(const QString &ACompName, int AConcIndex) const
    {
        return {ACompName, ChromValueKind(Owner.SourceData.CardType, AConcIndex)};
    }

    // The file as LoadChromFile and GetComponentConc give it, from memory when the file has the
    // stamp it had when it was read. Nothing when the file could not be opened.
    std::optional<TChromAnswer> Read(const QString &APath, const TFileStamp &AStamp,
                                     const TChromRequest &ARequest)
    {
        return Readings.Read(APath, AStamp, ARequest, Module(), Owner.ChromFileReads);
    }

    // A path given by a caller, read with a fresh look at the file.
    std::optional<TChromAnswer> ReadPath(const QString &APath, const TChromRequest &ARequest)
    {
        return Read(APath, stampOfPath(APath), ARequest);
    }

    // The entries of a folder that a read takes: those still being written by the last folder
    // test's account are left for the next step, or, when they were settled at the look before,
    // stand as they were then (HeldPaths: answered from memory only).
    TListing ReadableEntries(const QString &AChromDir)
    {
        HeldPaths.clear();
        // The watched folder's notices keep the listing current; another folder is listed.
        TListing listing = Look.Listing(
            AChromDir, AChromDir == Owner.PaspData.ChromDir ? Owner.FolderChanges.get() : nullptr);
        const QHash<QString, TFileStamp> &deferred = Look.Deferred();
        if (deferred.isEmpty())
            return listing;
        const qint64 now = Now();
        std::vector<TDirEntry> entries;
        entries.reserve(listing->size());
        for (const TDirEntry &e : *listing) {
            const auto held = deferred.constFind(e.Path);
            if (held == deferred.cend() || !isFresh(e.Stamp, now)) {
                entries.push_back(e);
            } else if (held->Size >= 0) {
                entries.push_back(e);
                entries.back().Stamp = *held;
                HeldPaths.insert(e.Path);
            }
        }
        return std::make_shared<const std::vector<TDirEntry>>(std::move(entries));
    }
    // Entries of the last ReadableEntries that stand as they were at the look before.
    QSet<QString> HeldPaths;

    // Reads every readable entry of a folder for the request (from memory where it can), notes
    // the outdated ones and forgets readings of files gone. The rows, in date-time order, are the
    // entries `take` gives a value to.
    template <typename Take>
    std::vector<TChromFileRow> ReadFolderRows(const QString &AChromDir,
                                              const TChromRequest &ARequest, Take take)
    {
        const TListing listing = ReadableEntries(AChromDir);
        const std::vector<TDirEntry> &entries = *listing;
        const int total = int(entries.size());
        std::vector<TChromFileRow> rows;
        rows.reserve(entries.size());
        qsizetype answered = 0;
        Owner.SkippedChromFiles.clear();
        const qint64 now = Now();
        Progress(0, total);
        for (int k = 0; k < total; ++k) {
            const TDirEntry &entry = entries[k];
            const QString &path = entry.Path;
            std::optional<TChromAnswer> answer;
            if (entry.Last && entry.Last->Stamp == entry.Stamp && entry.Last->Request == ARequest) {
                answer = entry.Last->Answer;
            } else if (HeldPaths.contains(path)) {
                // Being written again: what it gave before, or nothing yet.
                answer = Readings.Recall(path, entry.Stamp, ARequest);
                if (!answer) {
                    Progress(k + 1, total);
                    continue;
                }
            } else {
                answer = Read(path, entry.Stamp, ARequest);
                if (answer)
                    entry.Last = TEntryAnswer{entry.Stamp, ARequest, *answer};
            }
            if (!answer || answer->Bad)
                NoteSkipped(path, entries[k].Stamp, now, answer.has_value());
            if (answer) {
                ++answered;
                if (answer->Old)
                    AppendOutdated(path);
                // A row without a value (NoValue) is listed but not enabled: the card takes it
                // nowhere, the list window shows it.
                if (const std::optional<double> value = take(*answer, path))
                    rows.push_back(
                        {path, answer->DateTime, !IsNoValue(*value), *value, int(rows.size()) + 1});
            }
            Progress(k + 1, total);
        }
        Readings.Prune(QDir(AChromDir), entries, answered);
        Look.ReadingDone(listing);
        sortRows(rows);
        return rows;
    }

    // An entry of the folder the card cannot take. A file changed a moment ago may still be
    // being written: it is listed for the caller but told in the messages only once it has
    // settled, and then once while it stays as it is.
    void NoteSkipped(const QString &APath, const TFileStamp &AStamp, qint64 ANow, bool AOpened)
    {
        QString reason = kDamagedReason;
        if (!AOpened) {
            const QFileInfo info(APath);
            if (!info.exists())
                return; // gone since the listing
            reason = info.isDir()     ? QStringLiteral("это папка")
                     : !info.isFile() ? QStringLiteral("это не обычный файл")
                                      : QStringLiteral("файл не удалось открыть");
        }
        Owner.SkippedChromFiles << APath + QStringLiteral(": ") + reason;
        if (isFresh(AStamp, ANow))
            return;
        const auto told = ToldSkipped.constFind(APath);
        if (told != ToldSkipped.cend() && *told == AStamp)
            return;
        if (ToldSkipped.size() >= TChromReadingMemory::MaxReadings)
            ToldSkipped.clear();
        ToldSkipped.insert(APath, AStamp);
        Owner.ErrorMessagesList +=
            kSkippedText + APath + QStringLiteral(" (") + reason + QLatin1Char(')') + kLineBreak;
    }

    void Progress(int ADone, int ATotal) const
    {
        if (Owner.ChromProgress)
            Owner.ChromProgress(ADone, ATotal);
    }

    void AppendOutdated(const QString &APath)
    {
        Owner.ErrorMessagesList += APath + kLineBreak + kOutdatedText + kLineBreak;
    }

    TChromKind ChromKind() const { return Owner.PaspData.ChromKind(Owner.SourceData.CardType); }

    // The chromatogram-type filter: analyses, calibrations or all.
    bool PassesType(bool ACalibration) const
    {
        switch (ChromKind()) {
        case TChromKind::Analyses:
            return !ACalibration;
        case TChromKind::Calibrations:
            return ACalibration;
        default:
            return true;
        }
    }

    // The value a folder's chromatogram gives the card: nothing when the card does not take it
    // (unread, another date or type), NoValue when it holds no value of the component (noted
    // in AWithoutValue when given).
    std::optional<double> Takes(const TChromAnswer &A, const QString &APath,
                                QStringList *AWithoutValue) const
    {
        if (!A.Read || !PassesDate(A.DateTime) || !PassesType(A.Calibration))
            return std::nullopt;
        if (IsNoValue(A.Value) && AWithoutValue)
            *AWithoutValue << APath;
        return A.Value;
    }

    // One message for the chromatograms that hold no value of the component.
    void AppendWithoutValue(const QString &ACompName, const QStringList &APaths)
    {
        if (APaths.isEmpty())
            return;
        constexpr qsizetype shown = 10;
        QStringList names;
        for (const QString &path : APaths)
            names << QFileInfo(path).fileName();
        names.sort();
        names = names.mid(0, shown);
        QString text = QStringLiteral("Компонент «%1» не найден (значения нет) в хроматограммах: ")
                           .arg(ACompName.trimmed()) +
                       names.join(QStringLiteral(", "));
        if (APaths.size() > shown)
            text += QStringLiteral(" и ещё %1").arg(APaths.size() - shown);
        Owner.ErrorMessagesList += text + kLineBreak;
    }

    TFolderPlan Plan(const std::vector<TChromFileRow> &ARows) const;

    bool PassesDate(double ADateTime) const
    {
        const TCardPasport &p = Owner.PaspData;
        switch (p.ChromFilterType) {
        case TChromFilterType::DateRange:
            return p.DateDiapStart <= ADateTime && ADateTime <= p.DateDiapEnd;
        case TChromFilterType::FromStart:
            return ADateTime >= p.DateDiapStart;
        default:
            return true;
        }
    }
};

TFolderPlan TCardDataModule::TChromSelectState::Plan(const std::vector<TChromFileRow> &ARows) const
{
    TFolderPlan plan;
    const TMeasure &src = Owner.SourceData;
    const TCardPasport &pasp = Owner.PaspData;
    const int m = src.MeasureCount;
    const int rows = int(ARows.size());
    const int values = int(std::count_if(ARows.begin(), ARows.end(),
                                         [](const TChromFileRow &r) { return r.Enabled; }));
    // A card without measurements (or more than it can hold) takes no values.
    if (m < 1 || m > MaxMeasures || values <= 2 * m)
        return plan;
    plan.Fills = true;

    // Where the folder has the card's chromatograms: needed for the values typed over a run
    // (is the run still there?) and for a card that keeps its latest values (where do its
    // subgroups start?). A refresh of any other card looks up nothing.
    const int before = std::clamp(src.SubGroupCount, 0, MaxSubGroups);
    QSet<QString> cellOf;
    for (int i = 1; i <= before; ++i) {
        for (int j = 1; j <= m; ++j) {
            const QString &file = src.Data[i].SourceFileNames[j];
            if (!file.isEmpty() && (pasp.AutoDeleteChroms || src.Data[i].SourceByHand[j]))
                cellOf.insert(file);
        }
    }
    if (!cellOf.isEmpty()) {
        for (int k = 0; k < rows; ++k) {
            if (cellOf.contains(ARows[std::size_t(k)].FileName))
                plan.RowOf.insert(ARows[std::size_t(k)].FileName, k);
        }
    }
    plan.Kept.assign(std::size_t(before * m), 0);
    int lastKept = 0; // the last subgroup with a kept value
    for (int i = 1; i <= before; ++i) {
        const TSubGroupData &d = src.Data[i];
        for (int j = 1; j <= m; ++j) {
            const QString &file = d.SourceFileNames[j];
            if (d.SourceByHand[j] && !IsNoValue(d.Source[j]) &&
                (file.isEmpty() || !plan.RowOf.contains(file))) {
                plan.Kept[std::size_t((i - 1) * m + j - 1)] = 1;
                lastKept = i;
            }
        }
    }
    // Where the card's subgroups start among the rows: at its earliest run the folder still has.
    int phase = 0;
    for (int c = 0; c < before * m; ++c) {
        const auto at = plan.RowOf.constFind(src.Data[c / m + 1].SourceFileNames[c % m + 1]);
        if (at != plan.RowOf.constEnd()) {
            phase = ((*at - c) % m + m) % m;
            break;
        }
    }
    const auto freeCells = [&plan, m](int ASubGroups) {
        int free = 0;
        for (int c = 0; c < ASubGroups * m; ++c)
            free += plan.IsKept(c) ? 0 : 1;
        return free;
    };

    const bool onChroms = pasp.SubGroupCountOnChroms;
    if (onChroms) {
        // As many subgroups as the folder's whole subgroups fill, around the kept values; at
        // most MaxSubGroups (the latest runs beyond them are left out).
        const int whole = rows / m * m;
        int cells = 0;
        for (int placed = 0; placed < whole && cells < MaxSubGroups * m; ++cells)
            placed += plan.IsKept(cells) ? 0 : 1;
        plan.SubGroups = std::min(std::max((cells + m - 1) / m, lastKept), MaxSubGroups);
        plan.SubGroupsUser = plan.SubGroups;
    } else {
        plan.SubGroups = std::clamp(src.SubGroupCount, 0, MaxSubGroups);
        plan.SubGroupsUser = src.SubGroupCountUser;
    }
    if (src.CardType == TCardType::cardttypeRSpirt)
        plan.SubGroups = std::min(plan.SubGroups, 40);

    // A card that deletes its surplus chromatograms keeps the latest: when the folder holds more
    // than the card, it takes the latest subgroups (still counted as its runs were grouped), and
    // what is older has left it. Any other card takes the earliest.
    const int free = freeCells(plan.SubGroups);
    const auto usableEnd = [&](int APhase) {
        return onChroms ? (rows >= APhase ? APhase + (rows - APhase) / m * m : 0) : rows;
    };
    int end = usableEnd(0);
    if (pasp.AutoDeleteChroms && end > free && free > 0) {
        end = usableEnd(phase);
        plan.First = alignedFrom(end - free, phase, m);
        const int keep =
            (onChroms ? MaxSubGroups
                      : std::max(plan.SubGroups, std::clamp(plan.SubGroupsUser, 0, MaxSubGroups))) *
            m;
        plan.KeptFrom = rows > keep ? std::min(alignedFrom(rows - keep, phase, m), plan.First) : 0;
    }
    plan.Taken = std::clamp(end - plan.First, 0, free);
    return plan;
}

void TCardDataModule::TChromSelectStateDeleter::operator()(TChromSelectState *AState) const
{
    delete AState;
}

TCardDataModule::TChromSelectState &TCardDataModule::ChromSelect()
{
    if (!m_chromSelect)
        m_chromSelect.reset(new TChromSelectState(*this));
    return *m_chromSelect;
}

QString TCardDataModule::GetChromFileList(const QString &AChromDir) const
{
    QStringList names;
    for (TDirEntry &e : listChromDir(AChromDir, false, false))
        names.append(std::move(e.Name));
    return names.join(kLineBreak);
}

QString TCardDataModule::ChromFolderStamp(const QString &AChromDir)
{
    if (!QFileInfo(AChromDir).isDir())
        return QStringLiteral("-");
    QString stamp;
    for (const TDirEntry &e : listChromDir(AChromDir, true, false)) {
        stamp += e.Name + QLatin1Char('\t') + QString::number(e.Stamp.Size) + QLatin1Char('\t') +
                 QString::number(e.Stamp.Modified) + QLatin1Char('\n');
    }
    return stamp;
}

void TCardDataModule::LoadChromList(const QString &AChromDir, const QString &ACompName,
                                    int AConcIndex)
{
    TChromSelectState &s = ChromSelect();
    QStringList withoutValue;
    ChromFileNameData = s.ReadFolderRows(AChromDir, s.Request(ACompName, AConcIndex),
                                         [&](const TChromAnswer &a, const QString &APath) {
                                             return s.Takes(a, APath, &withoutValue);
                                         });
    s.AppendWithoutValue(ACompName, withoutValue);
}

namespace {

// Subgroup numbers as a short text: "3, 5–7".
QString subGroupList(const QList<int> &ASubGroups)
{
    QStringList parts;
    for (qsizetype k = 0; k < ASubGroups.size();) {
        qsizetype e = k;
        while (e + 1 < ASubGroups.size() && ASubGroups[e + 1] == ASubGroups[e] + 1)
            ++e;
        parts << (e == k ? QString::number(ASubGroups[k])
                         : QStringLiteral("%1–%2").arg(ASubGroups[k]).arg(ASubGroups[e]));
        k = e + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// What a cell of the card is: its chromatogram's file or, for a value typed where no
// chromatogram is, its place (such values never move). Nothing for a cell without either.
QString cellToken(const TSubGroupData &ASub, int ACell, int AMeasure)
{
    const QString &file = ASub.SourceFileNames[AMeasure];
    if (!file.isEmpty())
        return file;
    if (ASub.SourceByHand[AMeasure] && !IsNoValue(ASub.Source[AMeasure]))
        return QLatin1Char('#') + QString::number(ACell);
    return {};
}

// A switched-off subgroup as the analyst left it: its note and the cells it was switched off
// for, which it follows.
struct TExcludeMemo
{
    int SubGroup = 0;
    QString Reason;
    QString User;
    double Time = 0;
    bool SetChanged = false;
    QStringList Cells; // sorted
};

// A cell kept where it is through a fill.
struct TKeptCell
{
    int Cell = 0;
    double Value = 0;
    double DateTime = 0;
    QString File;
    bool ByHand = false;
};

QString quotedReason(const QString &AReason)
{
    const QString reason = AReason.simplified().left(200);
    return reason.isEmpty() ? QStringLiteral("не указана") : QStringLiteral("«%1»").arg(reason);
}

} // namespace

void TCardDataModule::LoadSourceFromDirectory()
{
    TChromSelectState &s = ChromSelect();
    LoadChromList(PaspData.ChromDir, PaspData.CompName, PaspData.ConcIndex);
    const std::vector<TChromFileRow> &rows = ChromFileNameData;
    // Runs the automatic refresh found surplus while the card still held them.
    const QStringList deleteAfter = std::exchange(s.DeleteAfterFill, {});
    LastFolderFill = {};
    LastFolderFill.Chroms = int(rows.size());
    LastFolderFill.WithValue = int(
        std::count_if(rows.begin(), rows.end(), [](const TChromFileRow &r) { return r.Enabled; }));
    const TFolderPlan plan = s.Plan(rows);
    if (!plan.Fills) {
        ErrorMessagesList += kTooFewText;
        WaitingForChroms = WaitingForChroms || CardIsAccept;
        CardIsAccept = false;
        return;
    }
    // Enough now for a card that was waiting for its chromatograms.
    if (WaitingForChroms) {
        WaitingForChroms = false;
        CardIsAccept = true;
    }
    const int m = SourceData.MeasureCount;
    const int n = LastFolderFill.WithValue;
    const bool keepsLatest = PaspData.AutoDeleteChroms;

    // What the analyst did to the card, kept with what it was done to, so that a refill keeps
    // it wherever that lands: values typed over a run go with the run, values typed where no
    // run is (or over a run no longer in the folder) stay in their cells, switched-off
    // subgroups follow their chromatograms.
    QHash<QString, double> byHand;
    std::vector<TKeptCell> kept;
    std::vector<TExcludeMemo> excluded;
    const int before = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    for (int i = 1; i <= before; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        for (int j = 1; j <= m; ++j) {
            const int cell = (i - 1) * m + j - 1;
            if (plan.IsKept(cell))
                kept.push_back({cell, sub.Source[j], sub.SourceDateTime[j], sub.SourceFileNames[j],
                                sub.SourceByHand[j]});
            else if (sub.SourceByHand[j] && !IsNoValue(sub.Source[j]) &&
                     !sub.SourceFileNames[j].isEmpty())
                byHand.insert(sub.SourceFileNames[j], sub.Source[j]);
        }
        if (sub.Exclude) {
            TExcludeMemo memo{
                i, sub.ExcludeReason, sub.ExcludeUser, sub.ExcludeTime, sub.ExcludeSetChanged, {}};
            for (int j = 1; j <= m; ++j) {
                const QString token = cellToken(sub, (i - 1) * m + j - 1, j);
                if (!token.isEmpty())
                    memo.Cells << token;
            }
            memo.Cells.sort();
            excluded.push_back(std::move(memo));
        }
    }

    SourceData.SubGroupCount = plan.SubGroups;
    if (PaspData.SubGroupCountOnChroms)
        SourceData.SubGroupCountUser = plan.SubGroupsUser;
    if (!PaspData.SubGroupCountOnChroms && n < std::min(SourceData.SubGroupCount * m, 3 * m)) {
        ErrorMessagesList += kTooFewText;
        WaitingForChroms = WaitingForChroms || CardIsAccept;
        CardIsAccept = false;
    }
    const int subGroups = plan.SubGroups;
    const int cells = subGroups * m;
    // Every subgroup is filled anew: a cell the folder does not reach holds nothing, not the
    // values of an earlier fill (the analyst's own values excepted).
    for (int i = 1; i <= subGroups; ++i) {
        TSubGroupData &d = SourceData.Data[i];
        for (int j = 1; j <= MaxMeasures; ++j)
            d.ClearValue(j);
        d.Exclude = false;
        d.ClearExcludeNote();
    }
    QStringList handLeft;
    std::vector<char> filled(std::size_t(cells), 0);
    for (const TKeptCell &k : kept) {
        if (k.Cell >= cells) {
            handLeft << QStringLiteral("%1/X%2").arg(k.Cell / m + 1).arg(k.Cell % m + 1);
            continue;
        }
        TSubGroupData &d = SourceData.Data[k.Cell / m + 1];
        const int j = k.Cell % m + 1;
        d.Source[j] = k.Value;
        d.SourceDateTime[j] = k.DateTime;
        d.SourceFileNames[j] = k.File;
        d.SourceByHand[j] = k.ByHand;
        filled[std::size_t(k.Cell)] = 1;
    }
    int r = plan.First;
    const int end = plan.First + plan.Taken;
    for (int cell = 0; cell < cells && r < end; ++cell) {
        if (plan.IsKept(cell))
            continue;
        const TChromFileRow &row = rows[std::size_t(r++)];
        TSubGroupData &d = SourceData.Data[cell / m + 1];
        const int j = cell % m + 1;
        d.Source[j] = row.Conc; // NoValue for a run without the component: an empty cell
        d.SourceDateTime[j] = row.DateTime;
        d.SourceFileNames[j] = row.FileName;
        if (const auto hand = byHand.find(row.FileName); hand != byHand.end()) {
            d.Source[j] = *hand;
            d.SourceByHand[j] = true;
            byHand.erase(hand);
        }
        filled[std::size_t(cell)] = 1;
    }
    // Values typed over runs that are no longer in the card. A card that keeps the latest lets
    // the old ones go with their runs; in any other card the run was pushed out (a run dated
    // earlier came) or went from the folder, and that is said.
    for (auto it = byHand.cbegin(); it != byHand.cend(); ++it) {
        const auto at = plan.RowOf.constFind(it.key());
        if (keepsLatest && at != plan.RowOf.constEnd() && *at < plan.First)
            continue;
        handLeft << QFileInfo(it.key()).fileName();
    }
    if (!handLeft.isEmpty()) {
        handLeft.sort();
        ErrorMessagesList += QStringLiteral("Значения, введённые вручную, вышли из карты вместе с "
                                            "их хроматограммами (%1): %2")
                                 .arg(handLeft.size())
                                 .arg(handLeft.mid(0, 10).join(QStringLiteral(", "))) +
                             kLineBreak;
    }

    // Switched-off subgroups follow their chromatograms. One whose chromatograms are no longer
    // together leaves its subgroup that holds most of them off, its note marked as changed, for
    // the analyst to decide; this is said.
    QHash<QString, int> subGroupOf;
    std::vector<QStringList> cellsOf(std::size_t(subGroups) + 1);
    for (int i = 1; !excluded.empty() && i <= subGroups; ++i) {
        for (int j = 1; j <= m; ++j) {
            const QString token = cellToken(SourceData.Data[i], (i - 1) * m + j - 1, j);
            if (token.isEmpty())
                continue;
            subGroupOf.insert(token, i);
            cellsOf[std::size_t(i)] << token;
        }
        cellsOf[std::size_t(i)].sort();
    }
    int exclusionsChanged = 0;
    const auto switchOff = [this](int ASubGroup, const TExcludeMemo &AMemo, bool AChanged) {
        TSubGroupData &d = SourceData.Data[ASubGroup];
        if (d.Exclude) {
            // Two switched-off sets met in one subgroup: both reasons stay.
            if (!AMemo.Reason.isEmpty() && !d.ExcludeReason.contains(AMemo.Reason))
                d.ExcludeReason +=
                    (d.ExcludeReason.isEmpty() ? QString() : QStringLiteral("; ")) + AMemo.Reason;
            d.ExcludeSetChanged = true;
            return;
        }
        d.Exclude = true;
        d.ExcludeReason = AMemo.Reason;
        d.ExcludeUser = AMemo.User;
        d.ExcludeTime = AMemo.Time;
        d.ExcludeSetChanged = AChanged || AMemo.SetChanged;
    };
    for (const TExcludeMemo &memo : excluded) {
        // Switched off while it held neither a chromatogram nor a typed value: what the folder
        // puts there now is nothing the analyst judged.
        if (memo.Cells.isEmpty())
            continue;
        QMap<int, int> held; // subgroup → how many of its cells
        for (const QString &token : memo.Cells) {
            if (const auto at = subGroupOf.constFind(token); at != subGroupOf.constEnd())
                ++held[*at];
        }
        if (held.isEmpty()) {
            // Its chromatograms left the card. A card that keeps the latest lets old subgroups
            // go; elsewhere the analyst is told.
            if (!keepsLatest) {
                ++exclusionsChanged;
                ErrorMessagesList +=
                    QStringLiteral("Хроматограммы выключенной подгруппы %1 (причина: %2) больше "
                                   "не входят в карту")
                        .arg(memo.SubGroup)
                        .arg(quotedReason(memo.Reason)) +
                    kLineBreak;
            }
            continue;
        }
        const int first = held.firstKey();
        if (held.size() == 1 && cellsOf[std::size_t(first)] == memo.Cells) {
            switchOff(first, memo, false);
            continue;
        }
        int target = first;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            if (it.value() > held.value(target))
                target = it.key();
        }
        QList<int> where = held.keys();
        switchOff(target, memo, true);
        ++exclusionsChanged;
        ErrorMessagesList +=
            QStringLiteral(
                "Набор хроматограмм выключенной подгруппы %1 изменился: её хроматограммы "
                "теперь в подгруппах %2. Выключенной оставлена подгруппа %3 (причина: %4) — "
                "проверьте, нужно ли её выключать")
                .arg(memo.SubGroup)
                .arg(where.size() == 1 ? QString::number(where.first()) : subGroupList(where))
                .arg(target)
                .arg(quotedReason(memo.Reason)) +
            kLineBreak;
    }

    // Subgroups missing a value: a run without the component, or cells the folder left empty.
    QList<int> withoutValue;
    for (int i = 1; i <= subGroups; ++i) {
        const TSubGroupData &d = SourceData.Data[i];
        for (int j = 1; j <= m; ++j) {
            if (IsNoValue(d.Source[j]) && !d.SourceFileNames[j].isEmpty()) {
                withoutValue << i;
                break;
            }
        }
    }
    if (!withoutValue.isEmpty()) {
        ErrorMessagesList +=
            QStringLiteral("Подгруппы без значения компонента «%1» (в хроматограмме его нет) не "
                           "участвуют в расчёте: %2")
                .arg(PaspData.CompName.trimmed(), subGroupList(withoutValue)) +
            kLineBreak;
    }
    // A shortfall the messages above do not tell: cells the folder did not reach (the values
    // kept in their cells not counted as chromatograms).
    const auto firstEmpty = std::find(filled.begin(), filled.end(), 0);
    int waiting = 0;
    if (firstEmpty != filled.end()) {
        const int first = int(firstEmpty - filled.begin()) / m + 1;
        waiting = subGroups - first + 1;
        if (CardIsAccept) {
            const int keptHere = int(std::count_if(
                kept.begin(), kept.end(), [cells](const TKeptCell &k) { return k.Cell < cells; }));
            ErrorMessagesList += QStringLiteral("Хроматограмм для заполнения карты %1 из %2: "
                                                "подгруппы %3–%4 заполнены не полностью и не "
                                                "участвуют в расчёте")
                                     .arg(r - plan.First)
                                     .arg(cells - keptHere)
                                     .arg(first)
                                     .arg(subGroups) +
                                 kLineBreak;
        }
    }

    // The surplus runs the card held until now, once they have left it.
    if (keepsLatest && !deleteAfter.isEmpty()) {
        QSet<QString> held;
        for (int i = 1; i <= subGroups; ++i)
            for (int j = 1; j <= m; ++j)
                held.insert(SourceData.Data[i].SourceFileNames[j]);
        const QString folder = QFileInfo(PaspData.ChromDir).canonicalFilePath();
        for (const QString &path : deleteAfter) {
            if (held.contains(path))
                continue;
            deleteSurplusChrom(folder, path);
            s.Readings.Forget(path);
        }
    }

    LastFolderFill.Filled = true;
    LastFolderFill.WithoutValue = withoutValue;
    LastFolderFill.ExclusionsChanged = exclusionsChanged;
    LastFolderFill.HandValuesLeft = int(handLeft.size());
    LastFolderFill.Waiting = waiting;
}

void TCardDataModule::LoadChromListManual(const QStringList &AFileList, const QString &ACompName,
                                          int AConcIndex)
{
    TChromSelectState &s = ChromSelect();
    const TChromRequest request = s.Request(ACompName, AConcIndex);
    std::vector<TChromFileRow> rows;
    QString refused;
    QStringList withoutValue;
    const int total = int(AFileList.size());
    s.Progress(0, total);
    for (int k = 0; k < total; ++k) {
        const QString &path = AFileList.at(k);
        const QFileInfo info(path);
        if (info.exists()) {
            const auto answer = s.Read(path, stampOfPath(path), request);
            if (answer && answer->Old)
                s.AppendOutdated(path);
            const bool read = answer && answer->Read;
            const bool passes = read && s.PassesType(answer->Calibration);
            if (s.ChromKind() != TChromKind::All && !passes)
                refused += info.fileName() + kLineBreak;
            // A file without the component still takes its place, as an empty cell.
            if (passes && IsNoValue(answer->Value))
                withoutValue << path;
            if (passes)
                rows.push_back({path, answer->DateTime, true, answer->Value, int(rows.size()) + 1});
        } else {
            ErrorMessagesList += kNotFoundText + path + kLineBreak;
        }
        s.Progress(k + 1, total);
    }
    if (!refused.isEmpty()) {
        if (s.ChromKind() == TChromKind::Analyses)
            ErrorMessagesList +=
                kRefusedHead + kLineBreak + refused + kRefusedNotAnalyses + kLineBreak;
        else if (s.ChromKind() == TChromKind::Calibrations)
            ErrorMessagesList +=
                kRefusedHead + kLineBreak + refused + kRefusedNotCalibrations + kLineBreak;
    }
    s.AppendWithoutValue(ACompName, withoutValue);
    sortRows(rows);
    ChromFileNameData = std::move(rows);
}

int TCardDataModule::ReloadChromListManual(const QString &ACompName, int AConcIndex,
                                           TReloadByHand AByHand)
{
    TChromSelectState &s = ChromSelect();
    const TChromRequest request = s.Request(ACompName, AConcIndex);
    const int subGroups = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int m = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    const TChromKind typeFilter = s.ChromKind();
    const bool apply = AByHand != TReloadByHand::Count;
    QString collected;
    QStringList withoutValue;
    int byHandChanges = 0;
    const int total = subGroups * m;
    s.Progress(0, total);
    for (int i = 1; i <= subGroups; ++i) {
        for (int j = 1; j <= m; ++j) {
            // Copied: the progress hook may let the window run between files.
            const QString path = SourceData.Data[i].SourceFileNames[j];
            s.Progress((i - 1) * m + j, total);
            // A value with no chromatogram is the analyst's and is never touched.
            if (path.isEmpty())
                continue;
            // A chromatogram that cannot give its value now (gone, locked, outdated beyond
            // reading, refused by the card's type, without the component) leaves the value
            // the card holds; the reason is said.
            if (!QFileInfo::exists(path)) {
                collected += kNotFoundText + path + kLineBreak;
                continue;
            }
            const auto answer = s.ReadPath(path, request);
            if (!answer || !answer->Read) {
                if (answer && answer->Old)
                    s.AppendOutdated(path);
                collected += kUnreadableText + path + kLineBreak;
                continue;
            }
            if (answer->Old && apply)
                s.AppendOutdated(path);
            if (!s.PassesType(answer->Calibration)) {
                if (typeFilter == TChromKind::Analyses)
                    collected += kReloadHead + path + kReloadNotAnalysis + kLineBreak;
                else if (typeFilter == TChromKind::Calibrations)
                    collected += kReloadHead + path + kReloadNotCalibration + kLineBreak;
                continue;
            }
            if (IsNoValue(answer->Value)) {
                withoutValue << path;
                continue;
            }
            TSubGroupData &d = SourceData.Data[i];
            if (d.SourceByHand[j]) {
                if (SameValue(d.Source[j], answer->Value))
                    continue;
                ++byHandChanges;
                if (AByHand != TReloadByHand::Replace)
                    continue;
            }
            if (apply) {
                d.Source[j] = answer->Value;
                d.SourceDateTime[j] = answer->DateTime;
                d.SourceByHand[j] = false;
            }
        }
    }
    if (apply) {
        ErrorMessagesList += collected;
        s.AppendWithoutValue(ACompName, withoutValue);
    }
    return byHandChanges;
}

void TCardDataModule::LoadChromListAuto(const QString &AChromDir)
{
    TChromSelectState &s = ChromSelect();
    // The card's own request and filters: only what the card takes counts against what it
    // keeps, so the automatic deletion never removes a file of another date range, a
    // calibration of an analyses card or a file without the card's component.
    ChromFileAuto = s.ReadFolderRows(
        AChromDir, s.Request(PaspData.CompName, PaspData.ConcIndex),
        [&s](const TChromAnswer &a, const QString &APath) { return s.Takes(a, APath, nullptr); });

    s.DeleteAfterFill.clear();
    if (!PaspData.AutoDeleteChroms)
        return;
    // Surplus are the runs older than the subgroups the card keeps; a card that is not filled
    // (too few values, no measurements) deletes nothing. Files the card holds now are left to
    // the fill that follows.
    const TFolderPlan plan = s.Plan(ChromFileAuto);
    if (!plan.Fills || plan.KeptFrom <= 0)
        return;
    QSet<QString> held;
    const int before = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int m = SourceData.MeasureCount;
    for (int i = 1; i <= before; ++i)
        for (int j = 1; j <= m; ++j)
            held.insert(SourceData.Data[i].SourceFileNames[j]);
    const QString folder = QFileInfo(AChromDir).canonicalFilePath();
    for (int k = 0; k < plan.KeptFrom; ++k) {
        const TChromFileRow &row = ChromFileAuto[std::size_t(k)];
        if (!row.Enabled)
            continue; // another component's run: never the card's to delete
        if (held.contains(row.FileName)) {
            s.DeleteAfterFill << row.FileName;
            continue;
        }
        deleteSurplusChrom(folder, row.FileName);
        s.Readings.Forget(row.FileName);
    }
}

void TCardDataModule::ForgetFolderLook()
{
    OldFileList.clear();
    if (!m_chromSelect)
        return;
    m_chromSelect->Look.Forget();
}

bool TCardDataModule::AutoLoad()
{
    if (PaspData.DataInputType != TDataInputType::Folder || !PaspData.AutoAddChroms)
        return false;
    TChromSelectState &s = ChromSelect();
    return s.Look.Test(PaspData.ChromDir, OldFileList, s.Now(), FolderChanges.get(),
                       FolderFullLookMSecs);
}
