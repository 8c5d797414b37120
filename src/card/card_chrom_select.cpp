// Selection of chromatograms for a card: the folder listing, filling the card from its folder,
// picked files, re-reading the card's files, the automatic refresh with the deletion of surplus
// files, and the folder test of automatic input.
//
// Every chromatogram goes through one memory of readings keyed by path, size and modification
// time: a folder read again after one new file arrived reads only that file, and gives what a
// full read gives. The messages of outdated files come from that memory too, at every read.

#include "card/card_data_module.h"
#include "card/card_value_kind.h"
#include "card/chrom_folder.h"
#include "card/chrom_reading_memory.h"
#include "chrom/chrom_module.h"
#include "chrom/latin_text.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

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

// How long the folder test's listing may serve the reading that follows it.
constexpr qint64 kSnapshotMSecs = 1000;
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

struct TCardDataModule::TChromSelectState
{
    explicit TChromSelectState(TCardDataModule &AOwner) : Owner(AOwner) {}

    TCardDataModule &Owner;
    // What the files read gave, by path and stamp.
    TChromReadingMemory Readings;
    // The stamps of the names of OldFileList, in its order.
    std::vector<TFileStamp> SeenStamps;
    // Files of the watched folder that the last folder test found still being written, by path.
    QHash<QString, TFileStamp> Deferred;
    // Entries the card could not take that the messages named, with the stamp they had then:
    // each state of a file is told once.
    QHash<QString, TFileStamp> ToldSkipped;
    // Used when the program gave the card no chromatogram module.
    std::unique_ptr<TChromModule> OwnChrom;
    // The listing of the last folder test. The reading of the same timer step takes it instead
    // of listing the folder again, while the folder itself is unchanged and for a second at
    // most; a file changed in place meanwhile is seen by the next folder test.
    QString SnapshotFolder;
    TFileStamp SnapshotFolderStamp;
    QElapsedTimer SnapshotAge;
    std::shared_ptr<std::vector<TDirEntry>> Snapshot;
    // OldFileList as last written here: an unchanged folder is told without writing the text
    // out again.
    QString SeenText;
    // With notices: the next folder test looks at every file (a card was opened or set up), and
    // when the last such look was.
    bool FullLookDue = true;
    QElapsedTimer FullLookAge;
    // The folder test's listing is in name order (kept so with notices).
    bool SnapshotSorted = false;
    // Since the look that wrote OldFileList the listing changed only from entry FirstChanged on
    // (with notices, which name what changed): the text and stamps before it stay, so a new
    // file in a big folder costs its own line, not the whole text again. Unknown after a whole
    // look.
    bool SeenPrefixKnown = false;
    std::size_t FirstChanged = 0;

    void ListingChangedFrom(std::size_t AIndex) { FirstChanged = std::min(FirstChanged, AIndex); }

    // The folder test's listing: names and stamps, the paths only when a reading needs them.
    const std::vector<TDirEntry> &TakeSnapshot(const QString &AChromDir)
    {
        ++Owner.ChromFolderLooks;
        SnapshotFolderStamp = stampOfPath(AChromDir);
        const std::vector<TDirEntry> *previous =
            Snapshot && AChromDir == SnapshotFolder ? Snapshot.get() : nullptr;
        Snapshot = std::make_shared<std::vector<TDirEntry>>(
            listChromDir(AChromDir, true, false, previous, SnapshotSorted));
        SnapshotSorted = false;
        SeenPrefixKnown = false;
        SnapshotFolder = AChromDir;
        SnapshotAge.start();
        return *Snapshot;
    }

    // The folder test's listing brought up to date. With notices only the files they name are
    // looked at, and the whole folder only at the first look, when notices were lost and every
    // FolderFullLookMSecs; without them, every file. Nothing when the notices tell of no change
    // since a look that left nothing waiting (ASeenIntact: OldFileList is the one written by
    // that look).
    const std::vector<TDirEntry> *LookAtFolder(const QString &AChromDir, bool ASeenIntact)
    {
        TFolderChanges *changes = Owner.FolderChanges.get();
        if (!changes || !changes->Watch(AChromDir)) {
            FullLookDue = true; // notices from a later watch start with a whole look
            return &TakeSnapshot(AChromDir);
        }
        // Taken before the notices: a file that comes after them changes the folder's stamp,
        // so that the reading lists the folder again rather than miss it.
        const TFileStamp folderStamp = stampOfPath(AChromDir);
        TFolderChanges::TTaken taken = changes->Take();
        bool whole = taken.All || FullLookDue || !Snapshot || SnapshotFolder != AChromDir ||
                     !FullLookAge.isValid();
        bool missed = false;
        if (!whole) {
            if (!taken.Names.isEmpty())
                UpdateSnapshot(AChromDir, taken.Names);
            if (FullLookAge.elapsed() >= Owner.FolderFullLookMSecs) {
                // Every file is looked at now and then, for what a notice can miss; while the
                // folder is what the notices made of it, the listing stays as it is.
                ++Owner.ChromFolderLooks;
                FullLookAge.start();
                const std::optional<quint64> digest = folderDigest(AChromDir);
                missed = !digest || *digest != listingDigest(*Snapshot);
                whole = missed;
            }
        }
        if (whole) {
            if (missed)
                --Owner.ChromFolderLooks; // counted once
            FullLookDue = false;
            FullLookAge.start();
            TakeSnapshot(AChromDir);
            // In name order, in which the notices' new names are merged (see sortRows).
            std::sort(Snapshot->begin(), Snapshot->end(), byRaw);
            SnapshotSorted = true;
            return Snapshot.get();
        }
        if (taken.Names.isEmpty() && Deferred.isEmpty() && ASeenIntact)
            return nullptr;
        SnapshotAge.start();
        SnapshotFolderStamp = folderStamp;
        return Snapshot.get();
    }

    // Looks again at the named entries of the folder test's listing: changed, gone or new.
    void UpdateSnapshot(const QString &AChromDir, const QSet<QByteArray> &ANames)
    {
        if (Snapshot.use_count() > 1) // a reading still holds it: it is never changed
            Snapshot = std::make_shared<std::vector<TDirEntry>>(*Snapshot);
        SnapshotAge.start();
        if (ANames.isEmpty())
            return;
#ifdef Q_OS_LINUX
        std::vector<TDirEntry> &entries = *Snapshot;
        if (!SnapshotSorted) {
            std::sort(entries.begin(), entries.end(), byRaw);
            SnapshotSorted = true;
            SeenPrefixKnown = false;
        }
        const QDir folder(AChromDir);
        const QByteArray base = QFile::encodeName(AChromDir) + '/';
        // The listing is in name order (see LookAtFolder): a name is found by halving it.
        const std::size_t listed = entries.size();
        const auto find = [&](const QByteArray &ARaw) -> std::optional<std::size_t> {
            const auto end = entries.begin() + std::ptrdiff_t(listed);
            const auto at =
                std::lower_bound(entries.begin(), end, ARaw,
                                 [](const TDirEntry &e, const QByteArray &r) { return e.Raw < r; });
            if (at == end || at->Raw != ARaw)
                return std::nullopt;
            return std::size_t(at - entries.begin());
        };
        std::vector<std::size_t> gone;
        std::size_t added = 0;
        for (const QByteArray &raw : ANames) {
            if (!hasChromBytes(raw.constData()))
                continue;
            const std::optional<std::size_t> at = find(raw);
            const QByteArray path = base + raw;
            // As the listing takes them: links left out, the stamp of what the name is.
            struct stat own;
            if (::lstat(path.constData(), &own) != 0 || S_ISLNK(own.st_mode)) {
                if (at) {
                    gone.push_back(*at);
                    ListingChangedFrom(*at);
                }
                continue;
            }
            TFileStamp stamp;
            struct stat st;
            if (::stat(path.constData(), &st) == 0)
                stamp = stampOf(st);
            if (at) {
                if (!(entries[*at].Stamp == stamp))
                    ListingChangedFrom(*at);
                entries[*at].Stamp = stamp;
                continue;
            }
            TDirEntry entry;
            entry.Raw = raw;
            entry.Name = QFile::decodeName(raw);
            entry.Path = joinPath(folder, entry.Name);
            entry.Stamp = stamp;
            entries.push_back(std::move(entry));
            ++added;
        }
        if (!gone.empty()) {
            for (const std::size_t at : gone)
                entries[at].Raw.clear();
            std::erase_if(entries, [](const TDirEntry &e) { return e.Raw.isEmpty(); });
        }
        if (added > 0) {
            const auto middle = entries.end() - std::ptrdiff_t(added);
            std::sort(middle, entries.end(), byRaw);
            // Where the first new name goes: the entries before it keep their places.
            ListingChangedFrom(std::size_t(
                std::upper_bound(entries.begin(), middle, *middle, byRaw) - entries.begin()));
            if (added > 16) {
                std::inplace_merge(entries.begin(), middle, entries.end(), byRaw);
            } else {
                // A numbered new file belongs at the end already: nothing moves.
                for (auto it = middle; it != entries.end(); ++it)
                    std::rotate(std::upper_bound(entries.begin(), it, *it, byRaw), it, it + 1);
            }
        }
#else
        // Notices come on Linux only; elsewhere the folder is listed whole.
        Snapshot = std::make_shared<std::vector<TDirEntry>>(listChromDir(AChromDir, true, false));
        SnapshotSorted = false;
        SeenPrefixKnown = false;
#endif
    }

    // A listing for reading, shared: the progress hook may let the window run between files,
    // and a listing in use is never changed.
    TListing Listing(const QString &AChromDir)
    {
        if (!(Snapshot && SnapshotAge.isValid() && SnapshotAge.elapsed() < kSnapshotMSecs &&
              AChromDir == SnapshotFolder && SnapshotFolderStamp.Size >= 0 &&
              stampOfPath(AChromDir) == SnapshotFolderStamp))
            return std::make_shared<const std::vector<TDirEntry>>(
                listChromDir(AChromDir, true, true));
        // Names met in the previous listing kept their paths; only the new ones need theirs.
        const auto lacksPath = [](const TDirEntry &e) { return e.Path.isEmpty(); };
        if (std::any_of(Snapshot->begin(), Snapshot->end(), lacksPath)) {
            auto withPaths = std::make_shared<std::vector<TDirEntry>>(*Snapshot);
            const QDir folder(AChromDir);
            for (TDirEntry &e : *withPaths) {
                if (e.Path.isEmpty())
                    e.Path = joinPath(folder, e.Name);
            }
            Snapshot = std::move(withPaths);
        }
        return Snapshot;
    }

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
    // test's account are left for the next step.
    TListing ReadableEntries(const QString &AChromDir)
    {
        TListing listing = Listing(AChromDir);
        if (Deferred.isEmpty())
            return listing;
        const qint64 now = Now();
        std::vector<TDirEntry> entries = *listing;
        std::erase_if(entries, [&](const TDirEntry &e) {
            return Deferred.contains(e.Path) && isFresh(e.Stamp, now);
        });
        return std::make_shared<const std::vector<TDirEntry>>(std::move(entries));
    }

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

    int ChromKind() const
    {
        return Owner.PaspData.ChromKind(Owner.SourceData.CardType);
    }

    // The chromatogram-type filter: analyses, calibrations or all.
    bool PassesType(bool ACalibration) const
    {
        switch (Owner.PaspData.ChromKind(Owner.SourceData.CardType)) {
        case 1:
            return !ACalibration;
        case 2:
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
        for (qsizetype k = 0; k < std::min(APaths.size(), shown); ++k)
            names << QFileInfo(APaths.at(k)).fileName();
        QString text = QStringLiteral("Компонент «%1» не найден (значения нет) в хроматограммах: ")
                           .arg(ACompName.trimmed()) +
                       names.join(QStringLiteral(", "));
        if (APaths.size() > shown)
            text += QStringLiteral(" и ещё %1").arg(APaths.size() - shown);
        Owner.ErrorMessagesList += text + kLineBreak;
    }

    bool PassesDate(double ADateTime) const
    {
        const TCardPasport &p = Owner.PaspData;
        switch (p.ChromFilterType) {
        case 1:
            return p.DateDiapStart <= ADateTime && ADateTime <= p.DateDiapEnd;
        case 2:
            return ADateTime >= p.DateDiapStart;
        default:
            return true;
        }
    }
};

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

// The chromatograms of a subgroup as one key: the same files in the same places.
QString subGroupFilesKey(const TSubGroupData &ASub, int AMeasures)
{
    QString key;
    for (int j = 1; j <= AMeasures; ++j) {
        if (ASub.SourceFileNames[j].isEmpty())
            return {};
        key += ASub.SourceFileNames[j] + QLatin1Char('\n');
    }
    return key;
}

} // namespace

void TCardDataModule::LoadSourceFromDirectory()
{
    LoadChromList(PaspData.ChromDir, PaspData.CompName, PaspData.ConcIndex);
    const int n = int(std::count_if(ChromFileNameData.begin(), ChromFileNameData.end(),
                                    [](const TChromFileRow &r) { return r.Enabled; }));
    const int m = SourceData.MeasureCount;
    // A card without measurements (or more than it can hold) takes no values.
    if (m < 1 || m > MaxMeasures || n <= 2 * m) {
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

    // What the analyst did to the card, kept by chromatogram so that a refill with the same
    // chromatograms keeps it wherever they land: switched-off subgroups with their notes, and
    // values typed over a chromatogram's.
    struct TExcludeMemo
    {
        QString Reason;
        QString User;
        double Time = 0;
    };
    QHash<QString, TExcludeMemo> excluded;
    QHash<QString, double> byHand;
    const int before = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    for (int i = 1; i <= before; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        for (int j = 1; j <= m; ++j) {
            if (sub.SourceByHand[j] && !sub.SourceFileNames[j].isEmpty())
                byHand.insert(sub.SourceFileNames[j], sub.Source[j]);
        }
        if (sub.Exclude) {
            const QString key = subGroupFilesKey(sub, m);
            if (!key.isEmpty())
                excluded.insert(key, {sub.ExcludeReason, sub.ExcludeUser, sub.ExcludeTime});
        }
    }

    if (PaspData.SubGroupCountOnChroms) {
        // The card holds at most MaxSubGroups subgroups; the latest chromatograms beyond them
        // are left out.
        SourceData.SubGroupCount = std::min(n / m, MaxSubGroups);
        SourceData.SubGroupCountUser = SourceData.SubGroupCount;
    }
    if (SourceData.CardType == TCardType::cardttypeRSpirt)
        SourceData.SubGroupCount = std::min(SourceData.SubGroupCount, 40);
    if (!PaspData.SubGroupCountOnChroms && n < std::min(SourceData.SubGroupCount * m, 3 * m)) {
        ErrorMessagesList += kTooFewText;
        WaitingForChroms = WaitingForChroms || CardIsAccept;
        CardIsAccept = false;
    }
    const int subGroups = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    // Every subgroup is filled anew: a slot the folder does not reach holds nothing, not the
    // values of an earlier fill.
    for (int i = 1; i <= subGroups; ++i) {
        TSubGroupData &d = SourceData.Data[i];
        for (int j = 1; j <= MaxMeasures; ++j)
            d.ClearValue(j);
    }
    int i = 1;
    int j = 1;
    for (const TChromFileRow &row : ChromFileNameData) {
        if (i > subGroups)
            break;
        if (!row.Enabled)
            continue;
        TSubGroupData &d = SourceData.Data[i];
        d.Source[j] = row.Conc;
        d.SourceDateTime[j] = row.DateTime;
        d.SourceFileNames[j] = row.FileName;
        if (const auto hand = byHand.constFind(row.FileName); hand != byHand.constEnd()) {
            d.Source[j] = *hand;
            d.SourceByHand[j] = true;
        }
        if (++j > m) {
            ++i;
            j = 1;
        }
    }
    for (int k = 1; k <= subGroups; ++k) {
        TSubGroupData &d = SourceData.Data[k];
        const auto memo = excluded.constFind(subGroupFilesKey(d, m));
        d.Exclude = memo != excluded.constEnd();
        d.ClearExcludeNote();
        if (d.Exclude) {
            d.ExcludeReason = memo->Reason;
            d.ExcludeUser = memo->User;
            d.ExcludeTime = memo->Time;
        }
    }
    // A shortfall the message above does not tell: the subgroups left empty.
    const int filled = std::min(n, subGroups * m);
    if (CardIsAccept && filled < subGroups * m) {
        ErrorMessagesList += QStringLiteral("Хроматограмм для заполнения карты %1 из %2: "
                                            "подгруппы %3–%4 заполнены не полностью и не "
                                            "участвуют в расчёте")
                                 .arg(filled)
                                 .arg(subGroups * m)
                                 .arg(filled / m + 1)
                                 .arg(subGroups) +
                             kLineBreak;
    }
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
            if (s.ChromKind() != 0 && !passes)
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
        if (s.ChromKind() == 1)
            ErrorMessagesList +=
                kRefusedHead + kLineBreak + refused + kRefusedNotAnalyses + kLineBreak;
        else if (s.ChromKind() == 2)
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
    const int typeFilter = s.ChromKind();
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
                if (typeFilter == 1)
                    collected += kReloadHead + path + kReloadNotAnalysis + kLineBreak;
                else if (typeFilter == 2)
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

    if (!PaspData.AutoDeleteChroms)
        return;
    // Nothing is deleted for a card that keeps nothing.
    const int m = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    const int keep = PaspData.SubGroupCountOnChroms
                         ? MaxSubGroups * m
                         : std::clamp(SourceData.SubGroupCountUser, 0, MaxSubGroups) * m;
    const int surplus = int(ChromFileAuto.size()) - keep;
    if (keep < 1 || surplus <= 0)
        return;
    const QString folder = QFileInfo(AChromDir).canonicalFilePath();
    for (int k = 0; k < surplus; ++k) {
        deleteSurplusChrom(folder, ChromFileAuto[std::size_t(k)].FileName);
        s.Readings.Forget(ChromFileAuto[std::size_t(k)].FileName);
    }
}

void TCardDataModule::ForgetFolderLook()
{
    OldFileList.clear();
    if (!m_chromSelect)
        return;
    m_chromSelect->SeenStamps.clear();
    m_chromSelect->SeenText.clear();
    m_chromSelect->SeenPrefixKnown = false;
    m_chromSelect->FullLookDue = true;
}

bool TCardDataModule::AutoLoad()
{
    if (PaspData.DataInputType != 1 || !PaspData.AutoAddChroms)
        return false;
    TChromSelectState &s = ChromSelect();
    const std::vector<TDirEntry> *look =
        s.LookAtFolder(PaspData.ChromDir, OldFileList.constData() == s.SeenText.constData());
    if (!look)
        return false; // nothing changed since a look that found everything settled
    const std::vector<TDirEntry> &entries = *look;
    // Files still being written are not there yet: the folder is read once they have settled,
    // so that a card opened while a chromatogram is written is filled by a later step.
    const qint64 now = s.Now();
    const QDir folder(PaspData.ChromDir);
    s.Deferred.clear();
    std::vector<const TDirEntry *> settled;
    settled.reserve(entries.size());
    for (const TDirEntry &e : entries) {
        if (isFresh(e.Stamp, now))
            s.Deferred.insert(joinPath(folder, e.Name), e.Stamp);
        else
            settled.push_back(&e);
    }
    if (!s.Deferred.isEmpty())
        return false;

    // Only a change of the folder's content needs a read: a file that came, went, grew or was
    // rewritten. A folder that also holds files the card does not take (calibrations, other
    // dates, more than the card holds) costs this look and nothing more.
    const std::size_t n = settled.size();
    if (n == s.SeenStamps.size() &&
        (OldFileList.constData() == s.SeenText.constData() || OldFileList == s.SeenText)) {
        bool same = true;
        for (std::size_t k = 0; same && k < n; ++k)
            same = settled[k]->Stamp == s.SeenStamps[k];
        // The names, along the text of the last look (no list of them is kept: in a folder of
        // 100 000 building and freeing one costs more than the rest of the test).
        const QStringView seen(s.SeenText);
        qsizetype at = 0;
        for (std::size_t k = 0; same && k < n; ++k) {
            if (k > 0) {
                same = seen.mid(at, kLineBreak.size()) == kLineBreak;
                at += kLineBreak.size();
            }
            const QString &name = settled[k]->Name;
            same = same && seen.mid(at, name.size()) == name;
            at += name.size();
        }
        if (same && at == seen.size()) {
            if (s.SnapshotSorted && !s.SeenPrefixKnown) {
                // The same names as the last look, and with notices the listing stays in
                // their order: changes count from here. A name holding a line break would
                // spoil the count.
                s.SeenPrefixKnown =
                    std::none_of(settled.begin(), settled.end(), [](const TDirEntry *e) {
                        return e->Name.contains(QLatin1Char('\r'));
                    });
                s.FirstChanged = std::numeric_limits<std::size_t>::max();
            }
            return false;
        }
    }
    // With notices the lines before the first changed entry are those of the last look: only
    // the rest of the text is compared and written again.
    if (s.SeenPrefixKnown && OldFileList.constData() == s.SeenText.constData() &&
        settled.size() == entries.size()) {
        const std::size_t seenCount = s.SeenStamps.size();
        const std::size_t keep = std::min({s.FirstChanged, seenCount, n});
        // Where line `keep` of the last look's text starts (its line break included).
        const QStringView seen(s.SeenText);
        qsizetype cut = keep == 0 ? 0 : seen.size();
        for (std::size_t line = seenCount; keep > 0 && line > keep && cut >= 0; --line)
            cut = seen.first(cut).lastIndexOf(kLineBreak);
        if (cut >= 0) {
            QString tail;
            bool lineBreakInName = false;
            for (std::size_t k = keep; k < n; ++k) {
                if (k > 0)
                    tail += kLineBreak;
                tail += settled[k]->Name;
                lineBreakInName = lineBreakInName || settled[k]->Name.contains(QLatin1Char('\r'));
            }
            bool same = n == seenCount && SameTextLatin(tail, seen.mid(cut).toString());
            for (std::size_t k = keep; same && k < n; ++k)
                same = settled[k]->Stamp == s.SeenStamps[k];
            // OldFileList and the last look's text share one buffer: let go of one, so that
            // the other is changed in place.
            QString text = std::move(s.SeenText);
            s.SeenText = QString();
            OldFileList = QString();
            text.truncate(cut);
            text += tail;
            OldFileList = text;
            s.SeenText = std::move(text);
            s.SeenStamps.resize(keep);
            for (std::size_t k = keep; k < n; ++k)
                s.SeenStamps.push_back(settled[k]->Stamp);
            s.FirstChanged = std::numeric_limits<std::size_t>::max();
            s.SeenPrefixKnown = !lineBreakInName;
            return !same;
        }
    }
    qsizetype length = 0;
    for (const TDirEntry *e : settled)
        length += e->Name.size() + kLineBreak.size();
    QString text;
    text.reserve(length);
    std::vector<TFileStamp> stamps;
    stamps.reserve(n);
    // A name holding a line break would make the text's lines unaccountable (seldom, but a
    // name may hold anything but '/').
    bool lineBreakInName = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0)
            text += kLineBreak;
        text += settled[k]->Name;
        lineBreakInName = lineBreakInName || settled[k]->Name.contains(QLatin1Char('\r'));
        stamps.push_back(settled[k]->Stamp);
    }
    const bool changed = !(stamps == s.SeenStamps && SameTextLatin(text, OldFileList));
    OldFileList = text;
    s.SeenText = std::move(text);
    s.SeenStamps = std::move(stamps);
    // From here on the notices' changes are counted from this look.
    s.SeenPrefixKnown = s.SnapshotSorted && !lineBreakInName;
    s.FirstChanged = std::numeric_limits<std::size_t>::max();
    return changed;
}
